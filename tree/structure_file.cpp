// The structure file: one child list per node in outline order, each child
// as a length byte, its name and its attribute byte, each list ended by 0.
#include "tree/structure_file.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "core/globals.h"
#include "screen/dialogs.h"
#include "screen/reporter.h"
#include "screen/screen.h"
#include "tree/dir_times.h"
#include "tree/dir_tree.h"
#include "tree/name_index.h"
#include "tree/node_memory.h"


namespace {

constexpr uint64_t kFirstReadLimit = 64u << 20;  // trusted from the file size
constexpr size_t kReadStep = 64 * 1024;

// The data lies in the name arena, so the names of a tree built from it
// stay where they were read.
struct TreeFileReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;       // of the next record
  std::vector<uint8_t> given;
  bool dataGiven = false;    // the next open uses given as it stands
};

TreeFileReader reader;

// The node after node in pre-order, by the tree links alone.
const DirNode* NextInPreOrder(const DirNode* node) {
  if (node->firstChild) return node->firstChild;
  while (node && !node->nextSibling) node = node->parent;
  return node ? node->nextSibling : nullptr;
}

// A name no directory can have (IsDirectoryName's rule): the record is
// damage.
bool IsDamagedName(const char* name, size_t length) {
  if (length <= 2 && name[0] == '.' && (length == 1 || name[1] == '.')) return true;
  for (size_t i = 0; i < length; ++i)
    if (name[i] == '\\' || name[i] == '/' || name[i] == '\0') return true;
  return false;
}

// Whether any of the 8 bytes in word is zero.
constexpr bool HasZeroByte(uint64_t word) {
  return ((word - 0x0101010101010101u) & ~word & 0x8080808080808080u) != 0;
}

// Whether word holds a byte that IsDamagedName refuses: 0, '\\' or '/'.
constexpr bool HasBadByte(uint64_t word) {
  return HasZeroByte(word) || HasZeroByte(word ^ 0x5C5C5C5C5C5C5C5Cu) ||
         HasZeroByte(word ^ 0x2F2F2F2F2F2F2F2Fu);
}

// kPlainFrom[n]: the bytes from n on (of 8) set to FFh, which is none of them.
constexpr uint64_t kPlainFrom[9] = {
    ~uint64_t{0},       ~uint64_t{0} << 8,  ~uint64_t{0} << 16, ~uint64_t{0} << 24,
    ~uint64_t{0} << 32, ~uint64_t{0} << 40, ~uint64_t{0} << 48, ~uint64_t{0} << 56, 0};
constexpr size_t kWordChecked = 32;

// Word i of a name of length bytes, with the bytes after the name masked.
inline uint64_t NameWord(const char* name, size_t length, size_t i) {
  uint64_t word;
  std::memcpy(&word, name + 8 * i, 8);
  size_t left = length > 8 * i ? length - 8 * i : 0;
  return word | kPlainFrom[left < 8 ? left : 8];
}

// IsDamagedName for a name in the read data.  This runs for every directory
// of every start, so a name of up to 32 bytes is checked as four words
// without a loop (the data goes on past it, and the bytes after the name
// are masked).
[[gnu::always_inline]] inline bool IsDamagedRecordName(const char* name, size_t length,
                                                        const char* dataEnd) {
  if (std::endian::native != std::endian::little || length > kWordChecked ||
      dataEnd - name < static_cast<ptrdiff_t>(kWordChecked))
    return IsDamagedName(name, length);
  if (length <= 2 && name[0] == '.' && (length == 1 || name[1] == '.')) return true;
  return HasBadByte(NameWord(name, length, 0)) || HasBadByte(NameWord(name, length, 1)) ||
         HasBadByte(NameWord(name, length, 2)) || HasBadByte(NameWord(name, length, 3));
}

// The reader stops for good: every later record is the end of its list.
int EndOfData() {
  reader.position = reader.size;
  return kDosNoMoreFiles;
}

void ForgetData() {
  reader.data = nullptr;
  reader.size = 0;
  reader.position = 0;
}

// What a file read so far holds: its records are walked past the first
// read only, to find where the reader will stop (a damaged record, a list
// more than the tree has nodes), so that nothing after it is read.
struct ReadCheck {
  size_t position = 0;  // of the next record not walked
  size_t records = 0;
  size_t lists = 0;
};

// Walks the whole records of data[check.position, total): true when the
// reader stops within them, usable then being the length it uses.
bool ReaderStopsWithin(const uint8_t* data, size_t total, ReadCheck& check, size_t& usable) {
  const char* end = reinterpret_cast<const char*>(data + total);
  while (check.position < total) {
    const size_t length = data[check.position];
    usable = check.position;
    if (length == 0) {
      usable = ++check.position;
      if (++check.lists == check.records + 1) return true;  // every node has its list
      continue;
    }
    if (total - check.position < length + 2) return false;  // its end not read yet
    const char* name = reinterpret_cast<const char*>(data + check.position + 1);
    if (IsDamagedRecordName(name, length, end)) return true;
    ++check.records;
    check.position += length + 2;
  }
  return false;
}

// The whole file into the arena; false (and no data) when it cannot be
// opened or read: such a file reads as empty, never as a part.  A file the
// arena could never hold is damage, refused before anything is read; one
// that grows past the first read is read only as far as the reader will
// use it, so a huge damaged file never takes its size in memory.
bool ReadWholeFile() {
  ForgetData();
  DosHandle handle;
  if (DosOpenCacheFile(StructureFilePath(), handle) != kDosOk) return false;
  FileStamp stamp;
  tree.structureFileTime =
      DosGetFileStamp(handle, stamp) == kDosOk ? stamp.mtimeSeconds * 1000000000 + stamp.mtimeNanoseconds : 0;
  uint64_t size = DosFileSize(handle);
  if (size > NameBytesLeft()) {
    DosClose(handle);
    return false;
  }
  size_t taken = static_cast<size_t>(size < kFirstReadLimit ? size : kFirstReadLimit);
  auto* start = reinterpret_cast<uint8_t*>(TakeNameBytes(taken));
  bool read = start != nullptr;
  size_t total = 0;
  // Read to the end, whatever length the file had when asked; the bytes
  // taken later follow the first ones, as nothing else takes any meanwhile.
  ReadCheck check;
  while (read) {
    if (total == taken) {
      size_t usable = 0;
      if (total >= kFirstReadLimit && ReaderStopsWithin(start, total, check, usable)) {
        total = usable;
        break;
      }
      if (!TakeNameBytes(kReadStep)) {
        read = false;
        break;
      }
      taken += kReadStep;
    }
    size_t done = 0;
    if (DosRead(handle, start + total, taken - total, done) != kDosOk) {
      read = false;
      break;
    }
    if (done == 0) break;
    total += done;
  }
  DosClose(handle);
  if (start) GiveBackNameBytes(taken - (read ? total : 0));
  if (read) {
    reader.data = start;
    reader.size = total;
  }
  return read;
}

// Data given by a test or a tool goes into the arena like a file's.
bool TakeGivenData() {
  ForgetData();
  tree.structureFileTime = 0;  // no file: no times file belongs to it
  std::vector<uint8_t> given = std::move(reader.given);
  reader.given.clear();
  auto* start = reinterpret_cast<uint8_t*>(TakeNameBytes(given.size()));
  if (!start) return false;
  if (!given.empty()) std::memcpy(start, given.data(), given.size());
  reader.data = start;
  reader.size = given.size();
  return true;
}

}  // namespace

// A '/' would make the node's DOS path name another directory ("X/.." is
// X's parent), which a deletion must never reach.
bool IsDirectoryName(std::string_view name) {
  size_t length = name.size();
  if (length == 0 || length > kMaxNameBytes) return false;
  if (length <= 2 && name[0] == '.' && (length == 1 || name[1] == '.')) return false;
  return name.find_first_of(std::string_view("\\/\0", 3)) == std::string_view::npos;
}

std::string TreeCacheFilePath(CacheFileKind kind) {
  std::string host;
  if (session.treeDrive.empty() || DosCacheFilePath(session.treeDrive[0], kind, host) != kDosOk) host.clear();
  return host;
}

std::string StructureFilePath() { return TreeCacheFilePath(CacheFileKind::kStructure); }

bool TreeFileExists() { return DosCacheFileExists(StructureFilePath()); }

// Only children that the reader takes back as they stand are written: one
// it skipped or took as damage would leave its child list to the next node
// and shift the whole rest of the tree.  Such a node (a name no directory
// can have, no directory bit, a path beyond the host's limit) is left out
// with its subtree.
std::vector<uint8_t> SerializeTree(std::vector<int64_t>* times) {
  size_t size = 0;
  for (const DirNode* node = tree.treeRoot; node; node = NextInPreOrder(node))
    size += node == tree.treeRoot ? 1 : node->nameLength + 3u;
  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  if (times) times->clear();
  // DOS path lengths of the nodes from the root down to the one being
  // written: "C:" for the root, so that a child's is its parent's + 1 + its
  // name.
  std::vector<size_t> pathLength{session.treeDrive.size()};
  auto writable = [](const DirNode* child, size_t parentLength) {
    std::string_view name = NodeName(child);
    return IsDirectoryName(name) && (child->attr & kAttrDirectory) != 0 &&
           parentLength + 1 + name.size() <= kMaxPathBytes;
  };
  // The first writable one among node and its next siblings.
  auto firstWritable = [&](const DirNode* from, size_t parentLength) {
    while (from && !writable(from, parentLength)) from = from->nextSibling;
    return from;
  };
  const DirNode* node = tree.treeRoot;
  size_t depth = 0;
  while (node) {
    if (times) times->push_back(node->listedTime);
    for (const DirNode* child = node->firstChild; child; child = child->nextSibling) {
      if (!writable(child, pathLength[depth])) continue;
      std::string_view name = NodeName(child);
      bytes.push_back(child->nameLength);
      bytes.insert(bytes.end(), name.begin(), name.end());
      bytes.push_back(child->attr);
    }
    bytes.push_back(0);
    // On in pre-order, over the nodes left out and their subtrees.
    const DirNode* next = firstWritable(node->firstChild, pathLength[depth]);
    if (next) {
      ++depth;
    } else {
      for (; depth > 0; --depth, node = node->parent) {
        next = firstWritable(node->nextSibling, pathLength[depth - 1]);
        if (next) break;
      }
    }
    if (next) {
      pathLength.resize(depth + 1);
      pathLength[depth] = pathLength[depth - 1] + 1 + next->nameLength;
    }
    node = next;
  }
  return bytes;
}

namespace {

// A save that cannot stick is told, never passed off as done; the program
// goes on, the old file as it was.
void TellSaveProblem(std::string_view message, bool beep) { reporter.problem(message, beep); }

}  // namespace

bool TreeFileReadOnly() {
  const std::string path = StructureFilePath();
  std::vector<std::string>& told = tree.readOnlyFiles;
  if (std::find(told.begin(), told.end(), path) != told.end()) return true;
  const bool noPlace = !DosStructureCacheKnown();
  if (!noPlace && DosCheckCacheReplaceable(path) != kDosAccessDenied) return false;
  told.push_back(path);
  TellSaveProblem(noPlace ? kNoCacheMessage : "Structure file is read-only", false);
  return true;
}

bool SaveTree() {
  tree.treeSaved = true;
  if (TreeFileReadOnly()) return false;
  Window* status = nullptr;
  OpenStatus(status, "Saving structure");
  std::vector<int64_t> times;
  std::vector<uint8_t> bytes = SerializeTree(&times);
  // The atomic write leaves the old file as it was when it fails.
  const int result = DosWriteCacheFile(StructureFilePath(), bytes.data(), bytes.size());
  if (result == kDosOk) {
    WriteTimesFile(times, bytes.size());
    WriteNameIndex(bytes);
  }
  CloseStatus(status);
  if (result != kDosOk) TellSaveProblem("Unable to save structure", true);
  return result == kDosOk;
}

// The tree is in the file, but directories were looked at since: their new
// times go beside it, unless the file is no longer the one they belong to.
void SaveChangedTimes() {
  if (!session.saveEnabled || !tree.treeSaved || !tree.timesChanged || tree.nodeCount == 1 ||
      tree.builtNodeCount == 1 || tree.structureFileTime == 0 || TreeFileReadOnly())
    return;
  if (StructureFileTime() != tree.structureFileTime) return;
  std::vector<int64_t> times;
  const size_t bytes = SerializeTree(&times).size();
  WriteTimesFile(times, bytes);
}

void SaveTreeOnExit() {
  SaveChangedTimes();
  if (!session.saveEnabled || tree.treeSaved || tree.nodeCount == 1 || tree.builtNodeCount == 1) return;
  // Without a place for the file the question would be idle: it is told.
  if (TreeFileExists() || !DosStructureCacheKnown()) {
    SaveTree();
  } else if (AskYesNo("Saving structure") == 'Y') {
    SaveTree();
  }
  tree.treeSaved = true;
}

bool OpenTreeFile() {
  reader.position = 0;
  if (reader.dataGiven) {
    reader.dataGiven = false;
    return TakeGivenData();
  }
  return ReadWholeFile();
}

void CloseTreeFile() {
  // The bytes stay in the arena: they hold the names of the tree.
  ForgetData();
  reader.given.clear();
  reader.given.shrink_to_fit();
  reader.dataGiven = false;
}

void UseTreeFileData(std::vector<uint8_t> data) {
  reader.given = std::move(data);
  reader.position = 0;
  reader.dataGiven = true;
}

size_t TreeFileDataBytes() { return reader.size; }

int NextFileRecord(FileRecord& record) {
  if (reader.position >= reader.size) return kDosNoMoreFiles;
  const uint8_t* at = reader.data + reader.position;
  size_t length = at[0];
  if (length == 0) {
    ++reader.position;
    return kDosNoMoreFiles;
  }
  // A record running past the data ends the whole read: what follows it
  // cannot be placed.
  if (reader.size - reader.position < length + 2) return EndOfData();
  const char* name = reinterpret_cast<const char*>(at + 1);
  if (IsDamagedRecordName(name, length, reinterpret_cast<const char*>(reader.data + reader.size)))
    return EndOfData();
  record.name = name;
  record.length = static_cast<uint8_t>(length);
  record.attr = at[1 + length];
  reader.position += length + 2;
  return kDosOk;
}

// As NextFileRecord, over a whole list at once with the position at hand:
// the start from the structure file spends most of its time here.
void NextFileList(std::vector<FileRecord>& list) {
  list.clear();
  const uint8_t* data = reader.data;
  const size_t size = reader.size;
  const char* dataEnd = reinterpret_cast<const char*>(data + size);
  size_t position = reader.position;
  while (position < size) {
    const size_t length = data[position];
    if (length == 0) {
      ++position;
      break;
    }
    const char* name = reinterpret_cast<const char*>(data + position + 1);
    if (size - position < length + 2 || IsDamagedRecordName(name, length, dataEnd)) {
      position = size;  // damage ends the whole read, as in NextFileRecord
      break;
    }
    list.push_back({name, static_cast<uint8_t>(length), data[position + 1 + length]});
    position += length + 2;
  }
  reader.position = position;
}

int NextFileRecord(FoundEntry& entry) {
  FileRecord record;
  int rc = NextFileRecord(record);
  if (rc != kDosOk) return rc;
  entry.name.assign(record.name, record.length);
  entry.attr = record.attr;
  entry.time = 0;
  entry.size = 0;
  return kDosOk;
}
