// The directories the user chose: a small file beside each drive's structure
// file, written when a jump or Enter changes to a directory, that a ranked
// choice asks how often and how lately each one was chosen.
//
// Each directory keeps one weight and the time it was last chosen.  The
// weight halves every kHistoryHalfLife seconds since then, and a new choice
// adds 1 to what is left: a directory chosen daily stays near the top, one
// chosen often long ago fades below one chosen once this week.  Weights that
// have faded to almost nothing leave the file, and it holds at most
// kMaxHistoryEntries directories, so it stays small.
//
// A history file that cannot be read as one (damaged, cut short, another
// program's) counts as empty and is written afresh at the next choice: it
// never stops a jump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

constexpr int64_t kHistoryHalfLife = 7 * 24 * 60 * 60;  // a week, in seconds
constexpr size_t kMaxHistoryEntries = 500;
constexpr double kFadedWeight = 0.01;  // about seven weeks after one choice

struct HistoryEntry {
  std::string path;    // below the drive's root ("src\zav"); "" the root
  double weight = 0;   // as of when
  int64_t when = 0;    // seconds since the epoch
};
using JumpHistory = std::vector<HistoryEntry>;

// entry's weight at now (a time before its own counts as its own).
double WeightAt(const HistoryEntry& entry, int64_t now);
// The choice of path at now: its faded weight plus one, and first in the
// history; faded entries go, and the lightest past kMaxHistoryEntries.
void RecordChoice(JumpHistory& history, std::string_view path, int64_t now);

// The file's bytes, and back; false (history empty) for bytes that are no
// history.
std::string HistoryBytes(const JumpHistory& history);
bool ParseHistory(std::string_view bytes, JumpHistory& history);

// The history of drive from its file (empty when there is none or it is
// damaged), and written back atomically.
JumpHistory ReadHistory(char drive);
void WriteHistory(char drive, const JumpHistory& history);
// dosPath ("H:\src\zav") was changed to: its drive's history records it.
void RememberChosenDir(std::string_view dosPath);

// The weights at now by path below the root, and the last components they
// end in, so that a caller asks for the path only of a name that has one.
struct HistoryWeights {
  std::unordered_map<std::string, double> byPath;
  std::unordered_set<std::string> names;
};
HistoryWeights WeightsAt(const JumpHistory& history, int64_t now);
int64_t NowSeconds();
