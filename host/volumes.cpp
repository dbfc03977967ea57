// Which volume an entry lies on.  A bind mount of the drive's own file
// system has the same device number, so the mount is asked as well
// (statx's mount id and mount-root attribute); where statx cannot tell,
// the device number alone decides.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "host/dos_host.h"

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

}  // namespace

bool StatEntryAt(int folder, const char* name, bool follow, EntryStat& out) {
  int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
  if (name[0] == '\0') flags |= AT_EMPTY_PATH;
  out.volume.mountId = 0;
  out.mountRoot = false;
  if (!statxMissing) {
    struct statx x;
    if (statx(folder, name, flags, kStatxMask, &x) == 0) {
      StatFromStatx(x, out.st);
      out.volume.device = out.st.st_dev;
      if (x.stx_mask & STATX_MNT_ID) out.volume.mountId = x.stx_mnt_id;
      if (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        out.mountRoot = (x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
      return true;
    }
    if (errno != ENOSYS) return false;
    statxMissing = true;
  }
  if (fstatat(folder, name, &out.st, flags) != 0) return false;
  out.volume.device = out.st.st_dev;
  return true;
}

bool StatPath(const std::string& path, bool follow, EntryStat& out) {
  return StatEntryAt(AT_FDCWD, path.c_str(), follow, out);
}

bool SameVolume(const VolumeId& a, const VolumeId& b) {
  if (a.device != b.device) return false;
  return a.mountId == 0 || b.mountId == 0 || a.mountId == b.mountId;
}

bool OnOtherVolume(const EntryStat& entry, const VolumeId& root) {
  return entry.mountRoot || !SameVolume(entry.volume, root);
}

int DosGetVolume(std::string_view dirPath, VolumeId& volume) {
  HostPath where;
  const int err = ResolvePath(dirPath, where);
  if (err != kDosOk) return err;
  EntryStat st;
  if (!StatPath(where.host, false, st)) return DosErrorFromErrno(errno, true);
  if (!S_ISDIR(st.st.st_mode)) return kDosPathNotFound;
  volume = st.volume;
  return kDosOk;
}
