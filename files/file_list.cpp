#include "files/file_list.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>

#include "files/file_search.h"
#include "core/globals.h"
#include "core/settings.h"
#include "host/dos.h"
#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/line_editor.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tree/dir_tree.h"
#include "tree/freshness.h"
#include "tree/scan.h"
#include "tree/structure_file.h"
#include "tree/tree_edits.h"
#include "treeview/tree_draw.h"

FileState files;

namespace {

constexpr uint8_t kListMask = 0x3F;  // every entry: files, hidden, system, directories
constexpr uint8_t kPreviewAttr = 0x07;
constexpr char32_t kTagMark = U'√';  // 251 in code page 437
constexpr size_t kNameCells = 8, kExtensionCells = 3, kSizeCells = 9;

// ---- Names ---------------------------------------------------------------

// A field of width cells: the text left-aligned, or cut with its last shown
// character replaced by '~' so that the cut shows.
std::string FitField(std::string_view text, size_t width) {
  return PadRight(CutWithMark(text, width), width);
}

// ---- Sizes and times ---------------------------------------------------------

// 9 digits fit the field; 10 take the blank after it; from 11 on the size is
// written in whole K, M, G or T.
std::string SizeText(uint64_t size) {
  std::string digits = std::to_string(size);
  if (digits.size() <= kSizeCells + 1) return PadLeft(digits, kSizeCells);
  static constexpr char kUnits[] = "KMGT";
  uint64_t value = size;
  for (char unit : std::string_view(kUnits)) {
    value /= 1024;
    digits = std::to_string(value);
    if (digits.size() < kSizeCells || unit == 'T') return PadLeft(digits + unit, kSizeCells);
  }
  return digits;
}

std::string TwoDigits(int value) {
  value %= 100;
  return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// The date picture ("mm/dd/yy", "dd.mm.yy", "yy-mm-dd") filled in.
std::string DateText(const DosDateTime& when) {
  std::string text = session.datePicture.empty() ? std::string("mm/dd/yy") : session.datePicture;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const std::string_view pair(text.data() + i, 2);
    const int value = pair == "dd" ? when.day : pair == "mm" ? when.month : pair == "yy" ? when.year : -1;
    if (value >= 0) text.replace(i++, 2, TwoDigits(value));
  }
  return text;
}

// Hours and minutes; a 12-hour clock ("hh:mmt") gives hours 1 to 12 and the
// letter a or p behind the minutes.
std::string TimeText(const DosDateTime& when) {
  const std::string picture = session.timePicture.empty() ? std::string("hh:mm") : session.timePicture;
  const bool twelve = picture.find('t') != std::string::npos;
  const int hour = twelve ? (when.hour + 11) % 12 + 1 : when.hour;
  std::string text = TwoDigits(hour) + picture.substr(2, 1) + TwoDigits(when.minute);
  if (twelve) text += when.hour < 12 ? 'a' : 'p';
  return text;
}

std::string AttributeLetters(uint8_t attr) {
  std::string letters = "....";
  if (attr & kAttrArchive) letters[0] = 'A';
  if (attr & kAttrSystem) letters[1] = 'S';
  if (attr & kAttrHidden) letters[2] = 'H';
  if (attr & kAttrReadOnly) letters[3] = 'R';
  return letters;
}

// ---- Reading -----------------------------------------------------------------

void ClearTagTotals() {
  files.tagCount = 0;
  files.tagBytes = 0;
  files.tagKBytes = 0;
}

// The names of node's children, to look subdirectories up by.
std::unordered_set<std::string> ChildNames(const DirNode* node) {
  std::unordered_set<std::string> names;
  for (const DirNode* c = node ? node->firstChild : nullptr; c; c = c->nextSibling)
    names.emplace(NodeName(c));
  return names;
}

// Whether the subdirectories new to dirNode may join the tree under it: a
// directory on the skip list stays a leaf, as the scan leaves it.
bool TakesNewSubdirs(const DirNode* dirNode) {
  return dirNode == tree.treeRoot || !IsSkippedName(NodeName(dirNode));
}

// Whether a subdirectory new to dirNode joins the tree: not one on another
// volume below a directory that is itself on one (the scan never enters
// another file system; a mount point shows as a leaf).
bool TakesNewSubdir(const DirNode* dirNode, const FoundEntry& found) {
  return !((dirNode->attr & kAttrOtherVolume) && (found.attr & kAttrOtherVolume));
}

// dir, which the tree does not hold, goes into it with its whole subtree
// for the first of found; the others then join it as they would have
// joined it had it been there (whatever the skip list holds, as a path is
// placed).  Whether the tree grew.
bool AddDirWithSubdirs(std::string_view dir, const std::vector<FoundEntry>& found) {
  std::string path(dir);
  AppendName(path, found.front().name);
  const bool grew = AddPath(path);
  DirNode* placed = FindNode(dir);
  if (!placed) return grew;
  const std::unordered_set<std::string> known = ChildNames(placed);
  std::vector<FoundEntry> rest;
  for (const FoundEntry& entry : found)
    if (!known.count(entry.name)) rest.push_back(entry);
  return AddNewSubdirs(placed, rest) > 0 || grew;
}

// The subdirectories the tree does not know go into it, in one batch (one
// walk over the siblings, one renumbering): many new ones cost no more each
// than a few.  Moved or renamed into place, each may hold more, read with
// it.  Whether the tree grew.
bool AddMissingDirs(DirNode* dirNode, std::string_view dir, const std::vector<FoundEntry>& found) {
  if (found.empty()) return false;
  if (!dirNode) return AddDirWithSubdirs(dir, found);
  if (!TakesNewSubdirs(dirNode)) return false;
  std::vector<FoundEntry> taken;
  for (const FoundEntry& entry : found)
    if (TakesNewSubdir(dirNode, entry)) taken.push_back(entry);
  return AddNewSubdirs(dirNode, taken) > 0;
}

// A file joins the table; a subdirectory the tree does not know joins
// newDirs.
void ListEntry(const FoundEntry& found, const std::unordered_set<std::string>& known,
               std::vector<FoundEntry>& newDirs, FileListTotals& totals) {
  if (found.attr & kAttrVolume) return;
  if (found.attr & kAttrDirectory) {
    if (found.name != "." && found.name != ".." && !known.count(found.name)) newDirs.push_back(found);
    return;
  }
  files.table.push_back(MakeFileEntry(found.name, found.attr, found.mtime, found.size));
  ++totals.count;
  totals.totalK += AllocatedK(found.size);
}

// ---- Sorting -------------------------------------------------------------------

int CompareBy(char key, const FileEntry& a, const FileEntry& b) {
  switch (key) {
    case 'N': return NamePart(a).compare(NamePart(b));
    case 'E': return ExtensionPart(a).compare(ExtensionPart(b));
    case 'D': return a.date < b.date ? -1 : a.date > b.date;
    case 'T': return a.clock / 100 < b.clock / 100 ? -1 : a.clock / 100 > b.clock / 100;
    case 'S': return a.size < b.size ? -1 : a.size > b.size;
    default: return 0;
  }
}

// What the sort compares of one entry, in one small record with the
// entry's index: the sort of a large table moves these records, which lie
// side by side, instead of the entries with their names.
struct SortKey {
  uint64_t namePrefix[2];  // the first 16 bytes of the name part, big-endian, 0-padded
  const char* name;
  uint64_t size;
  int32_t date;
  int32_t minutes;         // the clock without its seconds (T ignores them)
  uint32_t index;          // of the entry in the range sorted
  uint16_t baseLength;     // a host name has at most 255 bytes
  uint8_t extensionLength;
  bool hasExtension;
};

// The bytes from..from + 8 of text as a word that orders as they do: a
// name holds no NUL, so a shorter part's padding sorts before any byte of a
// longer one.
uint64_t PrefixWord(std::string_view text, size_t from) {
  uint64_t word = 0;
  for (size_t i = from; i < from + 8; ++i)
    word = (word << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return word;
}

SortKey KeyOf(const FileEntry& entry, uint32_t index) {
  const std::string_view base = NamePart(entry), extension = ExtensionPart(entry);
  return {{PrefixWord(base, 0), PrefixWord(base, 8)},
          entry.name.data(),
          entry.size,
          entry.date,
          entry.clock / 100,
          index,
          static_cast<uint16_t>(base.size()),
          static_cast<uint8_t>(extension.size()),
          entry.hasExtension};
}

template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : a > b;
}

std::string_view ExtensionOf(const SortKey& key) {
  if (!key.hasExtension) return {};
  return {key.name + key.baseLength + 1, key.extensionLength};
}

int CompareKeysBy(char key, const SortKey& a, const SortKey& b) {
  switch (key) {
    case 'N':
      if (a.namePrefix[0] != b.namePrefix[0]) return a.namePrefix[0] < b.namePrefix[0] ? -1 : 1;
      if (a.namePrefix[1] != b.namePrefix[1]) return a.namePrefix[1] < b.namePrefix[1] ? -1 : 1;
      return std::string_view(a.name, a.baseLength).compare({b.name, b.baseLength});
    case 'E': return ExtensionOf(a).compare(ExtensionOf(b));
    case 'D': return Order(a.date, b.date);
    case 'T': return Order(a.minutes, b.minutes);
    case 'S': return Order(a.size, b.size);
    default: return 0;
  }
}

// CompareBy's answers over the keys: FileLess on the entries.
bool KeyLess(const SortKey& a, const SortKey& b, std::string_view keys) {
  for (char key : keys) {
    const int order = CompareKeysBy(key, a, b);
    if (order != 0) return order < 0;
  }
  return false;
}

// Hoare's partitioning around the middle entry, as the order of equal
// entries has always followed from it.
void QuickSort(std::vector<SortKey>& t, int lo, int hi, std::string_view keys) {
  const SortKey pivot = t[static_cast<size_t>((lo + hi) / 2)];
  int i = lo, j = hi;
  do {
    while (KeyLess(t[static_cast<size_t>(i)], pivot, keys)) ++i;
    while (KeyLess(pivot, t[static_cast<size_t>(j)], keys)) --j;
    if (i <= j) {
      std::swap(t[static_cast<size_t>(i)], t[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) QuickSort(t, lo, j, keys);
  if (i < hi) QuickSort(t, i, hi, keys);
}

// Moves the entries of table from first on to where their keys ended, in
// place, one cycle of the permutation at a time: each entry moves once.
void PlaceInOrder(std::vector<FileEntry>& table, size_t first, std::vector<SortKey>& sorted) {
  constexpr uint32_t kPlaced = UINT32_MAX;
  for (size_t start = 0; start < sorted.size(); ++start) {
    if (sorted[start].index == kPlaced) continue;
    FileEntry held = std::move(table[first + start]);
    size_t to = start;
    for (;;) {
      const uint32_t from = sorted[to].index;
      sorted[to].index = kPlaced;
      if (from == start) {
        table[first + to] = std::move(held);
        break;
      }
      table[first + to] = std::move(table[first + from]);
      to = from;
    }
  }
}

// ---- Preview ---------------------------------------------------------------------

int PreviewLeft() { return FileWindowLeft() + 1; }

}  // namespace

// ---- Names -----------------------------------------------------------------------

void SplitName(std::string_view name, std::string_view& base, std::string_view& extension) {
  const size_t dot = name.rfind('.');
  const size_t after = dot == std::string_view::npos ? 0 : TextWidth(name.substr(dot + 1));
  if (dot == std::string_view::npos || dot == 0 || after < 1 || after > kExtensionCells) {
    base = name;
    extension = {};
    return;
  }
  base = name.substr(0, dot);
  extension = name.substr(dot + 1);
}

FileEntry MakeFileEntry(std::string name, uint8_t attr, int64_t mtime, uint64_t size) {
  FileEntry entry;
  entry.attr = attr;
  entry.mtime = mtime;
  const DosDateTime when = DosLocalTime(mtime);
  entry.date = when.year * 10000 + when.month * 100 + when.day;
  entry.clock = when.hour * 10000 + when.minute * 100 + when.second;
  entry.size = size;
  entry.name = std::move(name);
  std::string_view base, extension;
  SplitName(entry.name, base, extension);
  entry.baseLength = static_cast<uint32_t>(base.size());
  entry.hasExtension = base.size() != entry.name.size();
  return entry;
}

std::string_view NamePart(const FileEntry& entry) {
  return std::string_view(entry.name).substr(0, entry.baseLength);
}

std::string_view ExtensionPart(const FileEntry& entry) {
  if (!entry.hasExtension) return {};
  return std::string_view(entry.name).substr(entry.baseLength + 1);
}

// ---- State -------------------------------------------------------------------------

void ResetFileState() {
  files = FileState{};
  ResetFileSearch();
  view.selectFilter = kDefaultFilter;
}

size_t FileCount() { return files.table.size(); }

FileEntry& FileAt(int index) { return files.table[static_cast<size_t>(index - 1)]; }

// ---- Reading -------------------------------------------------------------------------

FileListTotals ReadFileList(std::string_view dir) {
  ClearTagTotals();
  files.table.clear();
  FileListTotals totals;
  std::string pattern(dir);
  AppendName(pattern, view.selectFilter);
  SearchRec rec;
  DirNode* dirNode = FindNode(dir);
  const std::unordered_set<std::string> known = ChildNames(dirNode);
  std::vector<FoundEntry> newDirs;
  for (int err = DosFindFirst(pattern, kListMask, rec); err == kDosOk; err = DosFindNext(rec))
    ListEntry(rec.found[rec.next - 1], known, newDirs, totals);
  DosFindClose(rec);
  if (AddMissingDirs(dirNode, dir, newDirs)) {
    view.viewDirty = true;
    RedrawTree();
    DrawCursorNode(true);
  }
  if (totals.count > 0 && !settings.sortOrder.empty()) SortFiles(1, static_cast<int>(totals.count));
  return totals;
}

uint64_t AllocatedK(uint64_t size) {
  const uint64_t cluster = files.clusterSize == 0 ? 512 : files.clusterSize;
  const uint64_t clusters = size / cluster + (size % cluster != 0);
  return (clusters * cluster) >> 10;
}

void ReadClusterSize(std::string_view path) {
  DiskSpace space;
  const int drive = path.empty() ? 0 : UpperChar(static_cast<unsigned char>(path[0])) - 'A' + 1;
  uint64_t bytes = 0;
  if (DosDiskFree(drive, space) == kDosOk) bytes = uint64_t{space.bytesPerSector} * space.sectorsPerCluster;
  files.clusterSize = bytes == 0 || bytes > UINT32_MAX ? 4096 : static_cast<uint32_t>(bytes);
}

// ---- Sorting ---------------------------------------------------------------------------

bool FileLess(const FileEntry& a, const FileEntry& b, std::string_view keys) {
  for (char key : keys) {
    const int order = CompareBy(key, a, b);
    if (order != 0) return order < 0;
  }
  return false;
}

void SortFiles(int lo, int hi) {
  if (lo >= hi) return;
  const std::string keys = UpperCase(settings.sortOrder);
  std::vector<FileEntry>& table = files.table;
  const auto first = static_cast<size_t>(lo - 1), count = static_cast<size_t>(hi - lo + 1);
  std::vector<SortKey> sortKeys;
  sortKeys.reserve(count);
  for (size_t i = 0; i < count; ++i)
    sortKeys.push_back(KeyOf(table[first + i], static_cast<uint32_t>(i)));
  QuickSort(sortKeys, 0, static_cast<int>(count) - 1, keys);
  PlaceInOrder(table, first, sortKeys);
}

// ---- Lines -------------------------------------------------------------------------------

int ExtraNameColumns(int columns) {
  if (columns == 2) return (screenCols - 2) / 2 - 39;
  return (screenCols - kMinScreenCols) / 2;
}

std::string FormatFileLine(const FileEntry& entry, int columns, int extra) {
  const DosDateTime when = DosLocalTime(entry.mtime);
  std::string line;
  line += entry.tagged ? EncodeUtf8(kTagMark) : std::string(" ");
  line += FitField(NamePart(entry), kNameCells + static_cast<size_t>(std::max(extra, 0)));
  line += ' ';
  line += FitField(ExtensionPart(entry), kExtensionCells);
  const std::string size = SizeText(entry.size);
  line += size;
  if (size.size() == kSizeCells) line += ' ';
  line += DateText(when);
  line += ' ';
  line += FitField(TimeText(when), 6);  // a 12-hour clock's letter takes the blank
  if (columns == 2) return line;
  return line + AttributeLetters(entry.attr);
}

std::string FormatFileLine(int index) {
  const int columns = files.fileColumns;
  return FormatFileLine(FileAt(index), columns, ExtraNameColumns(columns));
}

// ---- Tags ----------------------------------------------------------------------------------

void ToggleTag(int index) {
  FileEntry& entry = FileAt(index);
  const uint64_t k = AllocatedK(entry.size);
  entry.tagged = !entry.tagged;
  if (entry.tagged) {
    ++files.tagCount;
    files.tagBytes += entry.size;
    files.tagKBytes += k;
  } else {
    --files.tagCount;
    files.tagBytes -= entry.size;
    files.tagKBytes -= k;
  }
}

void ReverseTags(int count) {
  for (int i = 1; i <= count; ++i) ToggleTag(i);
}

void ClearTags(int count) {
  for (int i = 1; i <= count; ++i) FileAt(i).tagged = false;
  ClearTagTotals();
}

// ---- Input ---------------------------------------------------------------------------------

bool InputBox(std::string_view title, std::string_view label, std::string& text, int maxLen,
              int fieldWidth) {
  const int field = fieldWidth > 0 ? fieldWidth : maxLen;
  const int width = field + static_cast<int>(TextWidth(label)) + 4;
  const int left = CenteredLeft(width);
  const uint8_t attr = colors[kColorQuestionBox];
  Window* w = nullptr;
  OpenWindow(w, left, 6, left + width, 8, attr, attr, attr, title);
  const EditorOptions kept = editorOptions;
  editorOptions.fieldWidth = fieldWidth;
  bool escaped = false;
  ReadLine(label, 7, left + 2, maxLen, attr, colors[kColorCursorBar], escaped, text);
  editorOptions = kept;
  RemoveWindow(w);
  return escaped;
}

void EditSelectFilter() {
  constexpr int kFilterField = 12;
  InputBox("", "New select filter ", view.selectFilter, static_cast<int>(kMaxNameBytes), kFilterField);
  if (view.selectFilter.empty()) view.selectFilter = kDefaultFilter;
  DrawStatus();
}

void RemoveWindow(Window*& w) {
  if (!w) return;
  if (TopWindow() == w) WindowRemoveTop();
  WindowFree(w);
}

// ---- Preview -----------------------------------------------------------------------------------

int FileWindowLeft() { return screenCols - 44 - ExtraNameColumns(1); }

void PreviewFiles() {
  const int lines = screenRows - 9;
  const int col = PreviewLeft();
  std::string pattern = PathOfNode(tree.cursorNode);
  AppendName(pattern, view.selectFilter);
  ScrollArea(true, 0, kPreviewAttr, col, 4, screenCols - 1, screenRows - 6);
  SearchRec rec;
  int shown = 0;
  for (int err = DosFindFirst(pattern, kListMask, rec); err == kDosOk && shown < lines;
       err = DosFindNext(rec)) {
    if (rec.attr & (kAttrDirectory | kAttrVolume)) continue;
    const FileEntry entry = MakeFileEntry(rec.name, rec.attr, rec.mtime, rec.size);
    ++shown;
    WriteAt(FormatFileLine(entry, 1, ExtraNameColumns(1)), shown + 3, col, kPreviewAttr);
  }
  DosFindClose(rec);
  if (shown == 0) WriteAt(Center("!!  No  files  !!", 43), (lines + 1) / 2 + 3, col, kPreviewAttr);
}
