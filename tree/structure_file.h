// The structure file: the tree of a drive as child lists of names and
// attribute bytes in outline order, cached so a start needs no scan.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

// Whether a directory can have name (1 to 255 bytes, not "." or "..", no
// backslash, slash or NUL): the file carries only such names.
bool IsDirectoryName(std::string_view name);
// The host path of treeDrive's cache file of that kind, asked of the DOS
// layer (empty when the cache has no place): never a name on the drive.
std::string TreeCacheFilePath(CacheFileKind kind);
// The structure file of treeDrive.
std::string StructureFilePath();
bool TreeFileExists();
// The tree in the file's format; times, when given, receives the recorded
// time of each directory written, in the file's order.
std::vector<uint8_t> SerializeTree(std::vector<int64_t>* times = nullptr);
// Whether the structure file of the tree's drive cannot be replaced (a
// read-only file or folder, or no cache folder at all).  The first time, it
// is reported ("Structure file is read-only", or kNoCacheMessage: a message
// during the browse, else a console line).
inline constexpr std::string_view kNoCacheMessage =
    "Structure not saved: no cache folder (set XDG_CACHE_HOME or HOME)";
bool TreeFileReadOnly();
// Writes the tree; a failure is reported ("Unable to save structure") and
// the old file stays.  The tree counts as saved either way.
// The times of the directories (tree/dir_times.h) are written beside it.
// False when the file was not written (told).
bool SaveTree();
// Also writes the times alone when only they changed.
void SaveTreeOnExit();
// The times alone, when the tree is saved but times were recorded since
// (not with /N, nor for a tree the file does not hold).
void SaveChangedTimes();

// Reading: the whole file is read into the buffer by OpenTreeFile; records
// are then delivered one at a time.
bool OpenTreeFile();
void CloseTreeFile();
// The length of the data read by OpenTreeFile.
size_t TreeFileDataBytes();
// Tests and tools: reads from data instead of the file.
void UseTreeFileData(std::vector<uint8_t> data);
// The next entry of the current child list: 0, or kDosNoMoreFiles at the end
// of the list (and at the end of the data, and after damage).
int NextFileRecord(FoundEntry& entry);
// The same, with the name left where it lies in the buffer, which is in the
// tree's name arena: a tree read from the file keeps its names there.
struct FileRecord {
  const char* name;
  uint8_t length;
  uint8_t attr;
};
int NextFileRecord(FileRecord& record);
// The records of the current child list, read up to its end.
void NextFileList(std::vector<FileRecord>& list);
