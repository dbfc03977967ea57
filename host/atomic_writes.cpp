// Replacing a file atomically: a temporary in the same folder, filled,
// made durable and renamed over it, so that a reader sees the old file or
// the new one and a crash leaves one of them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"
#include "host/os.h"

namespace {

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

constexpr char kTemporaryPrefix[] = ".zav-";
constexpr size_t kTemporaryNameLength = sizeof kTemporaryPrefix - 1 + 6;

}  // namespace

int TemporaryName(std::string& tempName) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6];
  if (getentropy(random, sizeof random) != 0) return DosErrorFromErrno(errno);
  tempName = kTemporaryPrefix;
  for (unsigned char r : random) tempName += kLetters[r % (sizeof kLetters - 1)];
  return kDosOk;
}

namespace {

// Locks a named temporary just made.  Until then another writer could take
// it for one left by a killed writer and remove it: a file that lost its
// name meanwhile is closed, and the caller tries another name.
bool LockedWithItsName(int fd) {
  struct stat st;
  if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return true;
  close(fd);
  return false;
}

}  // namespace

int CreateTemporary(const EntryPlace& place, std::string& tempName, int& fd) {
  tempName.clear();
  fd = OsOpenNamelessFile(place.folder);
  if (fd >= 0) {
    flock(fd, LOCK_EX);
    return kDosOk;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    int err = TemporaryName(tempName);
    if (err != kDosOk) return err;
    fd = openat(place.folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                0600);
    if (fd < 0 && errno != EEXIST) return DosErrorFromErrno(errno, true);
    if (fd >= 0 && LockedWithItsName(fd)) return kDosOk;
  }
  tempName.clear();
  return kDosAccessDenied;
}

int NameTemporary(const EntryPlace& place, int fd, std::string& tempName) {
  if (!tempName.empty()) return kDosOk;
  int failure = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int err = TemporaryName(tempName);
    if (err != kDosOk) return err;
    failure = OsNameFile(fd, place.folder, tempName.c_str());
    if (failure != EEXIST) break;
  }
  if (failure == 0) return kDosOk;
  tempName.clear();
  return DosErrorFromErrno(failure);
}

namespace {

bool IsTemporaryName(std::string_view name) {
  return name.size() == kTemporaryNameLength && name.substr(0, sizeof kTemporaryPrefix - 1) == kTemporaryPrefix;
}

}  // namespace

void RemoveLeftTemporaries(const EntryPlace& place) {
  int listing = openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* folder = fdopendir(listing);
  if (folder == nullptr) {
    close(listing);
    return;
  }
  std::vector<std::string> left;
  while (const dirent* item = readdir(folder)) {
    if (IsTemporaryName(item->d_name)) left.emplace_back(item->d_name);
  }
  for (const std::string& name : left) {
    int fd = openat(dirfd(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    // Still the same file under that name, and a regular one nobody holds.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        fstatat(dirfd(folder), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      unlinkat(dirfd(folder), name.c_str(), 0);
    }
    close(fd);
  }
  closedir(folder);
}

namespace {

// Writes the temporary's content, gives it its mode and makes it durable
// (unless only atomic).
int FillTemporary(int fd, const void* data, size_t count, mode_t mode, bool setMode, CacheWrite how) {
  size_t done = 0;
  int err = WriteAll(fd, data, count, done);
  if (err == kDosOk && setMode && fchmod(fd, mode) != 0) err = DosErrorFromErrno(errno);
  if (err == kDosOk && how == CacheWrite::kDurable && fsync(fd) != 0) err = DosErrorFromErrno(errno);
  return err;
}

}  // namespace

void SyncFolder(const EntryPlace& place) {
  const int folder = openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  fsync(folder);
  close(folder);
}

namespace {

// Fills a new temporary and renames it over place's entry; old: the entry's
// record, when it has one.  The temporary is 0600; a user's file keeps its
// mode or gets the usual one.
int ReplaceWithTemporary(const HostPath& target, const EntryPlace& place, const struct stat* old,
                         const void* data, size_t count, CacheWrite how) {
  if (target.inCache) RemoveLeftTemporaries(place);
  std::string temp;
  int fd = -1;
  int err = CreateTemporary(place, temp, fd);
  if (err != kDosOk) return err;
  const mode_t mode = old != nullptr && S_ISREG(old->st_mode) ? old->st_mode & 07777 : 0666 & ~CurrentUmask();
  err = FillTemporary(fd, data, count, mode, !target.inCache, how);
  if (err == kDosOk) err = NameTemporary(place, fd, temp);
  if (err == kDosOk && renameat(place.folder, temp.c_str(), place.folder, place.name.c_str()) != 0)
    err = DosErrorFromErrno(errno);
  if (err != kDosOk && !temp.empty()) unlinkat(place.folder, temp.c_str(), 0);
  // Closed last: the lock shows the temporary is in use until it is gone.
  if (close(fd) != 0 && err == kDosOk) err = DosErrorFromErrno(errno);
  return err;
}

// The temporary lives in the target's own folder, opened once, so that the
// rename replaces exactly the entry checked, never one behind a link.
int WriteAtomically(const HostPath& target, const void* data, size_t count,
                    CacheWrite how = CacheWrite::kDurable) {
  EntryPlace place;
  int err = OpenEntryPlace(target, false, place);
  if (err != kDosOk) return err;
  struct stat old;
  const bool hadOld = StatEntry(place, old) == 0;
  if (hadOld && (S_ISDIR(old.st_mode) || IsReadOnlyFile(old))) return kDosAccessDenied;
  err = ReplaceWithTemporary(target, place, hadOld ? &old : nullptr, data, count, how);
  if (err == kDosOk && how == CacheWrite::kDurable) SyncFolder(place);
  return err;
}

int CheckReplaceable(const HostPath& target) {
  if (target.isRoot) return kDosAccessDenied;
  struct stat st;
  if (lstat(target.host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)))
    return kDosAccessDenied;
  // The temporary file is made in the folder and renamed over the file.
  const std::string folder = FolderOf(target.host);
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK | X_OK) != 0)
    return kDosAccessDenied;
  return kDosOk;
}

// Resolves a path for writing a file.
int ResolveForWriting(std::string_view path, HostPath& target) {
  const int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  return target.isRoot ? kDosAccessDenied : kDosOk;
}

}  // namespace

int DosWriteFileAtomic(std::string_view path, const void* data, size_t count) {
  HostPath target;
  const int err = ResolveForWriting(path, target);
  return err != kDosOk ? err : WriteAtomically(target, data, count);
}

int DosCheckReplaceable(std::string_view path) {
  HostPath target;
  const int err = ResolvePath(path, target);
  return err != kDosOk ? err : CheckReplaceable(target);
}

int DosWriteCacheFile(std::string_view host, const void* data, size_t count, CacheWrite how) {
  HostPath target;
  int err = ResolveCacheFile(host, target);
  if (err == kDosOk) err = EnsureStructureFolder();
  return err != kDosOk ? err : WriteAtomically(target, data, count, how);
}

int DosCheckCacheReplaceable(std::string_view host) {
  HostPath target;
  const int err = ResolveCacheFile(host, target);
  return err != kDosOk ? err : CheckReplaceable(target);
}
