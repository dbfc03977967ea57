// Host errors as DOS error codes.
#include <cerrno>

#include "host/dos.h"
#include "host/dos_host.h"

// forPath: the path names a directory (change, make, remove directory, or
// the folder of a search), so a missing entry is "path not found".
int DosErrorFromErrno(int err, bool forPath) {
  switch (err) {
    case 0:
      return kDosOk;
    case ENOENT:
      return forPath ? kDosPathNotFound : kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EACCES:
    case EPERM:
    case EEXIST:  // DOS makes no difference for mkdir; create-new uses 80 itself
    case ENOTEMPTY:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return kDosAccessDenied;
    case EROFS:
      return kDosWriteProtect;
#ifdef ENOMEDIUM  // Linux's alone
    case ENOMEDIUM:
      return kDosDriveNotReady;
#endif
    case EIO:
      return kDosGeneralFailure;
    case EXDEV:
      return kDosNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosNotEnoughMemory;
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
      return kDosInvalidFunction;
    case ENODEV:
    case ENXIO:
      return kDosInvalidDrive;
    default:
      return kDosAccessDenied;
  }
}

int MissingEntryError(const std::string& host) {
  size_t slash = host.rfind('/');
  std::string folder = slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
  struct stat st;
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kDosFileNotFound;
  return kDosPathNotFound;
}
