// Directories and files: make, remove, rename, attributes, delete, and file
// input and output over host descriptors (a DosHandle is the descriptor).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/dos.h"
#include "host/dos_host.h"

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool IsReadOnlyFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// The error of a failed call on an existing-or-not entry: a missing entry
// is 2 when its directory is there, else 3.  A cache file is simply not
// there yet when its folder is missing: 2.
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

int WriteAll(int fd, const void* data, size_t count, size_t& done) {
  done = 0;
  const char* bytes = static_cast<const char*>(data);
  while (done < count) {
    ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) return kDosDiskFull;
    done += static_cast<size_t>(n);
  }
  return kDosOk;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The folder that holds an entry to be changed, open, and the entry's name
// in it.  Every change works relative to this folder, so a symbolic link
// swapped in on the way after the check cannot lead it elsewhere.
struct EntryPlace {
  int folder = -1;
  std::string name;
};

void ClosePlace(EntryPlace& place) {
  if (place.folder >= 0) close(place.folder);
  place.folder = -1;
}

// The host names of the folders from the drive's root down to target's
// entry, and the entry's own name in leaf.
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

// The drive's root, as the folder the walks down start from.
int OpenDriveRoot(const DriveState& drive, int& fd) {
  fd = open(drive.hostRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? DosErrorFromErrno(errno, true) : kDosOk;
}

// Opens folder's subfolder name, following no symbolic link (a link gives
// ENOTDIR).
int OpenSubfolder(int folder, const std::string& name, int& next) {
  next = openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
    place.folder = open(FolderOf(target.host).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
    if (sameVolume && (!StatEntryAt(fd, "", false, st) || OnOtherVolume(st, drive->rootVolume))) {
      close(fd);
      return kDosAccessDenied;
    }
  }
  place.folder = fd;
  return kDosOk;
}

// The entry's own lstat record, through its open folder: 0, or the errno.
int StatEntry(const EntryPlace& place, struct stat& st) {
  return fstatat(place.folder, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Resolves a path for writing a file.
int ResolveForWriting(std::string_view path, HostPath& target) {
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  return target.isRoot ? kDosAccessDenied : kDosOk;
}

// Opens place's entry for writing, never through a link and never anything
// but a regular file: a fifo would block the program, a device is no file.
int OpenRegularForWriting(const EntryPlace& place, int flags, mode_t mode, int& fd) {
  fd = openat(place.folder, place.name.c_str(),
              flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd < 0) return errno == ELOOP ? kDosAccessDenied : DosErrorFromErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fd = -1;
    return kDosAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return kDosOk;
}

// ---- Folders kept for a listing run -------------------------------------------

// Odd while a listing run is on.  Every start, end or drive-map change moves
// it on, so a thread's kept folders from before are never used again.
std::atomic<uint64_t> listingGeneration{0};

// The folders a thread opened for its last listing, from its drive's root
// down to the listed directory's folder, each opened as OpenEntryPlace
// opens them.  Consecutive listings of a run share most of their path.
struct KeptFolders {
  uint64_t generation = 0;
  char drive = 0;
  std::vector<int> folders;        // folders[0] is the drive's root
  std::vector<std::string> names;  // names[i] is the host name of folders[i + 1]

  KeptFolders() = default;
  KeptFolders(const KeptFolders&) = delete;
  KeptFolders& operator=(const KeptFolders&) = delete;
  ~KeptFolders() { KeepOnly(0); }

  void KeepOnly(size_t count) {
    while (folders.size() > count) {
      close(folders.back());
      folders.pop_back();
    }
    names.resize(count == 0 ? 0 : count - 1);
  }
};

thread_local KeptFolders keptFolders;

bool ListingRunOn(uint64_t generation) { return (generation & 1) != 0; }

size_t SharedFolderCount(const std::vector<std::string>& kept,
                         const std::vector<std::string>& wanted) {
  size_t shared = 0;
  while (shared < kept.size() && shared < wanted.size() && kept[shared] == wanted[shared]) ++shared;
  return shared;
}

// Starts over from the drive's root when the kept folders are from before
// the run or of another drive.
int KeepDriveRoot(KeptFolders& kept, char drive, uint64_t generation) {
  if (kept.generation != generation || kept.drive != drive) {
    kept.KeepOnly(0);
    kept.generation = generation;
    kept.drive = drive;
  }
  if (!kept.folders.empty()) return kDosOk;
  int root = -1;
  const int err = OpenDriveRoot(*FindDriveState(drive), root);
  if (err == kDosOk) kept.folders.push_back(root);
  return err;
}

// OpenEntryPlace for a listing during a run: the kept folders the path
// shares are reused, the others closed, and only the new components opened,
// again following no symbolic link.  folder stays kept: the caller must not
// close it.
int OpenKeptPlace(const HostPath& target, uint64_t generation, int& folder, std::string& leaf) {
  KeptFolders& kept = keptFolders;
  const int err = KeepDriveRoot(kept, target.drive, generation);
  if (err != kDosOk) return err;
  const std::vector<std::string> names = FolderNamesOf(target, leaf);
  kept.KeepOnly(SharedFolderCount(kept.names, names) + 1);
  for (size_t i = kept.names.size(); i < names.size(); ++i) {
    int next = -1;
    const int failed = OpenSubfolder(kept.folders.back(), names[i], next);
    if (failed != kDosOk) return failed;
    kept.folders.push_back(next);
    kept.names.push_back(names[i]);
  }
  folder = kept.folders.back();
  return kDosOk;
}

int OpenListedDirectory(int folder, const std::string& name, int& fd) {
  fd = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return kDosOk;
  return errno == ELOOP ? kDosPathNotFound : DosErrorFromErrno(errno, true);
}

// Moves the generation on, to an odd one when a run starts, and closes the
// caller's kept folders at once.
void MoveGenerationOn(bool runOn) {
  uint64_t now = listingGeneration.load();
  while (!listingGeneration.compare_exchange_weak(now, ((now + 2) & ~uint64_t{1}) | runOn)) {
  }
  keptFolders.KeepOnly(0);
}

}  // namespace

void DosBeginListingRun() { MoveGenerationOn(true); }

void DosEndListingRun() { MoveGenerationOn(false); }

void ForgetKeptFolders() {
  listingGeneration += 2;
  keptFolders.KeepOnly(0);
}

int OpenDirectoryNoLinks(const HostPath& where, int& fd) {
  if (where.isRoot) {
    fd = open(where.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? DosErrorFromErrno(errno, true) : kDosOk;
  }
  const uint64_t generation = listingGeneration.load();
  if (ListingRunOn(generation)) {
    int folder = -1;
    std::string leaf;
    const int err = OpenKeptPlace(where, generation, folder, leaf);
    return err != kDosOk ? err : OpenListedDirectory(folder, leaf, fd);
  }
  keptFolders.KeepOnly(0);
  EntryPlace place;
  const int err = OpenEntryPlace(where, false, place);
  if (err != kDosOk) return err;
  const int opened = OpenListedDirectory(place.folder, place.name, fd);
  ClosePlace(place);
  return opened;
}

// ---- Directories -------------------------------------------------------------

int DosMakeDir(std::string_view path) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (target.isRoot) return kDosAccessDenied;
  EntryPlace place;
  err = OpenEntryPlace(target, false, place);
  if (err != kDosOk) return err;
  if (mkdirat(place.folder, place.name.c_str(), 0777) != 0) err = DosErrorFromErrno(errno, true);
  ClosePlace(place);
  return err;
}

int DosRemoveDir(std::string_view path) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (IsSomeCurrentDir(target.host)) return kDosCurrentDirectory;
  if (target.isRoot) return kDosAccessDenied;
  EntryPlace place;
  err = OpenEntryPlace(target, true, place);
  if (err != kDosOk) return err;
  EntryStat st;
  int failure = StatEntryAt(place.folder, place.name.c_str(), false, st) ? 0 : errno;
  if (failure != 0) {
    err = DosErrorFromErrno(failure, true);
  } else if (!S_ISDIR(st.st.st_mode)) {
    err = kDosPathNotFound;  // a link is not a directory
  } else if (OnOtherVolume(st, FindDriveState(target.drive)->rootVolume)) {
    err = kDosAccessDenied;  // another volume
  } else if (unlinkat(place.folder, place.name.c_str(), AT_REMOVEDIR) != 0) {
    err = DosErrorFromErrno(errno, true);
  }
  ClosePlace(place);
  return err;
}

namespace {

// Renames between two open folders; DOS never replaces an existing name.
int RenameBetween(const EntryPlace& from, const EntryPlace& to) {
  const char* fromName = from.name.c_str();
  const char* toName = to.name.c_str();
  if (renameat2(from.folder, fromName, to.folder, toName, RENAME_NOREPLACE) == 0) return kDosOk;
  int failure = errno;
  struct stat st;
  if (failure == EINVAL || failure == ENOSYS) {  // no RENAME_NOREPLACE here
    if (StatEntry(to, st) == 0) return kDosAccessDenied;
    if (renameat(from.folder, fromName, to.folder, toName) == 0) return kDosOk;
    failure = errno;
  }
  if (failure == ENOENT) return StatEntry(from, st) != 0 ? kDosFileNotFound : kDosPathNotFound;
  if (failure == EINVAL) return kDosAccessDenied;  // into its own subtree
  return DosErrorFromErrno(failure);
}

}  // namespace

int DosRename(std::string_view oldPath, std::string_view newPath) {
  HostPath from, to;
  int err = ResolvePath(oldPath, from);
  if (err == kDosOk) err = ResolvePath(newPath, to);
  if (err != kDosOk) return err;
  if (from.isRoot || to.isRoot) return kDosAccessDenied;
  // As on DOS, also where two drives share a host file system.
  if (from.drive != to.drive) return kDosNotSameDevice;
  EntryPlace fromPlace, toPlace;
  err = OpenEntryPlace(from, false, fromPlace);
  if (err == kDosOk) err = OpenEntryPlace(to, false, toPlace);
  if (err == kDosOk) err = RenameBetween(fromPlace, toPlace);
  ClosePlace(fromPlace);
  ClosePlace(toPlace);
  return err;
}

// ---- Attributes and deletion ---------------------------------------------------

// The entry itself, reached through no link (as every change reaches it).
int DosGetAttr(std::string_view path, uint8_t& attr) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  EntryStat st;
  if (target.isRoot) {
    if (!StatPath(target.host, false, st)) return EntryError(errno, target);
  } else {
    EntryPlace place;
    err = OpenEntryPlace(target, false, place);
    if (err != kDosOk) return err;
    const bool found = StatEntryAt(place.folder, place.name.c_str(), false, st);
    const int failure = errno;
    ClosePlace(place);
    if (!found) return EntryError(failure, target);
  }
  if (target.isRoot) {
    attr = kAttrDirectory;
    return kDosOk;
  }
  attr = AttrFromStat(st, LastComponent(target.host), FindDriveState(target.drive)->rootVolume);
  return kDosOk;
}

// Only read-only has a host counterpart (the owner's write permission);
// hidden comes from the name and system and archive have none, so those
// bits are accepted and left.  A link has no mode of its own: it cannot become
// read-only.
int DosSetAttr(std::string_view path, uint8_t attr) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (target.isRoot) {
    struct stat st;
    return lstat(target.host.c_str(), &st) != 0 ? EntryError(errno, target) : kDosAccessDenied;
  }
  EntryPlace place;
  err = OpenEntryPlace(target, false, place);
  if (err != kDosOk) return err;
  struct stat st;
  int failure = StatEntry(place, st);
  mode_t mode = st.st_mode & 07777;
  if (failure != 0) {
    err = failure == ENOENT ? kDosFileNotFound : DosErrorFromErrno(failure);
  } else if ((attr & kAttrVolume) != 0 || ((attr & kAttrDirectory) != 0 && !S_ISDIR(st.st_mode))) {
    err = kDosAccessDenied;
  } else if (S_ISLNK(st.st_mode) && (attr & kAttrReadOnly) != 0) {
    err = kDosAccessDenied;  // a link has no write permission of its own to take away
  } else if (!S_ISLNK(st.st_mode)) {
    if ((attr & kAttrReadOnly) != 0) {
      mode &= ~kWriteBits;
    } else if ((mode & S_IWUSR) == 0) {
      mode |= S_IWUSR;
    }
    if (mode != (st.st_mode & 07777) && fchmodat(place.folder, place.name.c_str(), mode, 0) != 0) {
      err = DosErrorFromErrno(errno);
    }
  }
  ClosePlace(place);
  return err;
}

// As on DOS: files only, and never a read-only one.  A link is removed
// itself, never what it points to.  The file may lie on a volume mounted
// inside the drive: it was chosen by name, and only walks keep to the
// drive's own volume.
int DosDelete(std::string_view path) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (target.isRoot) return kDosAccessDenied;
  EntryPlace place;
  err = OpenEntryPlace(target, false, place);
  if (err != kDosOk) return err;
  struct stat st;
  int failure = StatEntry(place, st);
  if (failure != 0) {
    err = failure == ENOENT ? kDosFileNotFound : DosErrorFromErrno(failure);
  } else if (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)) {
    err = kDosAccessDenied;
  } else if (unlinkat(place.folder, place.name.c_str(), 0) != 0) {
    err = errno == ENOENT ? kDosFileNotFound : DosErrorFromErrno(errno);
  }
  ClosePlace(place);
  return err;
}

namespace {

// Opens dirPath for reading its entries, walking down without links, as
// every deletion does; dirPath may lie on another volume, since its files
// are the ones the user listed there.
int OpenFolderForDeleting(std::string_view dirPath, int& fd) {
  HostPath target;
  int err = ResolvePath(dirPath, target);
  if (err != kDosOk) return err;
  const DriveState* drive = FindDriveState(target.drive);
  if (target.isRoot) {
    fd = open(drive->hostRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? DosErrorFromErrno(errno, true) : kDosOk;
  }
  EntryPlace place;
  err = OpenEntryPlace(target, false, place);
  if (err != kDosOk) return err;
  fd = openat(place.folder, place.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) err = DosErrorFromErrno(errno, true);
  ClosePlace(place);
  return err;
}

}  // namespace

int DosDeleteMatching(std::string_view dirPath, std::string_view pattern, int& deleted,
                      int& failed, const std::function<bool(std::string_view)>& chosen) {
  deleted = failed = 0;
  int fd = -1;
  int err = OpenFolderForDeleting(dirPath, fd);
  if (err != kDosOk) return err;
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    close(fd);
    return DosErrorFromErrno(errno, true);
  }
  // The names first: deleting while reading may skip entries.
  // Host names; a name with no DOS name is never chosen.
  std::vector<std::string> names;
  std::string dosName;
  while (const dirent* item = readdir(folder)) {
    std::string_view name = item->d_name;
    if (name == "." || name == ".." || !DosNameOf(name, dosName)) continue;
    if (WildcardMatch(pattern, dosName) && (!chosen || chosen(dosName))) names.emplace_back(name);
  }
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(dirfd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
      continue;
    }
    if (unlinkat(dirfd(folder), name.c_str(), 0) == 0) {
      ++deleted;
    } else {
      ++failed;
    }
  }
  closedir(folder);
  return kDosOk;
}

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
  unsigned char type;
};

// The entries of the open folder where, "." and ".." left out, and those
// no DOS path reaches (a listing leaves them out: they stay, and so does
// their folder).
bool ReadEntries(int fd, const HostPath& where, std::vector<FolderEntry>& entries,
                 bool& unreachable) {
  alignas(dirent64) char buffer[16 * 1024];
  std::string dosName;
  for (;;) {
    const ssize_t length = getdents64(fd, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0) return false;
    if (length == 0) return true;
    for (ssize_t offset = 0; offset < length;) {
      const auto* item = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += item->d_reclen;
      const std::string_view name = item->d_name;
      if (name == "." || name == "..") continue;
      if (!Reachable(where, name, dosName)) {
        unreachable = true;
        continue;
      }
      entries.push_back({std::string(name), dosName, item->d_type});
    }
  }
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
    if (StatEntryAt(folder, "", false, opened) && opened.st.st_dev == st.st.st_dev &&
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
  if (fchmodat(fd, name.c_str(), (st.st_mode & 07777) | S_IWUSR, 0) != 0) return false;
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
    if (entry.type != DT_DIR && entry.type != DT_UNKNOWN) {
      if (unlinkat(fd, name, 0) == 0 || errno == ENOENT) continue;
      if (errno != EISDIR && errno != EPERM) {
        complete = DeleteNonDirectory(fd, entry.name) && complete;
        continue;
      }
    }
    EntryStat st;
    if (!StatEntryAt(fd, name, false, st)) continue;  // gone meanwhile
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

bool DosSameEntry(std::string_view a, std::string_view b) {
  HostPath first, second;
  if (ResolvePath(a, first) != kDosOk || ResolvePath(b, second) != kDosOk) return false;
  struct stat one, two;
  if (lstat(first.host.c_str(), &one) != 0 || lstat(second.host.c_str(), &two) != 0) return false;
  return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

int DosRemovePartial(std::string_view path) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (target.isRoot) return kDosAccessDenied;
  EntryPlace place;
  err = OpenEntryPlace(target, false, place);
  if (err != kDosOk) return err;
  struct stat st;
  int failure = StatEntry(place, st);
  if (failure != 0) {
    err = DosErrorFromErrno(failure);
  } else if (!S_ISREG(st.st_mode)) {
    err = kDosAccessDenied;
  } else if (unlinkat(place.folder, place.name.c_str(), 0) != 0) {
    err = DosErrorFromErrno(errno);
  }
  ClosePlace(place);
  return err;
}

// ---- Symbolic links ------------------------------------------------------------

int DosReadLink(std::string_view path, std::string& linkTarget) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (target.isRoot) return kDosInvalidFunction;
  EntryPlace place;
  err = OpenEntryPlace(target, false, place);
  if (err != kDosOk) return err;
  std::string buffer(kMaxPathBytes + 1, '\0');
  ssize_t length = readlinkat(place.folder, place.name.c_str(), buffer.data(), buffer.size());
  if (length < 0) {
    err = errno == EINVAL ? kDosInvalidFunction : DosErrorFromErrno(errno);
  } else if (static_cast<size_t>(length) > kMaxPathBytes) {
    err = kDosInvalidFunction;
  } else {
    linkTarget.assign(buffer.data(), static_cast<size_t>(length));
  }
  ClosePlace(place);
  return err;
}

int DosMakeLink(std::string_view linkTarget, std::string_view path) {
  HostPath target;
  int err = ResolveForWriting(path, target);
  if (err != kDosOk) return err;
  EntryPlace place;
  err = OpenEntryPlace(target, false, place);
  if (err != kDosOk) return err;
  if (symlinkat(std::string(linkTarget).c_str(), place.folder, place.name.c_str()) != 0) {
    err = DosErrorFromErrno(errno);
  }
  ClosePlace(place);
  return err;
}

// ---- File input and output -----------------------------------------------------

namespace {

// Writing a read-only file is refused, as DOS does (even for the superuser,
// whom the host would let through); writing never goes through a link.
int OpenForWriting(const HostPath& target, DosOpenMode mode, DosHandle& handle) {
  if (target.isRoot) return kDosAccessDenied;
  EntryPlace place;
  int err = OpenEntryPlace(target, false, place);
  if (err != kDosOk) return err;
  struct stat st;
  int failure = StatEntry(place, st);
  int fd = -1;
  if (failure != 0) {
    err = failure == ENOENT ? kDosFileNotFound : DosErrorFromErrno(failure);
  } else if (IsReadOnlyFile(st)) {
    err = kDosAccessDenied;
  } else {
    err = OpenRegularForWriting(place, mode == kOpenWrite ? O_WRONLY : O_RDWR, 0, fd);
  }
  ClosePlace(place);
  if (err == kDosOk) handle = fd;
  return err;
}

// Reading goes through a last link, but no link on the way: a folder
// swapped for a link after the listing would hand over a file from outside
// the tree.
int OpenForReading(const HostPath& target, DosHandle& handle) {
  int fd = -1;
  if (target.isRoot) {
    fd = open(target.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } else {
    EntryPlace place;
    const int err = OpenEntryPlace(target, false, place);
    if (err != kDosOk) return err;
    fd = openat(place.folder, place.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    const int failure = errno;
    ClosePlace(place);
    errno = failure;
  }
  if (fd < 0) return EntryError(errno, target);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kDosAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle = fd;
  return kDosOk;
}

}  // namespace

// Only regular files open: a directory, fifo or device would hang or never
// end a copy.
int DosOpen(std::string_view path, DosOpenMode mode, DosHandle& handle) {
  HostPath target;
  int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  return mode == kOpenRead ? OpenForReading(target, handle) : OpenForWriting(target, mode, handle);
}

namespace {

// Creates or truncates a regular file, a new one with mode (before the
// umask).  A symbolic link in the way is replaced by the new file rather
// than written through, since the listing showed it as a file; any other
// entry that is no regular file is refused.
int CreateRegular(std::string_view path, uint8_t attr, mode_t mode, DosHandle& handle) {
  HostPath target;
  int err = ResolveForWriting(path, target);
  if (err != kDosOk) return err;
  if ((attr & (kAttrVolume | kAttrDirectory)) != 0) return kDosAccessDenied;
  EntryPlace place;
  err = OpenEntryPlace(target, false, place);
  if (err != kDosOk) return err;
  struct stat st;
  if (StatEntry(place, st) == 0) {
    if (IsReadOnlyFile(st) || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
      err = kDosAccessDenied;
    } else if (S_ISLNK(st.st_mode) && unlinkat(place.folder, place.name.c_str(), 0) != 0) {
      err = DosErrorFromErrno(errno);
    }
  }
  int fd = -1;
  if (err == kDosOk) err = OpenRegularForWriting(place, O_WRONLY | O_CREAT | O_TRUNC, mode, fd);
  ClosePlace(place);
  if (err == kDosOk) handle = fd;
  return err;
}

// Takes from the open file every permission bit beyond allowed (an
// existing file kept its own bits when it was truncated).
void NarrowPermissions(int fd, mode_t allowed) {
  struct stat st;
  if (fstat(fd, &st) == 0 && (st.st_mode & 07777 & ~allowed) != 0) fchmod(fd, st.st_mode & allowed);
}

}  // namespace

int DosCreate(std::string_view path, uint8_t attr, DosHandle& handle) {
  const bool readOnly = (attr & kAttrReadOnly) != 0;
  const int err = CreateRegular(path, attr, readOnly ? 0444 : 0666, handle);
  if (err == kDosOk && readOnly) NarrowPermissions(handle, 07777 & ~kWriteBits);
  return err;
}

int DosCreateCopy(std::string_view path, uint32_t sourcePermissions, DosHandle& handle) {
  const mode_t meanwhile = static_cast<mode_t>(sourcePermissions) & (S_IRUSR | S_IWUSR);
  const int err = CreateRegular(path, 0, meanwhile, handle);
  if (err == kDosOk) NarrowPermissions(handle, meanwhile);
  return err;
}

int DosRead(DosHandle handle, void* buffer, size_t count, size_t& done) {
  done = 0;
  char* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = read(handle, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) break;  // end of file
    done += static_cast<size_t>(n);
  }
  return kDosOk;
}

int DosWrite(DosHandle handle, const void* buffer, size_t count, size_t& done) {
  return WriteAll(handle, buffer, count, done);
}

int DosCopyRange(DosHandle in, DosHandle out, size_t count, size_t& done) {
  done = 0;
  for (;;) {
    const ssize_t n = copy_file_range(in, nullptr, out, nullptr, count, 0);
    if (n >= 0) {
      done = static_cast<size_t>(n);
      return kDosOk;
    }
    if (errno == EINTR) continue;
    const bool unable = errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                        errno == EOPNOTSUPP || errno == EBADF || errno == ETXTBSY;
    return unable ? kDosInvalidFunction : DosErrorFromErrno(errno);
  }
}

int DosClose(DosHandle handle) {
  // After EINTR the descriptor is closed all the same on Linux.
  if (close(handle) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return kDosOk;
}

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

uint64_t DosFileSize(DosHandle handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool DosAtEnd(DosHandle handle) {
  const off_t position = lseek(handle, 0, SEEK_CUR);
  return position < 0 || static_cast<uint64_t>(position) >= DosFileSize(handle);
}

int DosSetFileSize(DosHandle handle, uint64_t size) {
  return ftruncate(handle, static_cast<off_t>(size)) == 0 ? kDosOk : DosErrorFromErrno(errno);
}

int DosSeek(DosHandle handle, uint64_t offset) {
  const off_t position = lseek(handle, static_cast<off_t>(offset), SEEK_SET);
  return position >= 0 ? kDosOk : DosErrorFromErrno(errno);
}

bool DosHasHoles(DosHandle handle) {
  constexpr uint64_t kBlockUnit = 512;  // what st_blocks counts in
  struct stat st;
  return fstat(handle, &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_blocks) * kBlockUnit < static_cast<uint64_t>(st.st_size);
}

int DosNextData(DosHandle handle, uint64_t offset, uint64_t& start, uint64_t& end) {
  const uint64_t size = DosFileSize(handle);
  start = end = size;
  if (offset >= size) return kDosOk;
  const off_t data = lseek(handle, static_cast<off_t>(offset), SEEK_DATA);
  if (data < 0) return errno == ENXIO ? kDosOk : DosErrorFromErrno(errno);
  const off_t hole = lseek(handle, data, SEEK_HOLE);
  if (hole < 0) return DosErrorFromErrno(errno);
  start = std::min(static_cast<uint64_t>(data), size);
  end = std::min(static_cast<uint64_t>(hole), size);
  return kDosOk;
}

int DosCommit(DosHandle handle) {
  return fsync(handle) == 0 ? kDosOk : DosErrorFromErrno(errno);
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
bool GiveOwner(int fd, const FileStamp& stamp) {
  const uid_t owner = geteuid() == 0 ? stamp.owner : static_cast<uid_t>(-1);
  return fchown(fd, owner, stamp.group) == 0;
}

// A copied link keeps its owner and group where the superuser copies it;
// otherwise, or on a failure, it is the copier's.
bool GiveLinkOwner(int folder, const char* name, const FileStamp& stamp) {
  return geteuid() == 0 && fchownat(folder, name, stamp.owner, stamp.group, AT_SYMLINK_NOFOLLOW) == 0;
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

namespace {

// The folder of a link named by path, open, and the link's name in it.
int OpenLinkPlace(std::string_view path, EntryPlace& place) {
  HostPath target;
  const int err = ResolvePath(path, target);
  if (err != kDosOk) return err;
  if (target.isRoot) return kDosInvalidFunction;
  return OpenEntryPlace(target, false, place);
}

}  // namespace

int DosGetLinkStamp(std::string_view path, FileStamp& stamp) {
  EntryPlace place;
  int err = OpenLinkPlace(path, place);
  if (err != kDosOk) return err;
  struct stat st;
  if (const int failure = StatEntry(place, st); failure != 0) {
    err = DosErrorFromErrno(failure);
  } else {
    stamp = StampOf(st);
  }
  ClosePlace(place);
  return err;
}

int DosSetLinkStamp(std::string_view path, const FileStamp& stamp) {
  EntryPlace place;
  int err = OpenLinkPlace(path, place);
  if (err != kDosOk) return err;
  const char* name = place.name.c_str();
  GiveLinkOwner(place.folder, name, stamp);
  struct timespec times[2];
  StampTimes(stamp, times);
  if (utimensat(place.folder, name, times, AT_SYMLINK_NOFOLLOW) != 0)
    err = DosErrorFromErrno(errno);
  ClosePlace(place);
  return err;
}

// ---- Atomic replacement -------------------------------------------------------

namespace {

constexpr char kTemporaryPrefix[] = ".zav-";
constexpr size_t kTemporaryNameLength = sizeof kTemporaryPrefix - 1 + 6;

// A fresh temporary name: ".zav-" and six random characters.
int TemporaryName(std::string& tempName) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6];
  if (getentropy(random, sizeof random) != 0) return DosErrorFromErrno(errno);
  tempName = kTemporaryPrefix;
  for (unsigned char r : random) tempName += kLetters[r % (sizeof kLetters - 1)];
  return kDosOk;
}

// A new, empty temporary file in place's folder, locked for as long as the
// descriptor is open: a lock that no one holds marks one left by a writer
// that was killed.  Where the host allows it the file has no name until it
// is filled (a kill meanwhile leaves nothing); else its name is made now.
// tempName is empty until the file has a name.
int CreateTemporary(const EntryPlace& place, std::string& tempName, int& fd) {
  tempName.clear();
  fd = openat(place.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    flock(fd, LOCK_EX);
    return kDosOk;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    int err = TemporaryName(tempName);
    if (err != kDosOk) return err;
    fd = openat(place.folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                0600);
    if (fd >= 0) {
      flock(fd, LOCK_EX);
      return kDosOk;
    }
    if (errno != EEXIST) return DosErrorFromErrno(errno, true);
  }
  return kDosAccessDenied;
}

// Gives a nameless temporary its name, so that it can be renamed over the
// target.
int NameTemporary(const EntryPlace& place, int fd, std::string& tempName) {
  if (!tempName.empty()) return kDosOk;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    int err = TemporaryName(tempName);
    if (err != kDosOk) return err;
    if (linkat(AT_FDCWD, self.c_str(), place.folder, tempName.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return kDosOk;
    if (errno != EEXIST) break;
  }
  tempName.clear();
  return DosErrorFromErrno(errno);
}

bool IsTemporaryName(std::string_view name) {
  return name.size() == kTemporaryNameLength && name.substr(0, sizeof kTemporaryPrefix - 1) == kTemporaryPrefix;
}

// Removes the temporaries of killed writers from the structure files'
// folder (the program's own): those that no live writer holds locked.
// Another program writing the same folder at the same time keeps its own.
void RemoveLeftTemporaries(const EntryPlace& place) {
  int listing = openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* folder = fdopendir(listing);
  if (folder == nullptr) {
    close(listing);
    return;
  }
  std::vector<std::string> left;
  while (const dirent* item = readdir(folder)) {
    if (IsTemporaryName(item->d_name)) left.emplace_back(item->d_name);
  }
  for (const std::string& name : left) {
    int fd = openat(dirfd(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    // Still the same file under that name, and a regular one nobody holds.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        fstatat(dirfd(folder), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      unlinkat(dirfd(folder), name.c_str(), 0);
    }
    close(fd);
  }
  closedir(folder);
}

// Writes the temporary's content, gives it its mode and makes it durable.
int FillTemporary(int fd, const void* data, size_t count, mode_t mode, bool setMode) {
  size_t done = 0;
  int err = WriteAll(fd, data, count, done);
  if (err == kDosOk && setMode && fchmod(fd, mode) != 0) err = DosErrorFromErrno(errno);
  if (err == kDosOk && fsync(fd) != 0) err = DosErrorFromErrno(errno);
  return err;
}

// The temporary lives in the target's own folder, opened once, so that the
// rename replaces exactly the entry checked, never one behind a link.
int WriteAtomically(const HostPath& target, const void* data, size_t count) {
  EntryPlace place;
  int err = OpenEntryPlace(target, false, place);
  if (err != kDosOk) return err;
  struct stat old;
  bool hadOld = StatEntry(place, old) == 0;
  std::string temp;
  int fd = -1;
  if (hadOld && (S_ISDIR(old.st_mode) || IsReadOnlyFile(old))) {
    err = kDosAccessDenied;
  } else {
    if (target.inCache) RemoveLeftTemporaries(place);
    err = CreateTemporary(place, temp, fd);
  }
  if (err == kDosOk) {
    // The temporary is 0600; a user's file keeps its mode or gets the usual one.
    mode_t mode = hadOld && S_ISREG(old.st_mode) ? old.st_mode & 07777 : 0666 & ~CurrentUmask();
    err = FillTemporary(fd, data, count, mode, !target.inCache);
    if (err == kDosOk) err = NameTemporary(place, fd, temp);
    if (err == kDosOk && renameat(place.folder, temp.c_str(), place.folder, place.name.c_str()) != 0) {
      err = DosErrorFromErrno(errno);
    }
    if (err != kDosOk && !temp.empty()) unlinkat(place.folder, temp.c_str(), 0);
    // Closed last: the lock shows the temporary is in use until it is gone.
    if (close(fd) != 0 && err == kDosOk) err = DosErrorFromErrno(errno);
  }
  if (err == kDosOk) {
    // Make the rename itself durable; best effort.
    int folderFd = openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
      fsync(folderFd);
      close(folderFd);
    }
  }
  ClosePlace(place);
  return err;
}

int CheckReplaceable(const HostPath& target) {
  if (target.isRoot) return kDosAccessDenied;
  struct stat st;
  if (lstat(target.host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)))
    return kDosAccessDenied;
  // The temporary file is made in the folder and renamed over the file.
  const std::string folder = FolderOf(target.host);
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK | X_OK) != 0)
    return kDosAccessDenied;
  return kDosOk;
}

}  // namespace

int DosWriteFileAtomic(std::string_view path, const void* data, size_t count) {
  HostPath target;
  const int err = ResolveForWriting(path, target);
  return err != kDosOk ? err : WriteAtomically(target, data, count);
}

int DosCheckReplaceable(std::string_view path) {
  HostPath target;
  const int err = ResolvePath(path, target);
  return err != kDosOk ? err : CheckReplaceable(target);
}

// ---- A drive's own files in the per-user cache --------------------------------

bool DosCacheFileExists(std::string_view host) {
  HostPath target;
  struct stat st;
  return ResolveCacheFile(host, target) == kDosOk && stat(target.host.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

int DosOpenCacheFile(std::string_view host, DosHandle& handle) {
  HostPath target;
  const int err = ResolveCacheFile(host, target);
  return err != kDosOk ? err : OpenForReading(target, handle);
}

int DosWriteCacheFile(std::string_view host, const void* data, size_t count) {
  HostPath target;
  int err = ResolveCacheFile(host, target);
  if (err == kDosOk) err = EnsureStructureFolder();
  return err != kDosOk ? err : WriteAtomically(target, data, count);
}

int DosCheckCacheReplaceable(std::string_view host) {
  HostPath target;
  const int err = ResolveCacheFile(host, target);
  return err != kDosOk ? err : CheckReplaceable(target);
}
