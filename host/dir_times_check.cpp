/*
 * Turns a DOS path into a host path and asks the host for that directory's modification time,
 * writing the result only when every step has succeeded.
 */
#include "host/dir_times_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/dos_host.h"

int DosDirTimeByStat(std::string_view dirPath, int64_t& nanoseconds) {
  HostPath where;
  const int err = ResolvePath(dirPath, where);
  if (err != kDosOk) return err;
  struct stat st;
  if (fstatat(AT_FDCWD, where.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return DosErrorFromErrno(errno, true);
  if (!S_ISDIR(st.st_mode)) return kDosPathNotFound;
  nanoseconds = NanosecondsOf(st.st_mtim);
  return kDosOk;
}
