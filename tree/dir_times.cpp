// The times file: a header that ties it to one structure file (its length
// and modification time), the time of the scan, then one 64-bit time per
// directory in the structure file's order.
#include "tree/dir_times.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/globals.h"
#include "host/dos.h"
#include "tree/structure_file.h"

// One reader serves one build at a time. OpenTimesFile fills it, NextListedTime and RefillTimes
// draw it down, and CloseTimesFile judges what was handed out and empties it, so the calls must
// come in that order.
TimesReader timesReader;

namespace {

constexpr char kMagic[8] = {'Z', 'A', 'V', 'T', 'I', 'M', 'E', 'S'};
constexpr uint32_t kVersion = 1;
constexpr size_t kValuesPerRead = 8192;

// Copied to and from the file as raw bytes, so the order and width of the fields are the file
// format, in the host's own byte order. The assertion below catches padding or a changed field.
struct TimesHeader {
  char magic[8];
  uint32_t version;
  uint32_t reserved;
  uint64_t structureBytes;
  int64_t structureTime;
  int64_t scannedAt;
  uint64_t count;
};
static_assert(sizeof(TimesHeader) == 48);

// DosRead may deliver less than was asked for, hence the loop. A read of nothing before the end
// counts as failure, which also keeps a short file from looping forever.
bool ReadExactly(DosHandle handle, void* into, size_t bytes) {
  size_t total = 0;
  while (total < bytes) {
    size_t done = 0;
    if (DosRead(handle, static_cast<char*>(into) + total, bytes - total, done) != kDosOk || done == 0)
      return false;
    total += done;
  }
  return true;
}

// Leaves count, given and scannedAt as they are. Clearing and then shrinking the buffer gives its
// memory back, not just its contents.
void CloseReader() {
  if (timesReader.handle >= 0) DosClose(timesReader.handle);
  timesReader.handle = -1;
  timesReader.buffer.clear();
  timesReader.buffer.shrink_to_fit();
  timesReader.position = 0;
  timesReader.left = 0;
}

void ForgetTimes() {
  for (DirNode* node = tree.treeRoot; node; node = node->next) node->listedTime = kTimeUnknown;
}

}  // namespace

int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string TimesFilePath() { return TreeCacheFilePath(CacheFileKind::kTimes); }

bool OpenTimesFile(uint64_t structureBytes, int64_t structureTime) {
  CloseReader();
  timesReader = {};
  // Zero is what StructureFileTime returns when it has no time, so it cannot identify a structure
  // file.
  if (structureTime == 0) return false;
  DosHandle handle;
  if (DosOpenCacheFile(TimesFilePath(), handle) != kDosOk) return false;
  TimesHeader header;
  const uint64_t size = DosFileSize(handle);
  // The order matters: the header is read before its fields are compared, and dividing the size
  // bounds count before the multiplication, which then cannot overflow. Three directories need
  // exactly 48 + 3 * 8 = 72 bytes.
  const bool fits = ReadExactly(handle, &header, sizeof header) &&
                    std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 && header.version == kVersion &&
                    header.structureBytes == structureBytes && header.structureTime == structureTime &&
                    header.count <= (size - sizeof header) / sizeof(int64_t) &&
                    size == sizeof header + header.count * sizeof(int64_t);
  if (!fits) {
    DosClose(handle);
    return false;
  }
  timesReader.handle = handle;
  timesReader.count = timesReader.left = header.count;
  timesReader.scannedAt = header.scannedAt;
  return true;
}

// Reads at most 8192 values at a time: 20000 directories come in as 8192, 8192 and 3616. A failed
// read sets left to 0, so no later call tries again, and given stays below count, which
// CloseTimesFile then notices.
bool RefillTimes() {
  if (timesReader.left == 0 || timesReader.handle < 0) return false;
  const size_t values = static_cast<size_t>(std::min<uint64_t>(timesReader.left, kValuesPerRead));
  timesReader.buffer.resize(values);
  timesReader.position = 0;
  if (!ReadExactly(timesReader.handle, timesReader.buffer.data(), values * sizeof(int64_t))) {
    timesReader.buffer.clear();
    timesReader.left = 0;
    return false;
  }
  timesReader.left -= values;
  return true;
}

// Times are matched to nodes by position alone, so one too many or too few puts all of them in
// doubt: the nodes already filled are then reset too. scannedAt is taken before the reader is
// cleared.
bool CloseTimesFile(int32_t nodesBuilt, int64_t fallbackScannedAt) {
  const bool whole = timesReader.count > 0 && timesReader.given == timesReader.count &&
                     timesReader.count == static_cast<uint64_t>(nodesBuilt);
  tree.scannedAt = whole ? timesReader.scannedAt : fallbackScannedAt;
  CloseReader();
  timesReader = {};
  if (!whole) ForgetTimes();
  return whole;
}

int64_t StructureFileTime() {
  DosHandle handle;
  FileStamp stamp;
  if (DosOpenCacheFile(StructureFilePath(), handle) != kDosOk) return 0;
  const bool stamped = DosGetFileStamp(handle, stamp) == kDosOk;
  DosClose(handle);
  return stamped ? stamp.mtimeSeconds * 1000000000 + stamp.mtimeNanoseconds : 0;
}

// Must run after the structure file is written, since its new time is read back from the disk to
// go into the header. timesChanged is cleared only when the write succeeds, so a failure leaves it
// as it was.
void WriteTimesFile(const std::vector<int64_t>& times, size_t structureBytes) {
  tree.structureFileTime = StructureFileTime();
  if (tree.structureFileTime == 0) return;
  TimesHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kVersion;
  header.structureBytes = structureBytes;
  header.structureTime = tree.structureFileTime;
  header.scannedAt = tree.scannedAt;
  header.count = times.size();
  std::vector<char> bytes(sizeof header + times.size() * sizeof(int64_t));
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!times.empty()) std::memcpy(bytes.data() + sizeof header, times.data(), times.size() * sizeof(int64_t));
  if (DosWriteCacheFile(TimesFilePath(), bytes.data(), bytes.size()) == kDosOk) tree.timesChanged = false;
}

// Goes straight to one value without touching timesReader: position 2 lies at byte 48 + 2 * 8 =
// 64. A position out of range is turned down before the file is opened, and scannedAt is set only
// on success.
bool RecordedTimeAt(uint64_t position, uint64_t structureBytes, int64_t structureTime, uint64_t directories,
                    int64_t& time, int64_t* scannedAt) {
  DosHandle handle;
  if (position >= directories || DosOpenCacheFile(TimesFilePath(), handle) != kDosOk) return false;
  TimesHeader header;
  const bool fits = DosFileSize(handle) == sizeof header + directories * sizeof(int64_t) &&
                    ReadExactly(handle, &header, sizeof header) &&
                    std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 && header.version == kVersion &&
                    header.structureBytes == structureBytes && header.structureTime == structureTime &&
                    header.count == directories;
  const bool read = fits && DosSeek(handle, sizeof header + position * sizeof(int64_t)) == kDosOk &&
                    ReadExactly(handle, &time, sizeof time);
  DosClose(handle);
  if (read && scannedAt) *scannedAt = header.scannedAt;
  return read;
}
