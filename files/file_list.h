// The file list: the table of one directory's files read through the select
// filter, sorted by the sort keys, tagged, and formatted one file a line;
// the track mode's preview list; the one-line input box of the file window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/windows.h"

// One listed file (directories are never listed).
struct FileEntry {
  uint8_t attr = 0;       // DOS attributes as the host gives them
  int64_t mtime = 0;      // modification time, seconds since 1970
  int32_t date = 0;       // its local date as yyyymmdd (sorting by D)
  int32_t clock = 0;      // its local time as hhmmss (sorting by T)
  uint64_t size = 0;
  std::string name;
  uint32_t baseLength = 0;  // bytes of the name part; the extension follows a dot
  bool hasExtension = false;
  bool tagged = false;
};

// The name part and the extension of a host name: split at the last dot when
// 1 to 3 characters follow it and some precede it; otherwise the whole name
// with no extension (".bashrc", "Makefile", "archive.tar.gz" gives "gz").
void SplitName(std::string_view name, std::string_view& base, std::string_view& extension);
FileEntry MakeFileEntry(std::string name, uint8_t attr, int64_t mtime, uint64_t size);
std::string_view NamePart(const FileEntry& entry);
std::string_view ExtensionPart(const FileEntry& entry);

constexpr std::string_view kDefaultFilter = "*.*";

// What the file window does after one of its commands.
enum class FileNext : uint8_t {
  kStay,       // the key acted inside the list: shown again, also for a single command
  kShowAgain,  // the list is shown again as it is
  kReadAgain,  // the directory is read again (the command may have changed it)
  kLeave,      // the window closes
};
using FileProcedure = FileNext (*)();

// The file layer's changeable state.  The table and the tag totals belong to
// the open file window (or the track mode); the zoom lasts for the run.  The
// select filter is kept where the status row shows it (view.selectFilter).
struct FileState {
  std::vector<FileEntry> table;  // the files; index i (from 1) is table[i - 1]
  uint32_t tagCount = 0;
  uint64_t tagBytes = 0;
  uint64_t tagKBytes = 0;
  uint32_t clusterSize = 4096;   // bytes per allocation unit of the drive
  int fileColumns = 1;           // 1 normal window, 2 zoomed
  bool trackActive = false;      // the track mode narrows the tree view

  // The open window.
  int choice = 1;                // the highlighted file, from 1
  int firstShown = 1;            // the first file the pick list shows
  uint64_t listK = 0;            // the kilobytes of all listed files
  std::string wantName;          // the file to highlight after the next read
  bool single = false;           // the window closes after its first command
  bool searchAgain = false;      // it was left with Ctrl-L: the file search goes on
  FileProcedure pending = nullptr;  // the command whose key ended the list
};
extern FileState files;
// Back to the state of a fresh start, the select filter and the file
// search's last match included.
void ResetFileState();

size_t FileCount();
FileEntry& FileAt(int index);  // from 1

struct FileListTotals {
  size_t count = 0;
  uint64_t totalK = 0;
};
// Reads the files of dir that match the filter into the table, clears the
// tags and sorts by the sort keys.  Subdirectories missing from the tree
// are added to it (on the tree's own volume) and the tree is redrawn.
FileListTotals ReadFileList(std::string_view dir);
// Kilobytes of disk space that size takes, in whole clusters.
uint64_t AllocatedK(uint64_t size);
// Sets clusterSize from the drive of path; never 0.
void ReadClusterSize(std::string_view path);

// Whether a sorts strictly before b under the keys (N, E, D, T, S; other
// characters are skipped).
bool FileLess(const FileEntry& a, const FileEntry& b, std::string_view keys);
// Sorts entries lo..hi (from 1) of the table by the settings' sort keys.
void SortFiles(int lo, int hi);

// The line of entry i of the table for the window in force, and the line of
// an entry for columns 1 or 2 with extra columns for the name field.
std::string FormatFileLine(int index);
std::string FormatFileLine(const FileEntry& entry, int columns, int extra);
// Extra name columns of a terminal wider than 80 columns.
int ExtraNameColumns(int columns);

void ToggleTag(int index);
void ReverseTags(int count);
void ClearTags(int count);

// A one-line input box: label and text on row 7 in a window centred on the
// screen; maxLen characters in a field of fieldWidth (0: maxLen).  True when
// the user escaped (the text is then as it was).
bool InputBox(std::string_view title, std::string_view label, std::string& text, int maxLen,
              int fieldWidth = 0);
void EditSelectFilter();
// Takes a window opened by OpenWindow off the screen and frees it.
void RemoveWindow(Window*& w);

// The track mode's preview: the unsorted files of the cursor's directory in
// the window beside the tree.
void PreviewFiles();
// The left column of the file window (normal) and of the track preview.
int FileWindowLeft();
