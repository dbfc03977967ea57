// The structure file: one child list per node in outline order, each child
// as a length byte, its name and its attribute byte, each list ended by 0.
#include "tree/structure_file.h"

#include <new>

#include "frame/globals.h"
#include "screen/dialogs.h"
#include "tree/dir_tree.h"

bool treeSaved = false;

namespace {

constexpr uint8_t kFileSearchMask = 0x23;  // read-only, hidden, archive
constexpr uint64_t kFirstReadLimit = 64u << 20;  // trusted from the file size
constexpr size_t kReadStep = 64 * 1024;

struct TreeFileReader {
  std::vector<uint8_t> data;
  size_t position = 0;    // of the next record
  bool dataGiven = false; // the next open uses data as it stands
};

TreeFileReader reader;

// The node after node in pre-order, by the tree links alone.
const DirNode* NextInPreOrder(const DirNode* node) {
  if (node->firstChild) return node->firstChild;
  while (node && !node->nextSibling) node = node->parent;
  return node ? node->nextSibling : nullptr;
}

// A name no directory can have: the record is damage.
bool IsDamagedName(std::string_view name) {
  if (name == "." || name == "..") return true;
  for (char c : name)
    if (c == '\\' || c == '\0') return true;
  return false;
}

// The reader stops for good: every later record is the end of its list.
int EndOfData() {
  reader.position = reader.data.size();
  return kDosNoMoreFiles;
}

// The whole file into the reader's buffer; false (and no data) when it
// cannot be opened or read: such a file reads as empty, never as a part.
bool ReadWholeFile() {
  reader.data.clear();
  DosHandle handle;
  if (DosOpen(StructureFilePath(), kOpenRead, handle) != kDosOk) return false;
  bool read = true;
  try {
    uint64_t size = DosFileSize(handle);
    reader.data.resize(static_cast<size_t>(size < kFirstReadLimit ? size : kFirstReadLimit));
    size_t total = 0;
    // Read to the end, whatever length the file had when asked.
    for (;;) {
      if (total == reader.data.size()) reader.data.resize(total + kReadStep);
      size_t done = 0;
      if (DosRead(handle, reader.data.data() + total, reader.data.size() - total, done) !=
          kDosOk) {
        read = false;
        break;
      }
      if (done == 0) break;
      total += done;
    }
    reader.data.resize(read ? total : 0);
  } catch (const std::bad_alloc&) {
    read = false;
    reader.data.clear();
  }
  DosClose(handle);
  return read;
}

}  // namespace

std::string StructureFilePath() { return treeDrive + "\\ZOZADUR.DAT"; }

bool TreeFileExists() {
  SearchRec rec;
  int rc = DosFindFirst(StructureFilePath(), kFileSearchMask, rec);
  DosFindClose(rec);
  return rc == kDosOk;
}

std::vector<uint8_t> SerializeTree() {
  size_t size = 0;
  for (const DirNode* node = treeRoot; node; node = NextInPreOrder(node))
    size += node == treeRoot ? 1 : node->nameLength + 3u;
  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  for (const DirNode* node = treeRoot; node; node = NextInPreOrder(node)) {
    for (const DirNode* child = node->firstChild; child; child = child->nextSibling) {
      std::string_view name = NodeName(child);
      bytes.push_back(child->nameLength);
      bytes.insert(bytes.end(), name.begin(), name.end());
      bytes.push_back(child->attr);
    }
    bytes.push_back(0);
  }
  return bytes;
}

void SaveTree() {
  Window* status = nullptr;
  OpenStatus(status, "Saving structure");
  std::vector<uint8_t> bytes = SerializeTree();
  // A failed write is not reported; the atomic write leaves the old file as
  // it was, so nothing is lost but this save.
  DosWriteFileAtomic(StructureFilePath(), bytes.data(), bytes.size());
  treeSaved = true;
  CloseStatus(status);
}

void SaveTreeOnExit() {
  if (!saveEnabled || treeSaved || nodeCount == 1 || builtNodeCount == 1) return;
  if (TreeFileExists()) {
    SaveTree();
  } else if (AskYesNo("Saving structure") == 'Y') {
    SaveTree();
  }
  treeSaved = true;
}

bool OpenTreeFile() {
  reader.position = 0;
  if (reader.dataGiven) {
    reader.dataGiven = false;
    return true;
  }
  return ReadWholeFile();
}

void CloseTreeFile() {
  reader.data.clear();
  reader.data.shrink_to_fit();
  reader.position = 0;
  reader.dataGiven = false;
}

void UseTreeFileData(std::vector<uint8_t> data) {
  reader.data = std::move(data);
  reader.position = 0;
  reader.dataGiven = true;
}

int NextFileRecord(FoundEntry& entry) {
  const std::vector<uint8_t>& data = reader.data;
  if (reader.position >= data.size()) return kDosNoMoreFiles;
  size_t length = data[reader.position];
  if (length == 0) {
    ++reader.position;
    return kDosNoMoreFiles;
  }
  // A record running past the data ends the whole read: what follows it
  // cannot be placed.
  if (data.size() - reader.position < length + 2) return EndOfData();
  const char* name = reinterpret_cast<const char*>(data.data() + reader.position + 1);
  entry.name.assign(name, length);
  if (IsDamagedName(entry.name)) return EndOfData();
  entry.attr = data[reader.position + 1 + length];
  entry.time = 0;
  entry.size = 0;
  reader.position += length + 2;
  return kDosOk;
}
