// The times file: beside the structure file, each directory's recorded
// modification time in the structure file's order, and when the drive was
// scanned.  The structure file keeps its format byte for byte; a missing or
// damaged times file, or one written for another structure file, leaves
// every time unknown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tree/dir_tree.h"

int64_t NowNanoseconds();
// The time to record for a directory of modification time mtime listed at
// (or after) listedAt.  File systems keep times at a clock tick's
// resolution, so a change in the same tick as the listing could leave the
// time as it was: such a time is recorded as not listed, and the directory
// is listed again when it is reached.
inline int64_t RecordableTime(int64_t mtime, int64_t listedAt) {
  constexpr int64_t kClockTick = 20'000'000;  // 20 ms: coarser than any kernel tick
  return mtime >= listedAt - kClockTick ? kTimeNotListed : mtime;
}
// The host path of the times file of treeDrive, beside the structure file
// (empty when the cache has no place).
std::string TimesFilePath();

// ---- Reading, while a tree is built from the structure file ---------------
// Opens the times file of a structure file of structureBytes bytes whose
// modification time is structureTime; false when it is missing, damaged or
// written for another structure file (every time then reads as unknown).
bool OpenTimesFile(uint64_t structureBytes, int64_t structureTime);

struct TimesReader {
  std::vector<int64_t> buffer;
  size_t position = 0;
  int handle = -1;
  uint64_t left = 0;      // values in the file not yet read into the buffer
  uint64_t count = 0;     // values in the file
  uint64_t given = 0;     // values handed out
  int64_t scannedAt = 0;
};
extern TimesReader timesReader;
bool RefillTimes();
// The time of the next directory in outline order (kTimeUnknown after the
// last one, or without a times file).
inline int64_t NextListedTime() {
  if (timesReader.position == timesReader.buffer.size() && !RefillTimes()) return kTimeUnknown;
  ++timesReader.given;
  return timesReader.buffer[timesReader.position++];
}
// Closes the file.  True when it held a time for exactly the nodesBuilt
// directories read; otherwise every node's time becomes unknown.  Sets the
// tree's scannedAt (from the file, else fallback).
bool CloseTimesFile(int32_t nodesBuilt, int64_t fallbackScannedAt);

// The structure file's modification time now (0: none to be had).
int64_t StructureFileTime();

// ---- Writing, after the structure file was written -------------------------
// times: of the directories in the structure file's order; structureBytes:
// the length of the file just written.  A failure leaves the times unknown
// next time, which costs nothing but their use.
void WriteTimesFile(const std::vector<int64_t>& times, size_t structureBytes);

// The one time recorded for directory number position (in the structure
// file's order) in the times file of a structure file of structureBytes
// bytes and time structureTime that holds directories times; false when
// there is none such.  scannedAt, when given, gets the time the tree was
// made true.
bool RecordedTimeAt(uint64_t position, uint64_t structureBytes, int64_t structureTime, uint64_t directories,
                    int64_t& time, int64_t* scannedAt = nullptr);
