// A file's times, and the stamp a copy takes from its source: times,
// owner and permissions, of a file or of a link itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"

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

namespace {

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.mtimeSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  stamp.mtimeNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  stamp.permissions = st.st_mode & (S_ISUID | S_ISGID | 0777);
  stamp.owner = st.st_uid;
  stamp.group = st.st_gid;
  return stamp;
}

}  // namespace

int DosGetFileStamp(DosHandle handle, FileStamp& stamp) {
  struct stat st;
  if (fstat(handle, &st) != 0) return DosErrorFromErrno(errno);
  stamp = StampOf(st);
  return kDosOk;
}

namespace {

// The owner and group a copy is given: both for the superuser, else the
// group alone where the host lets the owner give it (a failure keeps the
// copy's own, and with them its set-id bits go).
void GiveOwner(int fd, const FileStamp& stamp) {
  const uid_t owner = geteuid() == 0 ? stamp.owner : static_cast<uid_t>(-1);
  [[maybe_unused]] const int given = fchown(fd, owner, stamp.group);
}

// The access time left as it is, the modification time the stamp's.
void StampTimes(const FileStamp& stamp, struct timespec (&times)[2]) {
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(stamp.mtimeSeconds);
  times[1].tv_nsec = static_cast<long>(stamp.mtimeNanoseconds);
}

// The permission bits the copy gets: the set-id bits only where it has its
// source's owner and group.
mode_t PermissionsFor(int fd, const FileStamp& stamp) {
  mode_t mode = static_cast<mode_t>(stamp.permissions) & (S_ISUID | S_ISGID | 0777);
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != stamp.owner || st.st_gid != stamp.group)
    mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  return mode;
}

}  // namespace

int DosSetFileStamp(DosHandle handle, const FileStamp& stamp) {
  struct timespec times[2];
  StampTimes(stamp, times);
  if (futimens(handle, times) != 0) return DosErrorFromErrno(errno);
  // A change of owner clears the set-id bits: the bits come after it.
  GiveOwner(handle, stamp);
  if (fchmod(handle, PermissionsFor(handle, stamp)) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

// A link's own stamp: the link named by path, never what it points to.
int DosGetLinkStamp(std::string_view path, FileStamp& stamp) {
  HostPath target;
  EntryPlace place;
  const int err = OpenPathPlace(path, kDosInvalidFunction, target, place);
  if (err != kDosOk) return err;
  struct stat st;
  if (const int failure = StatEntry(place, st); failure != 0) return DosErrorFromErrno(failure);
  stamp = StampOf(st);
  return kDosOk;
}

int DosSetLinkStamp(std::string_view path, const FileStamp& stamp) {
  HostPath target;
  EntryPlace place;
  const int err = OpenPathPlace(path, kDosInvalidFunction, target, place);
  if (err != kDosOk) return err;
  const char* name = place.name.c_str();
  if (geteuid() == 0) {  // as for a file: a failure keeps the link's own owner
    [[maybe_unused]] const int given =
        fchownat(place.folder, name, stamp.owner, stamp.group, AT_SYMLINK_NOFOLLOW);
  }
  struct timespec times[2];
  StampTimes(stamp, times);
  return utimensat(place.folder, name, times, AT_SYMLINK_NOFOLLOW) == 0 ? kDosOk
                                                                        : DosErrorFromErrno(errno);
}
