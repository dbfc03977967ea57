#include "tree/jump_history.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "host/dos.h"

namespace {

// The first line of the file; each entry then is "WEIGHT WHEN PATH" ended by
// a NUL, as a path may hold any other byte.
constexpr std::string_view kHistoryMagic = "zav history 1\n";
constexpr uint64_t kMaxHistoryBytes = 256 * 1024;  // far beyond kMaxHistoryEntries

std::string HistoryFilePath(char drive) {
  std::string host;
  if (DosCacheFilePath(drive, CacheFileKind::kHistory, host) != kDosOk) host.clear();
  return host;
}

// The text up to sep, taken off the front of rest; false when there is none.
bool TakeField(std::string_view& rest, char sep, std::string_view& field) {
  const size_t end = rest.find(sep);
  if (end == std::string_view::npos) return false;
  field = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseEntry(std::string_view& rest, HistoryEntry& entry) {
  std::string_view weight, when, path;
  if (!TakeField(rest, ' ', weight) || !TakeField(rest, ' ', when) || !TakeField(rest, '\0', path))
    return false;
  entry.path = path;
  return ReadNumber(weight, entry.weight) && ReadNumber(when, entry.when) &&
         std::isfinite(entry.weight) && entry.weight > 0;
}

bool ReadWhole(const std::string& host, std::string& bytes) {
  DosHandle handle;
  if (host.empty() || DosOpenCacheFile(host, handle) != kDosOk) return false;
  const uint64_t size = DosFileSize(handle);
  bool ok = size <= kMaxHistoryBytes;
  if (ok) bytes.resize(size);
  size_t total = 0;
  while (ok && total < bytes.size()) {
    size_t done = 0;
    ok = DosRead(handle, bytes.data() + total, bytes.size() - total, done) == kDosOk && done > 0;
    total += done;
  }
  DosClose(handle);
  return ok;
}

// Every faded entry goes, and past the limit the lightest; the first, the
// choice just made, always stays.
void KeepHeaviest(JumpHistory& history, int64_t now) {
  std::erase_if(history, [&](const HistoryEntry& e) { return WeightAt(e, now) < kFadedWeight; });
  if (history.size() <= kMaxHistoryEntries) return;
  std::stable_sort(history.begin() + 1, history.end(), [&](const HistoryEntry& a, const HistoryEntry& b) {
    return WeightAt(a, now) > WeightAt(b, now);
  });
  history.resize(kMaxHistoryEntries);
}

}  // namespace

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

double WeightAt(const HistoryEntry& entry, int64_t now) {
  const double age = static_cast<double>(std::max<int64_t>(0, now - entry.when));
  return entry.weight * std::exp2(-age / static_cast<double>(kHistoryHalfLife));
}

void RecordChoice(JumpHistory& history, std::string_view path, int64_t now) {
  auto it = std::find_if(history.begin(), history.end(), [&](const HistoryEntry& e) { return e.path == path; });
  if (it == history.end()) it = history.insert(history.end(), HistoryEntry{std::string(path), 0, now});
  it->weight = WeightAt(*it, now) + 1;
  it->when = now;
  std::rotate(history.begin(), it, it + 1);  // the latest first
  KeepHeaviest(history, now);
}

std::string HistoryBytes(const JumpHistory& history) {
  std::string bytes(kHistoryMagic);
  char number[64];
  for (const HistoryEntry& entry : history) {
    snprintf(number, sizeof number, "%.17g %lld ", entry.weight, static_cast<long long>(entry.when));
    bytes += number;
    bytes += entry.path;
    bytes += '\0';
  }
  return bytes;
}

bool ParseHistory(std::string_view bytes, JumpHistory& history) {
  history.clear();
  if (!bytes.starts_with(kHistoryMagic)) return false;
  bytes.remove_prefix(kHistoryMagic.size());
  while (!bytes.empty()) {
    HistoryEntry entry;
    if (!ParseEntry(bytes, entry)) {
      history.clear();
      return false;
    }
    history.push_back(std::move(entry));
  }
  return true;
}

JumpHistory ReadHistory(char drive) {
  JumpHistory history;
  std::string bytes;
  if (ReadWhole(HistoryFilePath(drive), bytes)) ParseHistory(bytes, history);
  return history;
}

void WriteHistory(char drive, const JumpHistory& history) {
  const std::string host = HistoryFilePath(drive);
  if (host.empty()) return;
  const std::string bytes = HistoryBytes(history);
  // A history that cannot be written costs its ranking, nothing more; so
  // does one a crash left empty, which reads as none.  Syncing it would
  // hold the shell's move for a millisecond or more at every jump.
  DosWriteCacheFile(host, bytes.data(), bytes.size(), CacheWrite::kAtomicOnly);
}

void RememberChosenDir(std::string_view dosPath) {
  if (dosPath.size() < 3 || dosPath[1] != ':') return;
  JumpHistory history = ReadHistory(dosPath[0]);
  RecordChoice(history, dosPath.substr(3), NowSeconds());
  WriteHistory(dosPath[0], history);
}

HistoryWeights WeightsAt(const JumpHistory& history, int64_t now) {
  HistoryWeights weights;
  for (const HistoryEntry& entry : history) {
    weights.byPath[entry.path] = WeightAt(entry, now);
    const size_t slash = entry.path.rfind('\\');
    weights.names.insert(slash == std::string::npos ? entry.path : entry.path.substr(slash + 1));
  }
  return weights;
}
