// The host's services on Linux: getdents64 for listings, O_PATH folders,
// statx for the mount an entry lies on, renameat2, O_TMPFILE, and
// copy_file_range, each with the fallback its older kernels need.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/dos_host.h"
#include "host/os.h"

namespace {

ListedType TypeOf(unsigned char type) {
  switch (type) {
    case DT_UNKNOWN:
      return ListedType::kUnknown;
    case DT_DIR:
      return ListedType::kDirectory;
    case DT_REG:
      return ListedType::kFile;
    default:
      return ListedType::kOther;
  }
}

}  // namespace

// getdents64 into a buffer of the caller's frame: a DIR stream costs an
// allocation and an fcntl for each folder listed.
int OsListFolder(int fd, ListedEntryVisit visit, void* context) {
  alignas(dirent64) char buffer[32 * 1024];
  for (;;) {
    const ssize_t length = getdents64(fd, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0) return errno;
    if (length == 0) return 0;
    for (ssize_t offset = 0; offset < length;) {
      const auto* item = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += item->d_reclen;
      visit(context, item->d_name, TypeOf(item->d_type));
    }
  }
}

int OsOpenFolderToReach(int at, const char* name, bool followLink) {
  return openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// ---- The mount of an entry ---------------------------------------------------

// A bind mount of the drive's own file system has the same device number,
// so the mount is asked as well (statx's mount id and mount-root attribute);
// where statx cannot tell, the device number alone decides.
namespace {

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE |
                                STATX_BLOCKS | STATX_MTIME | STATX_MNT_ID;

bool statxMissing = false;  // the kernel has no statx: stat alone from now on

void StatFromStatx(const struct statx& x, struct stat& st) {
  st = {};
  st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  st.st_ino = x.stx_ino;
  st.st_mode = x.stx_mode;
  st.st_nlink = x.stx_nlink;
  st.st_uid = x.stx_uid;
  st.st_gid = x.stx_gid;
  st.st_size = static_cast<off_t>(x.stx_size);
  st.st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
  st.st_mtim.tv_sec = x.stx_mtime.tv_sec;
  st.st_mtim.tv_nsec = x.stx_mtime.tv_nsec;
}

void MountFromStatx(const struct statx& x, EntryStat& out) {
  if (x.stx_mask & STATX_MNT_ID) out.volume.mountId = x.stx_mnt_id;
  if (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
    out.mountRoot = (x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

}  // namespace

bool OsStatEntry(int folder, const char* name, bool follow, EntryStat& out) {
  int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
  if (name[0] == '\0') flags |= AT_EMPTY_PATH;
  out.volume.mountId = 0;
  out.mountRoot = false;
  if (!statxMissing) {
    struct statx x;
    if (statx(folder, name, flags, kStatxMask, &x) == 0) {
      StatFromStatx(x, out.st);
      out.volume.device = out.st.st_dev;
      MountFromStatx(x, out);
      return true;
    }
    if (errno != ENOSYS) return false;
    statxMissing = true;
  }
  if (fstatat(folder, name, &out.st, flags) != 0) return false;
  out.volume.device = out.st.st_dev;
  return true;
}

bool OsTellsMountsOfOneDevice() { return !statxMissing; }

// A file system without RENAME_NOREPLACE gets a look before the rename.
int OsRenameNoReplace(int fromFolder, const char* fromName, int toFolder, const char* toName) {
  if (renameat2(fromFolder, fromName, toFolder, toName, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st;
  if (fstatat(toFolder, toName, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(fromFolder, fromName, toFolder, toName) == 0 ? 0 : errno;
}

// ---- Files -------------------------------------------------------------------

namespace {

// The number of the system call that changes the mode of what an O_PATH
// handle holds (kernels from 6.6); the C library may not name it yet.
#if defined(SYS_fchmodat2)
constexpr long kChangeModeAtCall = SYS_fchmodat2;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__i386__) || defined(__riscv) || \
    defined(__arm__) || defined(__powerpc__) || defined(__s390__)
constexpr long kChangeModeAtCall = 452;
#else
constexpr long kChangeModeAtCall = -1;
#endif

// 0 when the open handle holds the entry checked and it is no link.
int StillTheCheckedEntry(int fd, const struct stat& checked) {
  struct stat held;
  if (fstat(fd, &held) != 0) return errno;
  if (S_ISLNK(held.st_mode)) return ELOOP;
  return held.st_dev == checked.st_dev && held.st_ino == checked.st_ino ? 0 : ENOENT;
}

// An O_PATH handle allows no fchmod: the newer call where the kernel has
// it, else the handle's own name under /proc, which leads to the entry
// held and to no other.  A refusal of the newer call (a filter may answer
// EPERM for a call it does not know) is asked again the older way.
int ChangeModeThrough(int fd, mode_t mode) {
  if (kChangeModeAtCall >= 0 && syscall(kChangeModeAtCall, fd, "", mode, AT_EMPTY_PATH) == 0)
    return 0;
  if (kChangeModeAtCall >= 0 && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
      errno != EPERM)
    return errno;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return chmod(self.c_str(), mode) == 0 ? 0 : errno;
}

}  // namespace

int OsChangeEntryMode(int folder, const char* name, const struct stat& checked, mode_t mode) {
  const int fd = openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int failure = StillTheCheckedEntry(fd, checked);
  if (failure == 0) failure = ChangeModeThrough(fd, mode);
  close(fd);
  return failure;
}

int OsOpenNamelessFile(int folder) {
  return openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

int OsNameFile(int fd, int folder, const char* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

ssize_t OsCopyRange(int in, int out, size_t count) {
  return copy_file_range(in, nullptr, out, nullptr, count, 0);
}

int OsNextData(int fd, off_t offset, off_t& data, off_t& hole) {
  data = lseek(fd, offset, SEEK_DATA);
  if (data < 0) return errno;
  hole = lseek(fd, data, SEEK_HOLE);
  return hole < 0 ? errno : 0;
}

// ---- The program -------------------------------------------------------------

std::string OsProgramPath(std::string_view /*argv0*/) {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    if (static_cast<size_t>(length) < path.size()) {
      path.resize(static_cast<size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}
