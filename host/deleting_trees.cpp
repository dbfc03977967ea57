// Deleting a directory with everything in it, never across into another
// file system, never a folder that is some drive's current directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"
#include "host/os.h"

namespace {

// Folders opened at once on the way down, at most; deeper ones are
// reached by their paths again, one at a time.
constexpr int kOpenFoldersDown = 64;

struct TreeDeletion {
  const VolumeId* root = nullptr;
  std::vector<std::string> currentDirs;  // every drive's, as host paths
};

// One entry of an open folder: its host name, DOS name and type as the
// folder gives it.
struct FolderEntry {
  std::string name;
  std::string dosName;
  ListedType type;
};

// The entries of the open folder where, "." and ".." left out, and those
// no DOS path reaches (a listing leaves them out: they stay, and so does
// their folder).
bool ReadEntries(int fd, const HostPath& where, std::vector<FolderEntry>& entries,
                 bool& unreachable) {
  std::string dosName;
  return ListFolder(fd, [&](const char* name, ListedType type) {
    const std::string_view entry = name;
    if (entry == "." || entry == "..") return;
    if (!Reachable(where, entry, dosName)) {
      unreachable = true;
      return;
    }
    entries.push_back({std::string(entry), dosName, type});
  }) == 0;
}

bool IsCurrentDirOfSome(const TreeDeletion& d, const std::string& host) {
  return std::find(d.currentDirs.begin(), d.currentDirs.end(), host) != d.currentDirs.end();
}

HostPath ChildOf(const HostPath& where, const FolderEntry& entry) {
  HostPath child;
  child.drive = where.drive;
  child.dosPath = where.dosPath + (where.isRoot ? "" : "\\") + entry.dosName;
  child.host = where.host + (where.host == "/" ? "" : "/") + entry.name;
  return child;
}

bool DeleteInside(const TreeDeletion& d, int fd, const HostPath& where, int depth);

// A subdirectory of the open folder: its insides, then itself, as
// DosRemoveDir removes it.  st: its own record.
bool DeleteSubdir(const TreeDeletion& d, int fd, const FolderEntry& entry, const EntryStat& st,
                  const HostPath& where, int depth) {
  if (OnOtherVolume(st, *d.root)) return false;  // another file system is never entered
  const HostPath child = ChildOf(where, entry);
  // Deep down, the folder is reached by its path again (which removes it
  // too), so that open folders never run out.
  if (depth >= kOpenFoldersDown) return DosDeleteTree(child.dosPath);
  const char* name = entry.name.c_str();
  const int folder = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0 && errno == ENOENT) return true;  // gone meanwhile
  if (folder < 0 && (errno == EMFILE || errno == ENFILE)) return DosDeleteTree(child.dosPath);
  bool complete = false;
  if (folder >= 0) {
    // The folder opened must be the one looked at, not one swapped in since.
    EntryStat opened;
    if (OsStatEntry(folder, "", false, opened) && opened.st.st_dev == st.st.st_dev &&
        opened.st.st_ino == st.st.st_ino && !OnOtherVolume(opened, *d.root))
      complete = DeleteInside(d, folder, child, depth + 1);
    close(folder);
  }
  if (IsCurrentDirOfSome(d, child.host)) return false;
  if (unlinkat(fd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return complete;
  return false;
}

// A file, link or special file of the open folder; a read-only one that
// the host refuses to delete is made writable and tried again, as clearing
// its attribute first does.  One gone meanwhile counts as deleted.
bool DeleteNonDirectory(int fd, const std::string& name) {
  if (unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  struct stat st;
  if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR) != 0) return false;
  EntryChecked(fd, name);
  if (OsChangeEntryMode(fd, name.c_str(), st, (st.st_mode & 07777) | S_IWUSR) != 0) return false;
  return unlinkat(fd, name.c_str(), 0) == 0;
}

bool DeleteInside(const TreeDeletion& d, int fd, const HostPath& where, int depth) {
  std::vector<FolderEntry> entries;
  bool unreachable = false;
  bool complete = ReadEntries(fd, where, entries, unreachable) && !unreachable;
  for (const FolderEntry& entry : entries) {
    const char* name = entry.name.c_str();
    // The type the folder gives saves a look at each file; a directory
    // behind a file's name is found when its deletion fails.
    if (entry.type != ListedType::kDirectory && entry.type != ListedType::kUnknown) {
      if (unlinkat(fd, name, 0) == 0 || errno == ENOENT) continue;
      if (errno != EISDIR && errno != EPERM) {
        complete = DeleteNonDirectory(fd, entry.name) && complete;
        continue;
      }
    }
    EntryStat st;
    if (!OsStatEntry(fd, name, false, st)) continue;  // gone meanwhile
    if (S_ISDIR(st.st.st_mode)) {
      complete = DeleteSubdir(d, fd, entry, st, where, depth) && complete;
    } else {
      complete = DeleteNonDirectory(fd, entry.name) && complete;
    }
  }
  return complete;
}

}  // namespace

bool DosDeleteTree(std::string_view dirPath) {
  HostPath target;
  int err = ResolvePath(dirPath, target);
  if (err == kDosPathNotFound || err == kDosFileNotFound) return true;  // not there
  if (err != kDosOk) return false;
  TreeDeletion d;
  d.root = &FindDriveState(target.drive)->rootVolume;
  for (const DriveMapping& mapping : DosDrives()) {
    HostPath current;
    if (ResolvePath(FindDriveState(mapping.letter)->currentDir, current) == kDosOk)
      d.currentDirs.push_back(current.host);
  }
  int fd = -1;
  err = OpenFolderForDeleting(target.dosPath, fd);
  bool complete = err == kDosOk || err == kDosPathNotFound || err == kDosFileNotFound;
  if (err == kDosOk) {
    complete = DeleteInside(d, fd, target, 0);
    close(fd);
  }
  if (target.isRoot) return complete;
  err = DosRemoveDir(target.dosPath);
  return complete && (err == kDosOk || err == kDosPathNotFound || err == kDosFileNotFound);
}
