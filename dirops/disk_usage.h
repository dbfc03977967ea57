// The disk-space report: capacity, used and free bytes of a drive with a
// bar of the used share, and the text form of byte counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/dos.h"

struct DiskUsage {
  bool known = false;  // false: the drive's information could not be read
  uint64_t capacity = 0;
  uint64_t freeBytes = 0;
  uint64_t used = 0;
  int usedPercent = 0;  // 0..100
};

// From the disk information; capacity and free saturate instead of wrapping.
DiskUsage UsageOf(const DiskSpace& space);
// letter: 'A'..'Z', or ' ' for the current drive.
DiskUsage ReadDiskUsage(char letter);

// n with a comma between groups of three digits, right-aligned in 11
// columns; a longer text takes the columns it needs.
std::string FormatBytes(uint64_t n);
// " (" + the percentage right-aligned in 3 columns + "%)".
std::string FormatPercent(int percent);
// The 51-character bar of percent at (row, col): one character per 2 %.
void DrawUsageBar(int percent, int row, int col, uint8_t attr);

// The report window for letter (' ': the current drive), until a key or
// 40 seconds.
void ShowDiskUsage(char letter);
// The same window over figures already read (shown: the drive's letter).
void ShowUsageWindow(char shown, const DiskUsage& usage);
// The report as lines, for a run without a terminal: the drive, then the
// capacity, used and free bytes, each with its share, in the window's
// figures; the counts are aligned.  Empty when the information is unknown.
std::vector<std::string> DiskUsageLines(char shown, const DiskUsage& usage);
// Those lines for letter on standard output; unknown information is the
// run's error.
void PrintDiskUsage(char letter);
// Ctrl-U: the report for the tree's drive.
void ShowTreeDriveUsage();
