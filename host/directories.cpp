// Making, removing and renaming directories and files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"
#include "host/os.h"

namespace {

// Whether host is the current directory of any drive: DOS refuses to remove it.
bool IsSomeCurrentDir(const std::string& host) {
  for (const DriveMapping& mapping : DosDrives()) {
    HostPath current;
    if (ResolvePath(FindDriveState(mapping.letter)->currentDir, current) == kDosOk &&
        current.host == host) {
      return true;
    }
  }
  return false;
}

// Renames between two open folders; DOS never replaces an existing name.
int RenameBetween(const EntryPlace& from, const EntryPlace& to) {
  EntryChecked(from.folder, from.name);
  const int failure = OsRenameNoReplace(from.folder, from.name.c_str(), to.folder, to.name.c_str());
  struct stat st;
  if (failure == 0) return kDosOk;
  if (failure == ENOENT) return StatEntry(from, st) != 0 ? kDosFileNotFound : kDosPathNotFound;
  if (failure == EINVAL) return kDosAccessDenied;  // into its own subtree
  return DosErrorFromErrno(failure);
}

}  // namespace

int DosMakeDir(std::string_view path) {
  HostPath target;
  EntryPlace place;
  const int err = OpenPathPlace(path, kDosAccessDenied, target, place);
  if (err != kDosOk) return err;
  return mkdirat(place.folder, place.name.c_str(), 0777) == 0 ? kDosOk : DosErrorFromErrno(errno, true);
}

namespace {

// Why the open entry may not be removed as a directory, or kDosOk.
int RemovalRefusal(const EntryPlace& place, const VolumeId& root) {
  EntryStat st;
  if (!OsStatEntry(place.folder, place.name.c_str(), false, st)) return DosErrorFromErrno(errno, true);
  if (!S_ISDIR(st.st.st_mode)) return kDosPathNotFound;  // a link is not a directory
  if (OnOtherVolume(st, root)) return kDosAccessDenied;  // another volume
  return kDosOk;
}

}  // namespace

int DosRemoveDir(std::string_view path) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (IsSomeCurrentDir(target.host)) return kDosCurrentDirectory;
  EntryPlace place;
  err = OpenTargetPlace(target, kDosAccessDenied, place, true);
  if (err == kDosOk) err = RemovalRefusal(place, FindDriveState(target.drive)->rootVolume);
  if (err == kDosOk && unlinkat(place.folder, place.name.c_str(), AT_REMOVEDIR) != 0)
    err = DosErrorFromErrno(errno, true);
  return err;
}

namespace {

// The folders of both ends of a rename within one drive.
int OpenRenamePlaces(std::string_view oldPath, std::string_view newPath, EntryPlace& fromPlace,
                     EntryPlace& toPlace) {
  HostPath from, to;
  int err = ResolvePath(oldPath, from);
  if (err == kDosOk) err = ResolvePath(newPath, to);
  if (err != kDosOk) return err;
  if (from.isRoot || to.isRoot) return kDosAccessDenied;
  // As on DOS, also where two drives share a host file system.
  if (from.drive != to.drive) return kDosNotSameDevice;
  err = OpenEntryPlace(from, false, fromPlace);
  return err == kDosOk ? OpenEntryPlace(to, false, toPlace) : err;
}

// Renames over the entry at to, which must be no directory: the old entry
// goes in the rename itself.
int RenameOver(const EntryPlace& from, const EntryPlace& to) {
  struct stat st;
  if (StatEntry(to, st) == 0 && S_ISDIR(st.st_mode)) return kDosAccessDenied;
  EntryChecked(to.folder, to.name);
  if (renameat(from.folder, from.name.c_str(), to.folder, to.name.c_str()) == 0) return kDosOk;
  return errno == ENOENT ? kDosFileNotFound : DosErrorFromErrno(errno);
}

}  // namespace

int DosRename(std::string_view oldPath, std::string_view newPath) {
  EntryPlace fromPlace, toPlace;
  const int err = OpenRenamePlaces(oldPath, newPath, fromPlace, toPlace);
  return err == kDosOk ? RenameBetween(fromPlace, toPlace) : err;
}

int DosRenameReplacing(std::string_view oldPath, std::string_view newPath) {
  EntryPlace fromPlace, toPlace;
  const int err = OpenRenamePlaces(oldPath, newPath, fromPlace, toPlace);
  return err == kDosOk ? RenameOver(fromPlace, toPlace) : err;
}
