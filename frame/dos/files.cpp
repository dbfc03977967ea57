// Directories and files: make, remove, rename, attributes, delete, and file
// input and output over host descriptors (a DosHandle is the descriptor).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "frame/dos/dos.h"
#include "frame/dos/dos_host.h"

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool IsReadOnlyFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// The error of a failed call on an existing-or-not entry: a missing entry
// is 2 when its directory is there, else 3.  The structure file's folder is
// the drive's root to the program, and that is always there.
int EntryError(int err, const HostPath& target) {
  if (err != ENOENT) return DosErrorFromErrno(err);
  return target.structureFile ? kDosFileNotFound : MissingEntryError(target.host);
}

std::string LastComponent(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::string FolderOf(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

// Whether host is the current directory of any drive: DOS refuses to remove it.
bool IsSomeCurrentDir(const std::string& host) {
  for (const DriveMapping& mapping : DosDrives()) {
    HostPath current;
    if (ResolvePath(FindDriveState(mapping.letter)->currentDir, current, false) == kDosOk &&
        current.host == host) {
      return true;
    }
  }
  return false;
}

int WriteAll(int fd, const void* data, size_t count, size_t& done) {
  done = 0;
  const char* bytes = static_cast<const char*>(data);
  while (done < count) {
    ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) return kDosDiskFull;
    done += static_cast<size_t>(n);
  }
  return kDosOk;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Resolves a path for writing a file; the structure file's folder is made.
int ResolveForWriting(std::string_view path, HostPath& target) {
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (target.isRoot) return kDosAccessDenied;
  return target.structureFile ? EnsureStructureFolder() : kDosOk;
}

}  // namespace

// ---- Directories -------------------------------------------------------------

int DosMakeDir(std::string_view path) {
  HostPath target;
  int err = ResolvePath(path, target, false);
  if (err != kDosOk) return err;
  if (target.isRoot) return kDosAccessDenied;
  if (mkdir(target.host.c_str(), 0777) != 0) return DosErrorFromErrno(errno, true);
  return kDosOk;
}

int DosRemoveDir(std::string_view path) {
  HostPath target;
  int err = ResolvePath(path, target, false);
  if (err != kDosOk) return err;
  if (IsSomeCurrentDir(target.host)) return kDosCurrentDirectory;
  if (target.isRoot) return kDosAccessDenied;
  struct stat st;
  if (lstat(target.host.c_str(), &st) != 0) return DosErrorFromErrno(errno, true);
  if (!S_ISDIR(st.st_mode)) return kDosPathNotFound;  // a link is not a directory
  if (rmdir(target.host.c_str()) != 0) return DosErrorFromErrno(errno, true);
  return kDosOk;
}

// DOS never replaces an existing name, so neither does this.
int DosRename(std::string_view oldPath, std::string_view newPath) {
  HostPath from, to;
  int err = ResolvePath(oldPath, from);
  if (err == kDosOk) err = ResolvePath(newPath, to);
  if (err != kDosOk) return err;
  // The structure file lives elsewhere; moving it in or out would write a root.
  if (from.structureFile || to.structureFile || from.isRoot || to.isRoot) return kDosAccessDenied;
  if (renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, to.host.c_str(), RENAME_NOREPLACE) == 0) {
    return kDosOk;
  }
  int failure = errno;
  struct stat st;
  if (failure == EINVAL || failure == ENOSYS) {  // no RENAME_NOREPLACE here
    if (lstat(to.host.c_str(), &st) == 0) return kDosAccessDenied;
    if (rename(from.host.c_str(), to.host.c_str()) == 0) return kDosOk;
    failure = errno;
  }
  if (failure == ENOENT) {
    return lstat(from.host.c_str(), &st) != 0 ? MissingEntryError(from.host) : kDosPathNotFound;
  }
  if (failure == EINVAL) return kDosAccessDenied;  // into its own subtree
  return DosErrorFromErrno(failure);
}

// ---- Attributes and deletion ---------------------------------------------------

int DosGetAttr(std::string_view path, uint8_t& attr) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  struct stat st;
  if (lstat(target.host.c_str(), &st) != 0) return EntryError(errno, target);
  if (target.isRoot) {
    attr = kAttrDirectory;
    return kDosOk;
  }
  std::string name = target.structureFile ? kStructureFileName : LastComponent(target.host);
  attr = AttrFromStat(st, name, FindDriveState(target.drive)->rootDevice);
  return kDosOk;
}

// Only read-only has a host counterpart (the owner's write permission);
// hidden comes from the name and system and archive have none, so those
// bits are accepted and left.  A link has no mode of its own to change.
int DosSetAttr(std::string_view path, uint8_t attr) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  struct stat st;
  if (lstat(target.host.c_str(), &st) != 0) return EntryError(errno, target);
  if (target.isRoot || (attr & kAttrVolume) != 0) return kDosAccessDenied;
  if ((attr & kAttrDirectory) != 0 && !S_ISDIR(st.st_mode)) return kDosAccessDenied;
  if (S_ISLNK(st.st_mode)) return kDosOk;
  mode_t mode = st.st_mode & 07777;
  if ((attr & kAttrReadOnly) != 0) {
    mode &= ~kWriteBits;
  } else if ((mode & S_IWUSR) == 0) {
    mode |= S_IWUSR;
  }
  if (mode != (st.st_mode & 07777) && chmod(target.host.c_str(), mode) != 0) {
    return DosErrorFromErrno(errno);
  }
  return kDosOk;
}

// As on DOS: files only, and never a read-only one.  A link is removed
// itself, never what it points to.
int DosDelete(std::string_view path) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (target.isRoot) return kDosAccessDenied;
  struct stat st;
  if (lstat(target.host.c_str(), &st) != 0) return EntryError(errno, target);
  if (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)) return kDosAccessDenied;
  if (unlink(target.host.c_str()) != 0) return EntryError(errno, target);
  return kDosOk;
}

// ---- File input and output -----------------------------------------------------

// Only regular files open: a directory, fifo or device would hang or never
// end a copy.  Writing a read-only file is refused, as DOS does (even for
// the superuser, whom the host would let through).
int DosOpen(std::string_view path, DosOpenMode mode, DosHandle& handle) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  int access = mode == kOpenRead ? O_RDONLY : mode == kOpenWrite ? O_WRONLY : O_RDWR;
  int fd = open(target.host.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return EntryError(errno, target);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (mode != kOpenRead && IsReadOnlyFile(st))) {
    close(fd);
    return kDosAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle = fd;
  return kDosOk;
}

// Creates or truncates.  A symbolic link in the way is replaced by the new
// file rather than written through, since the listing showed it as a file.
int DosCreate(std::string_view path, uint8_t attr, DosHandle& handle) {
  HostPath target;
  int err = ResolveForWriting(path, target);
  if (err != kDosOk) return err;
  if ((attr & (kAttrVolume | kAttrDirectory)) != 0) return kDosAccessDenied;
  struct stat st;
  if (lstat(target.host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)) return kDosAccessDenied;
    if (S_ISLNK(st.st_mode) && unlink(target.host.c_str()) != 0) return DosErrorFromErrno(errno);
  }
  bool readOnly = (attr & kAttrReadOnly) != 0;
  int fd = open(target.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                readOnly ? 0444 : 0666);
  if (fd < 0) return DosErrorFromErrno(errno, true);
  if (readOnly && fstat(fd, &st) == 0) fchmod(fd, st.st_mode & 07777 & ~kWriteBits);
  handle = fd;
  return kDosOk;
}

int DosRead(DosHandle handle, void* buffer, size_t count, size_t& done) {
  done = 0;
  char* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = read(handle, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) break;  // end of file
    done += static_cast<size_t>(n);
  }
  return kDosOk;
}

int DosWrite(DosHandle handle, const void* buffer, size_t count, size_t& done) {
  return WriteAll(handle, buffer, count, done);
}

int DosClose(DosHandle handle) {
  // After EINTR the descriptor is closed all the same on Linux.
  if (close(handle) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return kDosOk;
}

int DosGetFileTime(DosHandle handle, uint32_t& packed) {
  struct stat st;
  if (fstat(handle, &st) != 0) return DosErrorFromErrno(errno);
  packed = PackDosTime(st.st_mtime);
  return kDosOk;
}

int DosSetFileTime(DosHandle handle, uint32_t packed) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = UnpackDosTime(packed);
  times[1].tv_nsec = 0;
  if (times[1].tv_sec == static_cast<time_t>(-1)) return kDosInvalidFunction;
  if (futimens(handle, times) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

uint64_t DosFileSize(DosHandle handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// ---- Atomic replacement -------------------------------------------------------

int DosWriteFileAtomic(std::string_view path, const void* data, size_t count) {
  HostPath target;
  int err = ResolveForWriting(path, target);
  if (err != kDosOk) return err;
  struct stat old;
  bool hadOld = lstat(target.host.c_str(), &old) == 0;
  if (hadOld && (S_ISDIR(old.st_mode) || IsReadOnlyFile(old))) return kDosAccessDenied;

  std::string folder = FolderOf(target.host);
  std::string temp = folder + (folder == "/" ? "" : "/") + ".zav-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno, true);
  size_t done = 0;
  err = WriteAll(fd, data, count, done);
  if (err == kDosOk && !target.structureFile) {
    // mkostemp made it 0600; a user's file keeps its mode or gets the usual one.
    mode_t mode = hadOld && S_ISREG(old.st_mode) ? old.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (fchmod(fd, mode) != 0) err = DosErrorFromErrno(errno);
  }
  if (err == kDosOk && fsync(fd) != 0) err = DosErrorFromErrno(errno);
  if (close(fd) != 0 && err == kDosOk) err = DosErrorFromErrno(errno);
  if (err == kDosOk && rename(temp.c_str(), target.host.c_str()) != 0) err = DosErrorFromErrno(errno);
  if (err != kDosOk) {
    unlink(temp.c_str());
    return err;
  }
  int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {  // make the rename itself durable; best effort
    fsync(folderFd);
    close(folderFd);
  }
  return kDosOk;
}
