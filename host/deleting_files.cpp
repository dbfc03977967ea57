// Deleting files: one by name, and those of a folder that match a pattern.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"
#include "host/os.h"

namespace {

// Why the entry of place may not be deleted as a file, or kDosOk.
int DeletionRefusal(const EntryPlace& place) {
  struct stat st;
  const int failure = StatEntry(place, st);
  if (failure != 0) return DosErrorFromErrno(failure);
  return S_ISDIR(st.st_mode) || IsReadOnlyFile(st) ? kDosAccessDenied : kDosOk;
}

}  // namespace

// As on DOS: files only, and never a read-only one.  A link is removed
// itself, never what it points to.  The file may lie on a volume mounted
// inside the drive: it was chosen by name, and only walks keep to the
// drive's own volume.
int DosDelete(std::string_view path) {
  HostPath target;
  EntryPlace place;
  int err = OpenPathPlace(path, kDosAccessDenied, target, place);
  if (err == kDosOk) err = DeletionRefusal(place);
  if (err == kDosOk) EntryChecked(place.folder, place.name);
  if (err == kDosOk && unlinkat(place.folder, place.name.c_str(), 0) != 0)
    err = errno == ENOENT ? kDosFileNotFound : DosErrorFromErrno(errno);
  return err;
}

// dirPath may lie on another volume, since its files are the ones the user
// listed there.
int OpenFolderForDeleting(std::string_view dirPath, int& fd) {
  HostPath target;
  EntryPlace place;
  const int err = OpenPathPlace(dirPath, kServeRoot, target, place);
  if (err != kDosOk) return err;
  if (target.isRoot) {
    fd = open(FindDriveState(target.drive)->hostRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? DosErrorFromErrno(errno, true) : kDosOk;
  }
  fd = openat(place.folder, place.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd < 0 ? DosErrorFromErrno(errno, true) : kDosOk;
}

namespace {

// The host names of fd's entries that match pattern and are chosen; a name
// with no DOS name is never chosen.  What could be read counts, as a
// listing shows it.
std::vector<std::string> ChosenNames(int fd, std::string_view pattern,
                                     const std::function<bool(std::string_view)>& chosen) {
  std::vector<std::string> names;
  std::string dosName;
  ListFolder(fd, [&](const char* entry, ListedType) {
    const std::string_view name = entry;
    if (name == "." || name == ".." || !DosNameOf(name, dosName)) return;
    if (WildcardMatch(pattern, dosName) && (!chosen || chosen(dosName))) names.emplace_back(name);
  });
  return names;
}

}  // namespace

int DosDeleteMatching(std::string_view dirPath, std::string_view pattern, int& deleted,
                      int& failed, const std::function<bool(std::string_view)>& chosen) {
  deleted = failed = 0;
  int fd = -1;
  const int err = OpenFolderForDeleting(dirPath, fd);
  if (err != kDosOk) return err;
  // The names first: deleting while reading may skip entries.
  for (const std::string& name : ChosenNames(fd, pattern, chosen)) {
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    if (unlinkat(fd, name.c_str(), 0) == 0) {
      ++deleted;
    } else {
      ++failed;
    }
  }
  close(fd);
  return kDosOk;
}
