// The DOS services the program is written against, provided over POSIX.
//
// The program sees DOS paths ("H:\src\zav"): a drive letter, a colon, a
// backslash and components separated by backslashes.  Each drive letter maps
// to a host directory (its root); names are the host's own (long, case kept).
// Every call returns a DOS error code (0 = success) and never throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// DOS error codes used by the program.
enum DosError : int {
  kDosOk = 0,
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotEnoughMemory = 8,
  kDosInvalidDrive = 15,
  kDosCurrentDirectory = 16,  // cannot remove the current directory
  kDosNotSameDevice = 17,
  kDosNoMoreFiles = 18,
  kDosDiskFull = 39,          // reported as a short write by DOS; kept distinct here
  kDosFileExists = 80,
  // A critical error fails the call at once with 150 plus its code.
  kDosWriteProtect = 150,     // 150 + 0: write-protected
  kDosDriveNotReady = 152,    // 150 + 2: drive not ready
  kDosGeneralFailure = 162,   // 150 + 0Ch: general failure
};

// DOS attribute bits.
enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  // A bit DOS leaves unused: the directory lies on another file system than
  // its drive's root.  It is listed, but never scanned into or deleted from.
  kAttrOtherVolume = 0x40,
};

// Host limits that replace DOS's 8.3 names and 79-character paths.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxPathBytes = 4095;

// ---- Drives --------------------------------------------------------------

// Reads the drive map from ZAV_DRIVES (or the defaults) and the current drive
// and directory from the process's working directory.  Called once at start;
// tests call it again with their own map.  Bad map entries are ignored.
void DosInit();
// Replaces the drive map ("C=/;H=~;D=/mnt/data") and re-derives the current
// drive from the working directory.  Used by DosInit and by tests.
void DosSetDriveMap(std::string_view map);

struct DriveMapping {
  char letter;            // 'A'..'Z'
  std::string hostRoot;   // absolute host directory, no trailing '/' except "/"
};
const std::vector<DriveMapping>& DosDrives();

// Current drive as a letter ('C'); DosSelectDrive returns the number of
// logical drive letters (26), as DOS function 0Eh does, and leaves the current
// drive unchanged when the letter is not mapped (the caller reads it back).
char DosCurrentDrive();
int DosSelectDrive(char letter);
bool DosDriveExists(char letter);
// The drive whose root holds letter's root within it (C: for H: mapped to
// /home/ana when C: is /): the drive with the longest such root, else 0.
char DosEnclosingDrive(char letter);

// ---- Current directory ---------------------------------------------------

// drive: 0 = current drive, 1 = A, 2 = B, ...  path receives "C:\DIR\SUB".
int DosGetCurrentDir(int drive, std::string& path);
// Selects path's drive (if it names one) and reads it back (15 when that
// fails), then makes path the current directory of that drive.  A bare
// drive ("D:") changes only the drive.  The process's working directory
// follows the current drive's current directory.
int DosChangeDir(std::string_view path);

// ---- Path translation ----------------------------------------------------

// Turns a DOS path (absolute "C:\X", drive-relative "\X", or relative "X",
// "..", "C:X") into an absolute DOS path "C:\X\Y" with "." and ".." resolved.
int DosFullPath(std::string_view path, std::string& full);
// DOS path → host path.
int DosToHostPath(std::string_view path, std::string& host);
// Host absolute path → DOS path on the drive whose root is its longest prefix.
int HostToDosPath(std::string_view host, std::string& dosPath);
// A directory named by a host path as a user types it ("/usr/local",
// "../src", relative to the working directory) → the DOS path of the
// directory it is, links resolved.  3 when it is no directory, 15 when it
// lies on no drive.
int DosDirFromHostPath(std::string_view host, std::string& dosPath);

// The host's own name of a name as the program shows it: a backslash
// inside a host name shows as "⧵" (U+29F5), which this maps back.  For
// handing a file's name to another program.
std::string HostNameOf(std::string_view dosName);

// ---- Directory search ----------------------------------------------------

struct FoundEntry {
  std::string name;
  uint8_t attr = 0;
  uint32_t time = 0;   // DOS packed date (high 16 bits) and time (low 16 bits)
  uint64_t size = 0;
  int64_t mtime = 0;   // the host's modification time, seconds since 1970
  int64_t mtimeNs = 0; // the same in nanoseconds
  // A subdirectory known from the listing's type alone, with no look at it:
  // its read-only and other-volume bits are not known, nor its time.
  bool typeOnly = false;
};

// The record of a directory search: the entry found last, and the state.
struct SearchRec {
  std::string name;
  uint8_t attr = 0;
  uint32_t time = 0;
  uint64_t size = 0;
  int64_t mtime = 0;
  std::vector<FoundEntry> found;  // every matching entry, in delivery order
  size_t next = 0;                // index of the entry DosFindNext delivers
};

// pattern: a directory followed by a DOS wildcard ("C:\UTIL\*.*", "\*.*",
// "\README.TXT").  Entries come in one stable order: names compared in
// upper case, ties in byte order.  "." and ".." come first, as on DOS.
// The mask follows DOS: plain files always, hidden/system/directory entries
// only when their bit is in the mask.  Names holding a backslash are left out.
int DosFindFirst(std::string_view pattern, uint8_t attrMask, SearchRec& rec);
int DosFindNext(SearchRec& rec);
void DosFindClose(SearchRec& rec);

// A listing run: a traversal that lists many directories in outline order
// (a file search, a subtree's size).  Between its start and end, each thread
// keeps the folders it opened from the drive's root for its last listing and
// reuses those the next path shares: opening each directory from the root
// again is most of a traversal's cost.  Only listings (DosFindFirst,
// DosListForSearch, DosListFileBlocks, DosDirTime) use kept folders; every change walks fresh.
// A kept folder is not checked again during the run, so the run sees the
// folders above a listed directory as they were when first opened; the
// listed directory itself is always opened anew, following no link, and
// kept as the folder its own subdirectories are opened from, so a run in
// outline order opens about one folder per directory.  The end
// closes the caller's kept folders at once and retires every other thread's
// (they close on their next listing or when the thread ends), so no folder
// stays open between commands.  Runs do not nest: a start inside a run
// starts a new one.
void DosBeginListingRun();
void DosEndListingRun();
// Called, when set, for every folder a listing or a walk down opens, with
// the name it is opened by (a drive root's or a whole host path for the
// first): a test counts the descriptors a traversal takes.
extern void (*dosFolderOpenedHook)(const char* name);

// Which volume a directory lies on: its file system and its mount (a bind
// mount of the same file system is a mount of its own).
struct VolumeId {
  uint64_t device = 0;
  uint64_t mountId = 0;  // 0: not known
};
int DosGetVolume(std::string_view dirPath, VolumeId& volume);

// What one entry that is no directory takes on the disk: the bytes of the
// blocks the file system gives it (a sparse file's holes take none), and
// which file it is, so that a file of several names (hard links) can be
// counted once.
struct FileBlocks {
  uint64_t bytes = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 1;
};
// Every entry of dirPath that is no directory (links, hidden and system
// ones too), in the directory's own order, when dirPath lies on volume;
// none when it lies on another one (a mount point or below one), which a
// sum over a subtree never enters.  Errors as DosFindFirst.
int DosListFileBlocks(std::string_view dirPath, const VolumeId& volume,
                      std::vector<FileBlocks>& files);

// The scan's fast listing: only the subdirectories of dirPath (a DOS path),
// in the same order as a search, with "." and ".." skipped and names holding
// a backslash left out.  attr as a search gives it (directory, read-only,
// hidden, other volume) and mtimeNs; time and size are 0.  A symbolic link
// is never listed.  Errors as DosFindFirst (3 when dirPath is missing).  Several
// threads may list at once (the scan does), as long as no drive or current
// directory changes meanwhile.
int DosListSubdirs(std::string_view dirPath, std::vector<FoundEntry>& dirs);

// One reading of dirPath for a file search that also keeps a tree true:
// the files matching pattern, as DosFindFirst gives them with mask but
// without "." and ".."; with subdirsToo, the subdirectories by name, from
// the listing's types without a look at each (typeOnly: a search lists every
// directory anyway, and each tells its own attributes then), a symbolic link
// being none; and the directory's own modification time and attributes (as
// its parent's listing would give them), from its open descriptor before its
// entries are read.  Errors as DosFindFirst, but no match is no error.
struct SearchListing {
  std::vector<FoundEntry> files;
  std::vector<FoundEntry> subdirs;
  int64_t dirTimeNs = 0;
  uint8_t dirAttr = 0;
};
enum class SubdirsToo : bool { kNo, kYes };
int DosListForSearch(std::string_view dirPath, std::string_view pattern, uint8_t mask,
                     SubdirsToo subdirsToo, SearchListing& out);

// The modification time of the directory dirPath (a DOS path) in
// nanoseconds since 1970: what changes when an entry is made, removed or
// renamed in it.  3 when it is missing or no directory (a link is none).
int DosDirTime(std::string_view dirPath, int64_t& nanoseconds);

// DOS wildcard match, case-insensitive, long names: "*.*" matches every name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// ---- Directories and files ----------------------------------------------

int DosMakeDir(std::string_view path);
int DosRemoveDir(std::string_view path);
int DosRename(std::string_view oldPath, std::string_view newPath);
// DosRename onto a file that is there (never a directory), which goes in
// the rename itself: a rename that fails (17, another file system) keeps it.
int DosRenameReplacing(std::string_view oldPath, std::string_view newPath);
int DosGetAttr(std::string_view path, uint8_t& attr);
int DosSetAttr(std::string_view path, uint8_t attr);
int DosDelete(std::string_view path);
// Why the first entry that stayed behind a tree's deletion stayed.
enum class KeptReason : uint8_t {
  kNone,
  kAccessDenied,
  kWriteProtected,
  kReadOrWriteError,
  kOtherVolume,       // another file system is never entered
  kCurrentDirectory,  // some drive's current directory
  kNoDosName,         // no DOS name stands for it
  kChanged,           // swapped for another entry meanwhile
  kStopped,           // the caller stopped the deletion
  kHostError,
};
struct TreeDeletion {
  bool complete = true;  // nothing left behind
  bool stopped = false;
  KeptReason firstKept = KeptReason::kNone;
};
// Deletes everything inside dirPath, depth first, and dirPath itself unless
// it is a drive's root, as DosDelete and DosRemoveDir would one by one:
// never through a link (a link goes itself), never into another volume (a
// directory on one stays), never a directory that is some drive's current
// one; read-only files go too, entries with no DOS name stay.  Each
// directory is opened relative to its parent and its entries deleted
// relative to it, so any depth goes, below the path limit or not.  goOn,
// when given, is asked between two entries; false stops the deletion there
// and the rest stays.  A dirPath that is not there counts as done.
TreeDeletion DosDeleteTreeWatched(std::string_view dirPath, const std::function<bool()>& goOn);
// DosDeleteTreeWatched to the end: true when nothing was left behind.
bool DosDeleteTree(std::string_view dirPath);
// Deletes every file of the one directory dirPath whose name matches the
// wildcard pattern, read-only, hidden and system ones included (as DOS's
// delete with attribute 27h does): never a directory, never what a link
// points to (the link itself goes), never through a link on the way to
// dirPath.  dirPath may lie on a volume mounted inside the drive (the
// files are the ones listed there).  failed counts the matching files the
// host refused to delete.  Errors for dirPath as DosFindFirst.
// chosen, when given, must also accept a name (the files the user chose).
int DosDeleteMatching(std::string_view dirPath, std::string_view pattern, int& deleted, int& failed,
                      const std::function<bool(std::string_view)>& chosen = {});
// Whether the two paths name one entry (the same file under two drive
// letters, or a hard link): copying one onto the other would destroy it.
bool DosSameEntry(std::string_view a, std::string_view b);
// Called, when set, between the check of an entry and its change (a mode,
// a deletion, a rename, a copy put in its place), with the folder that
// holds it and its name: a test swaps the entry there as another program
// could.  The change must then act on the entry checked or on none.
extern void (*dosEntryCheckedHook)(int folder, const char* name);

// Symbolic links: a link is a file of its own, copied as a link.
// DosReadLink fails (kDosInvalidFunction) when path is no link.
int DosReadLink(std::string_view path, std::string& target);
// Makes a link named path holding target; 5 when path exists.
int DosMakeLink(std::string_view target, std::string_view path);
// Makes the link under a temporary name and renames it to path, replacing
// what is there (but a directory): a copy of a link.
int DosPlaceLink(std::string_view target, std::string_view path);

using DosHandle = int;
enum DosOpenMode { kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2 };
int DosOpen(std::string_view path, DosOpenMode mode, DosHandle& handle);
int DosCreate(std::string_view path, uint8_t attr, DosHandle& handle);
// Creates the file a copy fills, in path's folder but not under path's
// name: it has none yet where the host allows, else a hidden temporary one
// (that a later copy into the folder clears, should this one be killed).
// Readable and writable meanwhile by its owner alone, and only as far as
// the source's own bits (sourcePermissions) allow: no one else reads what
// is being written.  The copy's final bits are set when it is complete.
// Whatever stands at path now (but a directory) stays until DosPlaceCopy.
int DosCreateCopy(std::string_view path, uint32_t sourcePermissions, DosHandle& handle);
// Makes the complete copy durable and gives it path's name, replacing
// what is there then, and closes handle: only now does an old file go.
int DosPlaceCopy(DosHandle handle);
// Closes a copy that is not to be completed: nothing of it is left.
void DosDropCopy(DosHandle handle);
int DosRead(DosHandle handle, void* buffer, size_t count, size_t& done);
int DosWrite(DosHandle handle, const void* buffer, size_t count, size_t& done);
// Copies up to count bytes from in's position to out's inside the host,
// without passing them through the program; done 0 at the end of in.
// kDosInvalidFunction when the host cannot copy between these two (another
// file system, a kind of file it does not copy): read and write instead.
int DosCopyRange(DosHandle in, DosHandle out, size_t count, size_t& done);
int DosClose(DosHandle handle);
int DosGetFileTime(DosHandle handle, uint32_t& packed);
int DosSetFileTime(DosHandle handle, uint32_t packed);
uint64_t DosFileSize(DosHandle handle);
// Whether the file's position is at or past its end: nothing more to read.
bool DosAtEnd(DosHandle handle);
// Sets the file's size; growing it leaves a hole at its end.
int DosSetFileSize(DosHandle handle, uint64_t size);
// Moves the file's position to offset from its start (DOS function 42h).
int DosSeek(DosHandle handle, uint64_t offset);
// Whether the file has holes: ranges the file system keeps no blocks for,
// which read as zeros.
bool DosHasHoles(DosHandle handle);
// The stretch of data [start, end) at or after offset, past any hole; both
// are the file's size when only a hole is left.  A file system that keeps
// no holes gives the whole rest of the file.
int DosNextData(DosHandle handle, uint64_t offset, uint64_t& start, uint64_t& end);
// Makes what was written to the file durable (DOS's commit).
int DosCommit(DosHandle handle);

// What a copy keeps of its source beside the contents: the modification
// time to the nanosecond, the permission bits (rwx of owner, group and
// others, and the set-user-ID and set-group-ID bits; the sticky bit is not
// copied), the owner and the group.
struct FileStamp {
  int64_t mtimeSeconds = 0;
  int64_t mtimeNanoseconds = 0;
  uint32_t permissions = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
};
int DosGetFileStamp(DosHandle handle, FileStamp& stamp);
// The superuser's copy gets the owner and group; anyone's gets the group
// where the host lets its owner give it.  The set-id bits are kept only
// when the copy has both the owner and the group of its source, since they
// would give another's rights to the program.
int DosSetFileStamp(DosHandle handle, const FileStamp& stamp);
// The same for a symbolic link itself (never what it points to): its own
// time, and for the superuser its owner and group.
int DosGetLinkStamp(std::string_view path, FileStamp& stamp);
int DosSetLinkStamp(std::string_view path, const FileStamp& stamp);

// A host time (seconds since 1970) as the local calendar date and clock.
struct DosDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
DosDateTime DosLocalTime(int64_t seconds);

// Writes data to path atomically: a temporary file in the same folder, then a
// rename over the old file.  On any failure the old file is left as it was.
int DosWriteFileAtomic(std::string_view path, const void* data, size_t count);
// Whether DosWriteFileAtomic may replace path, as far as permissions go:
// 0, or 5 for a read-only file or a folder that cannot be written (a
// missing file or folder is no hindrance: the write makes it).
int DosCheckReplaceable(std::string_view path);

// ---- Disk, country, environment, programs --------------------------------

// The clusters are the file system's blocks.  Free ones are those an
// ordinary user may still fill; the total is those in use and those free,
// so that the blocks the file system keeps for the superuser are in
// neither (as df counts Used and Avail).
struct DiskSpace {
  uint32_t bytesPerSector = 0;
  uint32_t sectorsPerCluster = 0;
  uint64_t freeClusters = 0;
  uint64_t totalClusters = 0;
};
// drive: 0 = current, 1 = A, ...  Fails with kDosInvalidDrive.
int DosDiskFree(int drive, DiskSpace& space);

struct CountryInfo {
  int dateFormat = 0;      // 0 month/day/year, 1 day/month/year, 2 year/month/day
  bool clock24 = true;
  char dateSeparator = '/';
  char timeSeparator = ':';
};
CountryInfo DosCountryInfo();

// The program's environment: value of name, empty if absent.
std::string DosGetEnv(std::string_view name);
// Whether name is in the environment at all (perhaps with an empty value).
bool DosEnvIsSet(std::string_view name);

// Notes the name the program was started by (argv[0]), before the working
// directory changes: a host that cannot tell the program's path finds it so.
void DosNoteProgramName(std::string_view argv0);
// The absolute path of the running program; empty when the host does not
// tell it.
std::string DosProgramPath();
// Standard output goes to a terminal (not a file or a pipe).
bool DosOutputIsTerminal();
// The lines of the terminal standard error, input or output is on; 0
// when none is.
int DosTerminalRows();

// The command interpreter: COMSPEC, else $SHELL, else /bin/sh.
std::string DosInterpreter();
// Runs command through the interpreter with "-c", in the current directory,
// and waits for it.  exitCode receives the command's exit status.  extraEnv
// entries ("NAME=value") replace or add variables for the child only.  2
// when the interpreter cannot be run.  The child owns the terminal's
// signals meanwhile (Ctrl-C goes to it; Ctrl-Z does not stop it).
int DosRunCommand(std::string_view command, int& exitCode,
                  const std::vector<std::string>& extraEnv = {});
// The interpreter alone, interactive, as DosRunCommand otherwise.
int DosRunShell(int& exitCode, const std::vector<std::string>& extraEnv = {});

// What kind of shell an interpreter is, by its file name.
enum InterpreterKind : uint8_t { kInterpreterSh, kInterpreterBash, kInterpreterZsh, kInterpreterOther };
InterpreterKind DosInterpreterKind(std::string_view interpreter);
// The start-up files an interactive shell of that kind reads.
std::vector<std::string> DosShellStartupFiles(InterpreterKind kind);
// Whether one of them may set the prompt (they mention PS1 or PROMPT);
// true for a shell of another kind.
bool DosShellStartupSetsPrompt(InterpreterKind kind);
// Whether path is a regular file its owner may execute.
bool DosOwnerCanExecute(std::string_view path);

// Writes the current drive's current directory, as a host path, to the file
// named by ZAV_CWD_FILE (if set).  Called once as the program ends.  Only a
// regular file (or a new one) takes it: false, with the file and the
// reason in failure, when it cannot be written.
bool DosWriteLastingDirectory(std::string& failure);

// ---- A drive's own files in the per-user cache ------------------------------
// The structure file of a drive, the directory times and the history of
// chosen directories kept beside it live in the per-user cache
// ($XDG_CACHE_HOME/zav/, else ~/.cache/zav/), one of each per drive root,
// so that no drive is written for them.  They are reached by the host path
// DosCacheFilePath gives, through these calls alone: no DOS path leads
// there, and an entry of any name in a drive is the user's own to every
// other service.

// Whether the structure files have a place: XDG_CACHE_HOME, or a home
// folder that exists.  Without one they are never written.
bool DosStructureCacheKnown();
enum class CacheFileKind : uint8_t { kStructure, kTimes, kHistory, kNameIndex };
// The host path of drive's cache file of that kind; 15 for a drive not
// mapped, 3 when the cache has no place.
int DosCacheFilePath(char drive, CacheFileKind kind, std::string& host);
// Each takes a path DosCacheFilePath gave: 5 for any other.
// Whether a regular file is there.
bool DosCacheFileExists(std::string_view host);
// Opens it for reading; 2 when it is not there.
int DosOpenCacheFile(std::string_view host, DosHandle& handle);
// How a cache file is written: durable (synced before and after its rename,
// as DosWriteFileAtomic), or only atomic, for a file whose loss after a
// crash costs nothing and whose syncs would delay the answer (a reader sees
// the old file or the new one; after a crash it may find it empty).
enum class CacheWrite : uint8_t { kDurable, kAtomicOnly };
// Writes it atomically, making the cache folders.
int DosWriteCacheFile(std::string_view host, const void* data, size_t count,
                      CacheWrite how = CacheWrite::kDurable);
// As DosCheckReplaceable.
int DosCheckCacheReplaceable(std::string_view host);
// What tells one written cache file from another: every atomic write makes
// a new file, so its inode and times change even when its length does not.
struct CacheFileIdentity {
  uint64_t bytes = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t mtimeNs = 0;
  bool operator==(const CacheFileIdentity&) const = default;
};
// 2 when it is not there.
int DosCacheFileIdentity(std::string_view host, CacheFileIdentity& identity);
// A cache file mapped for reading: only the pages looked at are read.
struct MappedCacheFile {
  const uint8_t* data = nullptr;
  size_t bytes = 0;
  CacheFileIdentity identity;
};
// 2 when it is not there; an empty file maps to no data.
int DosMapCacheFile(std::string_view host, MappedCacheFile& map);
void DosUnmapCacheFile(MappedCacheFile& map);

// ---- Signals that end the program -------------------------------------------
// SIGHUP, SIGINT, SIGQUIT and SIGTERM while the full screen is up: the handler
// only notes the signal and writes a byte to a pipe (so a wait in poll()
// wakes); the key loop and long copies look at it and end in order, giving
// the terminal back.  Outside the full screen the signals act as usual.
void DosCatchEndSignals();
void DosReleaseEndSignals();
// The signal that asked the program to end, or 0.
int DosEndSignal();
// The read side of the pipe the handler writes to (-1 when there is none).
int DosEndSignalFd();
// Ends the process as the signal itself would (default action, no core
// dump), so the parent sees how it ended.
[[noreturn]] void DosEndBySignal(int signal);
// Tests: forgets a noted signal.
void DosForgetEndSignal();

// Maps an errno value to a DOS error code.
int DosErrorFromErrno(int err, bool forPath = false);
