// Opening and creating files: regular files alone, never through a link
// on the way, and never written through one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"

int OpenRegularForWriting(const EntryPlace& place, int flags, mode_t mode, int& fd) {
  fd = openat(place.folder, place.name.c_str(),
              flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd < 0) return errno == ELOOP ? kDosAccessDenied : DosErrorFromErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fd = -1;
    return kDosAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return kDosOk;
}

// Reading goes through a last link, but no link on the way: a folder
// swapped for a link after the listing would hand over a file from outside
// the tree.
int OpenForReading(const HostPath& target, DosHandle& handle) {
  EntryPlace place;
  const int err = OpenTargetPlace(target, kServeRoot, place);
  if (err != kDosOk) return err;
  const int fd = target.isRoot
                     ? open(target.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
                     : openat(place.folder, place.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return EntryError(errno, target);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kDosAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle = fd;
  return kDosOk;
}

namespace {

// Writing a read-only file is refused, as DOS does (even for the superuser,
// whom the host would let through); writing never goes through a link.
int OpenForWriting(const HostPath& target, DosOpenMode mode, DosHandle& handle) {
  EntryPlace place;
  int err = OpenTargetPlace(target, kDosAccessDenied, place);
  if (err != kDosOk) return err;
  struct stat st;
  const int failure = StatEntry(place, st);
  if (failure != 0) return failure == ENOENT ? kDosFileNotFound : DosErrorFromErrno(failure);
  if (IsReadOnlyFile(st)) return kDosAccessDenied;
  int fd = -1;
  err = OpenRegularForWriting(place, mode == kOpenWrite ? O_WRONLY : O_RDWR, 0, fd);
  if (err == kDosOk) handle = fd;
  return err;
}

}  // namespace

// Only regular files open: a directory, fifo or device would hang or never
// end a copy.
int DosOpen(std::string_view path, DosOpenMode mode, DosHandle& handle) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  return mode == kOpenRead ? OpenForReading(target, handle) : OpenForWriting(target, mode, handle);
}

namespace {

// Makes way for a new file where place's entry is: a link is removed, a
// read-only file or anything but a regular file refused.
int ClearForCreating(const EntryPlace& place) {
  struct stat st;
  if (StatEntry(place, st) != 0) return kDosOk;  // nothing there
  if (IsReadOnlyFile(st) || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return kDosAccessDenied;
  if (S_ISLNK(st.st_mode) && unlinkat(place.folder, place.name.c_str(), 0) != 0)
    return DosErrorFromErrno(errno);
  return kDosOk;
}

// Creates or truncates a regular file, a new one with mode (before the
// umask).  A symbolic link in the way is replaced by the new file rather
// than written through, since the listing showed it as a file; any other
// entry that is no regular file is refused.
int CreateRegular(std::string_view path, uint8_t attr, mode_t mode, DosHandle& handle) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (target.isRoot || (attr & (kAttrVolume | kAttrDirectory)) != 0) return kDosAccessDenied;
  EntryPlace place;
  err = OpenTargetPlace(target, kDosAccessDenied, place);
  if (err == kDosOk) err = ClearForCreating(place);
  int fd = -1;
  if (err == kDosOk) err = OpenRegularForWriting(place, O_WRONLY | O_CREAT | O_TRUNC, mode, fd);
  if (err == kDosOk) handle = fd;
  return err;
}

// Takes from the open file every permission bit beyond allowed (an
// existing file kept its own bits when it was truncated).
void NarrowPermissions(int fd, mode_t allowed) {
  struct stat st;
  if (fstat(fd, &st) == 0 && (st.st_mode & 07777 & ~allowed) != 0) fchmod(fd, st.st_mode & allowed);
}

}  // namespace

int DosCreate(std::string_view path, uint8_t attr, DosHandle& handle) {
  const bool readOnly = (attr & kAttrReadOnly) != 0;
  const int err = CreateRegular(path, attr, readOnly ? 0444 : 0666, handle);
  if (err == kDosOk && readOnly) NarrowPermissions(handle, 07777 & ~kWriteBits);
  return err;
}

// ---- A drive's own files in the per-user cache --------------------------------

bool DosCacheFileExists(std::string_view host) {
  HostPath target;
  struct stat st;
  return ResolveCacheFile(host, target) == kDosOk && stat(target.host.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

int DosOpenCacheFile(std::string_view host, DosHandle& handle) {
  HostPath target;
  const int err = ResolveCacheFile(host, target);
  return err != kDosOk ? err : OpenForReading(target, handle);
}
