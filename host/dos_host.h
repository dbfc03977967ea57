// The host side of the DOS layer, shared by its own files only: the drive
// table, path resolution, the structure-file mapping, attributes and times.
#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

// One drive letter's state.  The current directory is kept as a DOS path
// ("C:\SRC"), as DOS keeps it, and translated when the host needs it.
struct DriveState {
  bool mapped = false;
  std::string hostRoot;    // canonical, no trailing '/' except "/"
  std::string currentDir;  // "C:\" or "C:\DIR\SUB"
  VolumeId rootVolume;     // directories on another volume are marked
};

// Reads ZAV_DRIVES the first time any service needs the drives, so that a
// caller that forgot DosInit still sees a working map.
void EnsureDrives();
// nullptr when the letter (either case) is not mapped.
DriveState* FindDriveState(char letter);

// A DOS path resolved for the host, or a cache file by its host path.
struct HostPath {
  char drive = 0;
  std::string dosPath;      // full DOS path (empty for a cache file)
  std::string host;         // host path
  bool isRoot = false;
  bool inCache = false;     // a file of the per-user cache (below)
};
// DOS path → full DOS path and host path.  A name is the host entry of
// that name wherever it lies: no DOS path leads into the cache.
int ResolvePath(std::string_view path, HostPath& out);
// A host path that DosCacheFilePath gave → its HostPath (inCache set); 5
// for a path outside the cache folder.
int ResolveCacheFile(std::string_view host, HostPath& out);
// The cache file of the drive rooted at hostRoot: $XDG_CACHE_HOME/zav/
// (else ~/.cache/zav/), the escaped root and the suffix of its kind.
int StructureCachePath(const std::string& hostRoot, std::string& cacheFile,
                       std::string_view suffix = ".tree");
// Makes the folder that holds the structure files (0700), with its parents.
int EnsureStructureFolder();


// An entry's stat record with its volume.  mountRoot: the entry is the root
// of a mount (a mount point).
struct EntryStat {
  struct stat st;
  VolumeId volume;
  bool mountRoot = false;
};
// OsStatEntry (os.h) of a host path.
bool StatPath(const std::string& path, bool follow, EntryStat& out);
// Whether a and b are one volume (the device alone decides where a mount
// is not known).
bool SameVolume(const VolumeId& a, const VolumeId& b);
// Whether entry lies on another volume than the drive's root: another
// device, another mount, or a mount point.
bool OnOtherVolume(const EntryStat& entry, const VolumeId& root);

// DOS attribute of an entry from its own (not followed) record and name; a
// directory on another volume than root gets kAttrOtherVolume.
uint8_t AttrFromStat(const EntryStat& entry, std::string_view name, const VolumeId& root);
// DOS packed date (high word) and time (low word) of a host time; before
// 1980 gives 1980-01-01 00:00.
uint32_t PackDosTime(time_t when);
inline int64_t NanosecondsOf(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
}
time_t UnpackDosTime(uint32_t packed);

// A backslash inside a host name (legal there) cannot stand in a DOS path,
// where it separates components: the program sees it as "⧵" (U+29F5,
// reverse solidus operator), and every DOS path maps that back.  A host
// name that holds a real "⧵" has no DOS name (the mapping would not be
// one-to-one): it is left out of every listing and no DOS path reaches it.
constexpr std::string_view kHostBackslashStandIn = "\xE2\xA7\xB5";
// The DOS name of a host name; false when it has none (a real "⧵", or a
// DOS form longer than kMaxNameBytes).
bool DosNameOf(std::string_view hostName, std::string& dosName);
// Whether a DOS path can reach the entry name of the folder where: it has
// a DOS name (given in dosName), and both its DOS and its host path keep
// within the host's limit.  An entry that fails is left out, subtree and
// all: it could be shown but never entered, changed or deleted.
bool Reachable(const HostPath& where, std::string_view name, std::string& dosName);

// Opens the directory of where for reading by walking down from its drive's
// root, following no symbolic link on the way or at its end: a link is a
// file here, so a listing through one, swapped in after the scan, would
// show what lies outside the tree (3 then).
// During a listing run the descriptor stays kept for the listings below it:
// it goes back through CloseListedDirectory, never close.
int OpenDirectoryNoLinks(const HostPath& where, int& fd);
void CloseListedDirectory(int fd);
// Retires every thread's folders kept for a listing run (the drive map
// changed: a kept root may no longer be its drive's).
void ForgetKeptFolders();
// The error for ENOENT on host: 2 when its directory exists, else 3.
int MissingEntryError(const std::string& host);

// Folds one code point to upper case (ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic); others unchanged.
uint32_t FoldChar(uint32_t ch);
// The name in upper case as UTF-8: the sort key of directory listings.
// UTF-8 keeps code point order, so comparing keys bytewise compares letters.
std::string FoldName(std::string_view name);
// Sorts entries by upper-case name, ties in byte order.
void SortEntries(std::vector<FoundEntry>& entries);

// The disk information of a file system as statvfs reports it.
DiskSpace SpaceFromStatvfs(const struct statvfs& fs);

// Country information from strftime formats (the locale's D_FMT and T_FMT):
// the order of the date's fields, the clock, the separators they use.
CountryInfo CountryFromFormats(const char* dateFormat, const char* timeFormat);
