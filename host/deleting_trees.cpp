// Deleting a directory with everything in it, never across into another
// file system, never a folder that is some drive's current directory.
// The walk goes by folders opened relative to their parents and keeps its
// own stack, so no path is ever formed and depth is bounded by memory alone.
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

// Folders kept open at once on the way down; an outer one is closed and,
// on the way back up, opened again as ".." of its child.
constexpr size_t kOpenFoldersDown = 64;

struct Identity {
  dev_t device;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const EntryStat& st) { return {st.st.st_dev, st.st.st_ino}; }

// One entry of a folder: its host name and its type as the folder gives it.
struct FolderEntry {
  std::string name;
  ListedType type;
};

// A folder on the way down: its descriptor (-1 while closed to spare
// descriptors), who it is, its name in its parent, and its entries, read
// once before any goes.
struct OpenFolder {
  int fd = -1;
  Identity identity{};
  std::string name;
  std::vector<FolderEntry> entries;
  size_t next = 0;
};

struct TreeWalk {
  const VolumeId* root = nullptr;
  std::vector<Identity> currentDirs;  // every drive's
  const std::function<bool()>* goOn = nullptr;
  std::vector<OpenFolder> down;  // from the tree's top to the folder at hand
  TreeDeletion result;
};

void NoteKept(TreeWalk& w, KeptReason reason) {
  if (w.result.complete) w.result.firstKept = reason;
  w.result.complete = false;
}

KeptReason ReasonOfErrno(int err) {
  switch (err) {
    case EROFS: return KeptReason::kWriteProtected;
    case EIO: return KeptReason::kReadOrWriteError;
    default:
      return DosErrorFromErrno(err) == kDosAccessDenied ? KeptReason::kAccessDenied
                                                        : KeptReason::kHostError;
  }
}

// The entries of the open folder fd, "." and ".." left out, and those no DOS
// name stands for (a listing leaves them out: they stay, and so does their
// folder); false with errno set when the folder cannot be read.
bool ReadEntries(TreeWalk& w, int fd, std::vector<FolderEntry>& entries) {
  std::string dosName;
  bool unnamed = false;
  const int err = ListFolder(fd, [&](const char* name, ListedType type) {
    const std::string_view entry = name;
    if (entry == "." || entry == "..") return;
    if (DosNameOf(entry, dosName)) {
      entries.push_back({std::string(entry), type});
    } else {
      unnamed = true;
    }
  });
  if (unnamed) NoteKept(w, KeptReason::kNoDosName);
  errno = err;
  return err == 0;
}

bool IsCurrentDirOfSome(const TreeWalk& w, const Identity& folder) {
  return std::find(w.currentDirs.begin(), w.currentDirs.end(), folder) != w.currentDirs.end();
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

// Goes down into the subdirectory entry of the folder at hand (st: its own
// record): opened without following a link, it must be the one looked at
// (not one swapped in since) and lie on the tree's volume.  One that cannot
// be entered is still removed when empty, as rmdir would.
void EnterSubdir(TreeWalk& w, const FolderEntry& entry, const EntryStat& st) {
  const int parent = w.down.back().fd;
  if (OnOtherVolume(st, *w.root)) return NoteKept(w, KeptReason::kOtherVolume);
  const int fd = openat(parent, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || unlinkat(parent, entry.name.c_str(), AT_REMOVEDIR) == 0) return;
    return NoteKept(w, ReasonOfErrno(err));
  }
  EntryStat opened;
  OpenFolder folder;
  folder.fd = fd;
  folder.name = entry.name;
  folder.identity = IdentityOf(st);
  if (!OsStatEntry(fd, "", false, opened) || !(IdentityOf(opened) == folder.identity) ||
      OnOtherVolume(opened, *w.root)) {
    close(fd);
    return NoteKept(w, KeptReason::kChanged);
  }
  if (!ReadEntries(w, fd, folder.entries)) NoteKept(w, ReasonOfErrno(errno));
  w.down.push_back(std::move(folder));
  // The folder kOpenFoldersDown above it is closed: descriptors never run out.
  if (w.down.size() > kOpenFoldersDown) {
    OpenFolder& outer = w.down[w.down.size() - 1 - kOpenFoldersDown];
    close(outer.fd);
    outer.fd = -1;
  }
}

// One entry of the folder at hand.  The type the folder gives saves a look
// at each file; a directory behind a file's name is found when its
// deletion fails.
void DeleteEntry(TreeWalk& w, const FolderEntry& entry) {
  const int fd = w.down.back().fd;
  const char* name = entry.name.c_str();
  if (entry.type != ListedType::kDirectory && entry.type != ListedType::kUnknown) {
    if (unlinkat(fd, name, 0) == 0 || errno == ENOENT) return;
    if (errno != EISDIR && errno != EPERM) {
      if (!DeleteNonDirectory(fd, entry.name)) NoteKept(w, ReasonOfErrno(errno));
      return;
    }
  }
  EntryStat st;
  if (!OsStatEntry(fd, name, false, st)) return;  // gone meanwhile
  if (S_ISDIR(st.st.st_mode)) return EnterSubdir(w, entry, st);
  if (!DeleteNonDirectory(fd, entry.name)) NoteKept(w, ReasonOfErrno(errno));
}

// The parent of the folder at hand opened again from it, as ".."; false,
// with the reason noted, when it cannot be or is not the folder left there
// (the folder at hand was moved meanwhile).
bool ReopenParent(TreeWalk& w) {
  OpenFolder& parent = w.down[w.down.size() - 2];
  if (parent.fd >= 0) return true;
  parent.fd = openat(w.down.back().fd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (parent.fd < 0) {
    NoteKept(w, ReasonOfErrno(errno));
    return false;
  }
  EntryStat st;
  if (OsStatEntry(parent.fd, "", false, st) && IdentityOf(st) == parent.identity) return true;
  NoteKept(w, KeptReason::kChanged);
  return false;
}

// The folder at hand is done with: it goes from its parent, which becomes
// the folder at hand.  False when the walk cannot go back up.
bool LeaveFolder(TreeWalk& w) {
  if (!ReopenParent(w)) return false;
  OpenFolder done = std::move(w.down.back());
  w.down.pop_back();
  close(done.fd);
  if (IsCurrentDirOfSome(w, done.identity)) {
    NoteKept(w, KeptReason::kCurrentDirectory);
  } else if (unlinkat(w.down.back().fd, done.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    NoteKept(w, ReasonOfErrno(errno));
  }
  return true;
}

// Whether the walk may go on to the next entry: the caller's say.
bool MayGoOn(TreeWalk& w) {
  if (!*w.goOn || (*w.goOn)()) return true;
  w.result.stopped = true;
  NoteKept(w, KeptReason::kStopped);
  return false;
}

// Everything inside the open folder top, depth first; top is closed after.
void DeleteInside(TreeWalk& w, int top) {
  OpenFolder first;
  first.fd = top;
  EntryStat st;
  if (OsStatEntry(top, "", false, st)) first.identity = IdentityOf(st);
  if (!ReadEntries(w, top, first.entries)) NoteKept(w, ReasonOfErrno(errno));
  w.down.push_back(std::move(first));
  while (MayGoOn(w)) {
    OpenFolder& at = w.down.back();
    if (at.next < at.entries.size()) {
      const FolderEntry entry = at.entries[at.next++];  // at moves when a folder is entered
      DeleteEntry(w, entry);
    } else if (w.down.size() == 1 || !LeaveFolder(w)) {
      break;
    }
  }
  for (const OpenFolder& folder : w.down)
    if (folder.fd >= 0) close(folder.fd);
  w.down.clear();
}

void NoteCurrentDirs(TreeWalk& w) {
  for (const DriveMapping& mapping : DosDrives()) {
    HostPath current;
    EntryStat st;
    if (ResolvePath(FindDriveState(mapping.letter)->currentDir, current) == kDosOk &&
        StatPath(current.host, false, st))
      w.currentDirs.push_back(IdentityOf(st));
  }
}

bool Gone(int err) { return err == kDosOk || err == kDosPathNotFound || err == kDosFileNotFound; }

// The insides of target, then target itself unless it is a drive's root.
void DeleteTarget(TreeWalk& w, const HostPath& target) {
  int fd = -1;
  int err = OpenFolderForDeleting(target.dosPath, fd);
  if (err == kDosOk) {
    DeleteInside(w, fd);
  } else if (!Gone(err)) {
    NoteKept(w, err == kDosAccessDenied ? KeptReason::kAccessDenied : KeptReason::kHostError);
  }
  if (target.isRoot || !w.result.complete) return;
  err = DosRemoveDir(target.dosPath);
  if (!Gone(err))
    NoteKept(w, err == kDosCurrentDirectory ? KeptReason::kCurrentDirectory
                                            : KeptReason::kAccessDenied);
}

}  // namespace

TreeDeletion DosDeleteTreeWatched(std::string_view dirPath, const std::function<bool()>& goOn) {
  TreeWalk w;
  w.goOn = &goOn;
  HostPath target;
  const int err = ResolvePath(dirPath, target);
  if (err == kDosPathNotFound || err == kDosFileNotFound) return w.result;  // not there
  if (err != kDosOk) {
    NoteKept(w, KeptReason::kHostError);
    return w.result;
  }
  w.root = &FindDriveState(target.drive)->rootVolume;
  NoteCurrentDirs(w);
  DeleteTarget(w, target);
  return w.result;
}

bool DosDeleteTree(std::string_view dirPath) { return DosDeleteTreeWatched(dirPath, {}).complete; }
