// Folders kept open for a listing run: the listings that run ahead of the
// file search walk down the same folders again and again.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"

namespace {

// Odd while a listing run is on.  Every start, end or drive-map change moves
// it on, so a thread's kept folders from before are never used again.
std::atomic<uint64_t> listingGeneration{0};

// The folders a thread opened for its last listing, from its drive's root
// down to the listed directory itself, each opened as OpenEntryPlace opens
// them.  Consecutive listings of a run share most of their path, and the
// listed directory is the folder its own subdirectories are opened from,
// so a run in outline order opens about one folder per directory.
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

int KeepFolder(KeptFolders& kept, int fd, const std::string& name) {
  try {
    kept.names.push_back(name);
  } catch (...) {
    close(fd);
    throw;
  }
  kept.folders.push_back(fd);
  return kDosOk;
}

// The directory of a listing during a run, opened anew from the kept
// folders the path shares (the others closed; only the new components
// opened, again following no symbolic link) and kept itself as the folder
// of its subdirectories' listings.  fd stays kept: the caller hands it back
// to CloseListedDirectory.
int OpenKeptListing(const HostPath& target, uint64_t generation, int& fd) {
  KeptFolders& kept = keptFolders;
  const int err = KeepDriveRoot(kept, target.drive, generation);
  if (err != kDosOk) return err;
  std::string leaf;
  std::vector<std::string> names = FolderNamesOf(target, leaf);
  const size_t folders = names.size();
  names.push_back(leaf);
  // The directory's own kept descriptor has been read: it is opened again.
  kept.KeepOnly(std::min(SharedFolderCount(kept.names, names), folders) + 1);
  for (size_t i = kept.names.size(); i < folders; ++i) {
    int next = -1;
    const int failed = OpenSubfolder(kept.folders.back(), names[i], next);
    if (failed != kDosOk) return failed;
    KeepFolder(kept, next, names[i]);
  }
  const int failed = OpenListedDirectory(kept.folders.back(), leaf, fd);
  return failed != kDosOk ? failed : KeepFolder(kept, fd, leaf);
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
    FolderOpened(where.host.c_str());
    fd = open(where.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? DosErrorFromErrno(errno, true) : kDosOk;
  }
  const uint64_t generation = listingGeneration.load();
  if (ListingRunOn(generation)) {
    return OpenKeptListing(where, generation, fd);
  }
  keptFolders.KeepOnly(0);
  EntryPlace place;
  const int err = OpenEntryPlace(where, false, place);
  return err != kDosOk ? err : OpenListedDirectory(place.folder, place.name, fd);
}

void CloseListedDirectory(int fd) {
  const KeptFolders& kept = keptFolders;
  if (ListingRunOn(listingGeneration.load()) && !kept.folders.empty() && kept.folders.back() == fd)
    return;
  close(fd);
}
