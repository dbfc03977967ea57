// The host's services on any POSIX system: readdir for listings, a look
// before a rename, the device number for volumes, a named temporary for an
// atomic write, reads and writes for a copy, and PATH for the program's
// own path.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "host/dos_host.h"
#include "host/os.h"

namespace {

ListedType TypeOf([[maybe_unused]] const dirent& item) {
#ifdef DT_DIR
  switch (item.d_type) {
    case DT_UNKNOWN:
      return ListedType::kUnknown;
    case DT_DIR:
      return ListedType::kDirectory;
    case DT_REG:
      return ListedType::kFile;
    default:
      return ListedType::kOther;
  }
#else
  return ListedType::kUnknown;  // the stream gives names alone
#endif
}

}  // namespace

// The stream takes a descriptor of its own, so that fd stays the caller's.
int OsListFolder(int fd, ListedEntryVisit visit, void* context) {
  const int own = dup(fd);
  DIR* folder = own < 0 ? nullptr : fdopendir(own);
  if (folder == nullptr) {
    const int failure = errno;
    if (own >= 0) close(own);
    return failure;
  }
  errno = 0;
  while (const dirent* item = readdir(folder)) {
    visit(context, item->d_name, TypeOf(*item));
    errno = 0;
  }
  const int failure = errno;
  closedir(folder);
  return failure;
}

// A folder that may be searched but not read opens only where the host
// has O_SEARCH.
int OsOpenFolderToReach(int at, const char* name, bool followLink) {
#ifdef O_SEARCH
  constexpr int kReach = O_SEARCH;
#else
  constexpr int kReach = O_RDONLY;
#endif
  return openat(at, name, kReach | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// The device number alone tells volumes apart.  A look at the parent would
// add nothing: an entry on another device than its parent's is on another
// device than the drive's root too, or below a folder already left out.
bool OsStatEntry(int folder, const char* name, bool follow, EntryStat& out) {
  out.volume.mountId = 0;
  out.mountRoot = false;
  const int known = name[0] == '\0' ? fstat(folder, &out.st)
                                    : fstatat(folder, name, &out.st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
  if (known != 0) return false;
  out.volume.device = out.st.st_dev;
  return true;
}

bool OsTellsMountsOfOneDevice() { return false; }

// Another program could make toName between the look and the rename; the
// host offers nothing closer.
int OsRenameNoReplace(int fromFolder, const char* fromName, int toFolder, const char* toName) {
  // Another file system is told first, as the host's own call tells it:
  // the caller then copies, and must not take the name for one in the way.
  struct stat from, to, st;
  if (fstat(fromFolder, &from) == 0 && fstat(toFolder, &to) == 0 && from.st_dev != to.st_dev)
    return EXDEV;
  if (fstatat(toFolder, toName, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(fromFolder, fromName, toFolder, toName) == 0 ? 0 : errno;
}

// ---- Files -------------------------------------------------------------------

namespace {

// 0 when st is the entry checked and no link.
int IsTheCheckedEntry(const struct stat& st, const struct stat& checked) {
  if (S_ISLNK(st.st_mode)) return ELOOP;
  return st.st_dev == checked.st_dev && st.st_ino == checked.st_ino ? 0 : ENOENT;
}

// A file or folder opened without following a link (and without blocking
// on a fifo), checked and changed through its handle; -1 when it cannot be
// opened so.
int ChangeModeOfOpened(int folder, const char* name, const struct stat& checked, mode_t mode) {
  const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat held;
  int failure = fstat(fd, &held) == 0 ? IsTheCheckedEntry(held, checked) : errno;
  if (failure == 0 && fchmod(fd, mode) != 0) failure = errno;
  close(fd);
  return failure;
}

}  // namespace

// A device is never opened (an open may act on it), nor is an entry its
// owner may not read: those are changed by name without following a link,
// where the host can.
int OsChangeEntryMode(int folder, const char* name, const struct stat& checked, mode_t mode) {
  if (S_ISREG(checked.st_mode) || S_ISDIR(checked.st_mode)) {
    const int failure = ChangeModeOfOpened(folder, name, checked, mode);
    if (failure >= 0) return failure;
  }
  struct stat st;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (const int failure = IsTheCheckedEntry(st, checked); failure != 0) return failure;
  return fchmodat(folder, name, mode, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Every file has a name here: the caller makes a named temporary instead.
int OsOpenNamelessFile(int /*folder*/) {
  errno = EOPNOTSUPP;
  return -1;
}

int OsNameFile(int /*fd*/, int /*folder*/, const char* /*name*/) { return EOPNOTSUPP; }

namespace {

bool IsRegular(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Writes all of bytes; false with errno set (ENOSPC for a write of none).
bool WriteAllOf(int fd, const char* bytes, size_t count) {
  for (size_t done = 0; done < count;) {
    const ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// A read and a write through a buffer, between regular files alone (a pipe
// could block).
ssize_t OsCopyRange(int in, int out, size_t count) {
  if (!IsRegular(in) || !IsRegular(out)) {
    errno = EINVAL;
    return -1;
  }
  char buffer[64 * 1024];
  const ssize_t got = read(in, buffer, std::min(count, sizeof buffer));
  if (got <= 0) return got;
  return WriteAllOf(out, buffer, static_cast<size_t>(got)) ? got : -1;
}

int OsNextData(int fd, off_t offset, off_t& data, off_t& hole) {
#ifdef SEEK_DATA
  data = lseek(fd, offset, SEEK_DATA);
  if (data < 0) return errno;
  hole = lseek(fd, data, SEEK_HOLE);
  return hole < 0 ? errno : 0;
#else
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (offset >= st.st_size) return ENXIO;
  data = offset;
  hole = st.st_size;
  return 0;
#endif
}

// ---- The program -------------------------------------------------------------

namespace {

std::string RealPathOf(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) == nullptr ? std::string() : std::string(resolved);
}

bool IsProgram(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first folder of PATH that holds an executable name; an empty entry
// stands for the current directory, as the shell takes it.
std::string FoundAlongPath(std::string_view name) {
  const char* path = getenv("PATH");
  std::string_view rest = path == nullptr ? "" : path;
  while (!rest.empty()) {
    const size_t colon = std::min(rest.find(':'), rest.size());
    const std::string folder(colon == 0 ? "." : rest.substr(0, colon));
    const std::string candidate = folder + "/" + std::string(name);
    if (IsProgram(candidate)) return RealPathOf(candidate);
    rest.remove_prefix(std::min(colon + 1, rest.size()));
  }
  return {};
}

}  // namespace

std::string OsProgramPath(std::string_view argv0) {
  if (argv0.empty()) return {};
  if (argv0.find('/') != std::string_view::npos) return RealPathOf(std::string(argv0));
  return FoundAlongPath(argv0);
}
