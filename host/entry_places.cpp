// Reaching one entry: the walk down to the folder that holds it, and the
// small helpers every service on an entry shares.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"
#include "host/os.h"

EntryPlace::~EntryPlace() { ClosePlace(*this); }

void ClosePlace(EntryPlace& place) {
  if (place.folder >= 0) close(place.folder);
  place.folder = -1;
}

void (*dosEntryCheckedHook)(int folder, const char* name) = nullptr;

void EntryChecked(int folder, const std::string& name) {
  if (dosEntryCheckedHook != nullptr) dosEntryCheckedHook(folder, name.c_str());
}

bool IsReadOnlyFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

int EntryError(int err, const HostPath& target) {
  if (err != ENOENT) return DosErrorFromErrno(err);
  return target.inCache ? kDosFileNotFound : MissingEntryError(target.host);
}

std::string LastComponent(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::string FolderOf(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

std::vector<std::string> FolderNamesOf(const HostPath& target, std::string& leaf) {
  std::string_view rest = std::string_view(target.dosPath).substr(3);
  std::vector<std::string> names;
  for (size_t cut = rest.find('\\'); cut != std::string_view::npos; cut = rest.find('\\')) {
    names.push_back(HostNameOf(rest.substr(0, cut)));
    rest.remove_prefix(cut + 1);
  }
  leaf = HostNameOf(rest);
  return names;
}

void (*dosFolderOpenedHook)(const char* name) = nullptr;

void FolderOpened(const char* name) {
  if (dosFolderOpenedHook != nullptr) dosFolderOpenedHook(name);
}

int OpenDriveRoot(const DriveState& drive, int& fd) {
  FolderOpened(drive.hostRoot.c_str());
  fd = OsOpenFolderToReach(AT_FDCWD, drive.hostRoot.c_str(), true);
  return fd < 0 ? DosErrorFromErrno(errno, true) : kDosOk;
}

int OpenSubfolder(int folder, const std::string& name, int& next) {
  FolderOpened(name.c_str());
  next = OsOpenFolderToReach(folder, name.c_str(), false);
  return next < 0 ? DosErrorFromErrno(errno, true) : kDosOk;
}

// Opens the folder of target by walking down from the drive's root one
// component at a time, following no symbolic link: a link is a file here,
// so a path through one names nothing (3), also when a stale tree still
// holds a directory that a link has replaced.  sameVolume: every folder on
// the way must lie on the root's file system, since no deletion enters
// another volume (5).  A cache file's folder is the user's cache, reached
// as the host reaches it.
int OpenEntryPlace(const HostPath& target, bool sameVolume, EntryPlace& place) {
  if (target.inCache) {
    place.folder = OsOpenFolderToReach(AT_FDCWD, FolderOf(target.host).c_str(), true);
    if (place.folder < 0) return errno == ENOENT ? kDosFileNotFound : DosErrorFromErrno(errno, true);
    place.name = LastComponent(target.host);
    return kDosOk;
  }
  const DriveState* drive = FindDriveState(target.drive);
  int fd = -1;
  if (const int err = OpenDriveRoot(*drive, fd); err != kDosOk) return err;
  for (const std::string& component : FolderNamesOf(target, place.name)) {
    int next = -1;
    const int err = OpenSubfolder(fd, component, next);
    close(fd);
    if (err != kDosOk) return err;
    fd = next;
    EntryStat st;
    if (sameVolume && (!OsStatEntry(fd, "", false, st) || OnOtherVolume(st, drive->rootVolume))) {
      close(fd);
      return kDosAccessDenied;
    }
  }
  place.folder = fd;
  return kDosOk;
}

int OpenTargetPlace(const HostPath& target, int rootError, EntryPlace& place, bool sameVolume) {
  if (target.isRoot) return rootError;
  return OpenEntryPlace(target, sameVolume, place);
}

int OpenPathPlace(std::string_view path, int rootError, HostPath& target, EntryPlace& place) {
  const int err = ResolvePath(path, target);
  return err != kDosOk ? err : OpenTargetPlace(target, rootError, place);
}

int OpenListedDirectory(int folder, const std::string& name, int& fd) {
  FolderOpened(name.c_str());
  fd = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return kDosOk;
  return errno == ELOOP ? kDosPathNotFound : DosErrorFromErrno(errno, true);
}

int StatEntry(const EntryPlace& place, struct stat& st) {
  return fstatat(place.folder, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

bool DosSameEntry(std::string_view a, std::string_view b) {
  HostPath first, second;
  if (ResolvePath(a, first) != kDosOk || ResolvePath(b, second) != kDosOk) return false;
  struct stat one, two;
  if (lstat(first.host.c_str(), &one) != 0 || lstat(second.host.c_str(), &two) != 0) return false;
  return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}
