// Directory search: find first / next over a whole directory read at once,
// the fast list of subdirectories for the scan, and DOS wildcards.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/entry_place.h"
#include "host/os.h"

// ---- Case folding ----------------------------------------------------------

uint32_t FoldChar(uint32_t ch) {
  if (ch < 0x80) return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
  if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 0x20;  // Latin-1
  if (ch == 0xFF) return 0x178;
  if ((ch >= 0x100 && ch <= 0x137) || (ch >= 0x14A && ch <= 0x177)) return ch & ~1u;
  if ((ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E)) {
    return (ch & 1u) ? ch : ch - 1;  // Latin Extended-A pairs: odd upper
  }
  if (ch >= 0x3B1 && ch <= 0x3CB) return ch == 0x3C2 ? 0x3A3 : ch - 0x20;  // Greek
  if (ch == 0x3AC) return 0x386;
  if (ch >= 0x3AD && ch <= 0x3AF) return ch - 0x25;
  if (ch == 0x3CC) return 0x38C;
  if (ch == 0x3CD || ch == 0x3CE) return ch - 0x3F;
  if (ch >= 0x430 && ch <= 0x44F) return ch - 0x20;  // Cyrillic
  if (ch >= 0x450 && ch <= 0x45F) return ch - 0x50;
  return ch;
}

namespace {

// Every letter that folds is a two-byte UTF-8 character and folds to one,
// so folding can work in place on those and copy the rest.
void AppendTwoByte(std::string& out, uint32_t ch) {
  out += static_cast<char>(0xC0 | (ch >> 6));
  out += static_cast<char>(0x80 | (ch & 0x3F));
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one character at text[pos], advancing pos.  A byte that does not
// start a valid character stands for itself as 0xDC00 + byte (a surrogate,
// which no valid character decodes to), so bad names still compare.
uint32_t DecodeChar(std::string_view text, size_t& pos) {
  auto c = static_cast<unsigned char>(text[pos]);
  size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (length == 1) {
    ++pos;
    return c;
  }
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return 0xDC00u + c;
  }
  uint32_t ch = c & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(next)) {
      ++pos;
      return 0xDC00u + c;
    }
    ch = (ch << 6) | (next & 0x3Fu);
  }
  bool overlong = (length == 3 && ch < 0x800) || (length == 4 && ch < 0x10000);
  if (overlong || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    ++pos;
    return 0xDC00u + c;
  }
  pos += length;
  return ch;
}

void DecodeFolded(std::string_view text, std::vector<uint32_t>& out) {
  out.clear();
  for (size_t pos = 0; pos < text.size();) out.push_back(FoldChar(DecodeChar(text, pos)));
}

}  // namespace

std::string FoldName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t pos = 0; pos < name.size();) {
    auto c = static_cast<unsigned char>(name[pos]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      ++pos;
    } else if (c >= 0xC2 && c <= 0xDF && pos + 1 < name.size() &&
               IsContinuation(static_cast<unsigned char>(name[pos + 1]))) {
      uint32_t ch = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(name[pos + 1]) & 0x3Fu);
      AppendTwoByte(out, FoldChar(ch));
      pos += 2;
    } else {
      out += static_cast<char>(c);
      ++pos;
    }
  }
  return out;
}

void SortEntries(std::vector<FoundEntry>& entries) {
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  for (const FoundEntry& entry : entries) keys.push_back(FoldName(entry.name));
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    int byKey = keys[a].compare(keys[b]);
    return byKey != 0 ? byKey < 0 : entries[a].name < entries[b].name;
  });
  std::vector<FoundEntry> sorted;
  sorted.reserve(entries.size());
  for (size_t index : order) sorted.push_back(std::move(entries[index]));
  entries.swap(sorted);
}

// ---- Wildcards ---------------------------------------------------------------

namespace {

// A plain glob over characters: '*' any run, '?' exactly one character.
bool GlobMatch(const uint32_t* pattern, size_t patternLength, const uint32_t* name,
               size_t nameLength) {
  size_t p = 0, n = 0;
  size_t starP = SIZE_MAX, starN = 0;
  while (n < nameLength) {
    if (p < patternLength && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < patternLength && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != SIZE_MAX) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < patternLength && pattern[p] == '*') ++p;
  return p == patternLength;
}

}  // namespace

// Long names have no fixed 8.3 fields, so the pattern is a plain glob over
// the whole name, ignoring case, with DOS's two extension rules kept:
//  - "NAME.*" also matches "NAME" (an empty extension), so "*.*" matches
//    every name, dotted or not;
//  - "NAME." also matches "NAME" when the name has no dot ("*." picks the
//    names without an extension).
// "*.TXT" matches "a.txt" and "b.tar.txt"; '?' is one character, not one byte.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  // Kept between calls: a search matches every name of a directory, and
  // the search threads each have their own.
  static thread_local std::vector<uint32_t> p, n;
  DecodeFolded(pattern, p);
  DecodeFolded(name, n);
  if (GlobMatch(p.data(), p.size(), n.data(), n.size())) return true;
  size_t length = p.size();
  if (length >= 2 && p[length - 2] == '.' && p[length - 1] == '*') {
    return GlobMatch(p.data(), length - 2, n.data(), n.size());
  }
  if (length >= 1 && p[length - 1] == '.' && std::find(n.begin(), n.end(), '.') == n.end()) {
    return GlobMatch(p.data(), length - 1, n.data(), n.size());
  }
  return false;
}

// ---- Directory search ------------------------------------------------------

bool Reachable(const HostPath& where, std::string_view name, std::string& dosName) {
  if (!DosNameOf(name, dosName)) return false;
  const size_t separator = where.isRoot ? 0 : 1;
  return where.dosPath.size() + separator + dosName.size() <= kMaxPathBytes &&
         where.host.size() + (where.host == "/" ? 0 : 1) + name.size() <= kMaxPathBytes;
}


namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Splits "C:\DIR\*.*" into "C:\DIR" and "*.*"; "\*.*" into "\" and "*.*";
// "C:*.*" into "C:" and "*.*"; "*.*" into "" and "*.*".
void SplitPattern(std::string_view pattern, std::string_view& dir, std::string_view& name) {
  size_t cut = pattern.find_last_of("\\/");
  size_t driveLength = pattern.size() >= 2 && pattern[1] == ':' ? 2 : 0;
  if (cut == std::string_view::npos) {
    dir = pattern.substr(0, driveLength);
    name = pattern.substr(driveLength);
    return;
  }
  dir = pattern.substr(0, cut == driveLength ? cut + 1 : cut);  // keep a root's '\'
  name = pattern.substr(cut + 1);
}

// Opens a directory for reading its entries; a DOS error when that fails.
int OpenDirectory(const std::string& host, int& fd) {
  FolderOpened(host.c_str());
  fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? DosErrorFromErrno(errno, true) : kDosOk;
}

// Calls visit(name, type) for every entry of the open directory; a DOS
// error when the listing fails.
template <typename Visit>
int ForEachEntry(int fd, Visit&& visit) {
  const int failure = ListFolder(fd, visit);
  return failure == 0 ? kDosOk : DosErrorFromErrno(failure, true);
}

// Resolves dirPath and opens its directory for listing, walking down
// without links: the head of every listing of one directory.
int OpenListingOf(std::string_view dirPath, HostPath& where, int& fd) {
  const int err = ResolvePath(dirPath, where);
  return err != kDosOk ? err : OpenDirectoryNoLinks(where, fd);
}

bool MaskAllows(uint8_t attr, uint8_t mask) {
  return (attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

// Whether the type alone already rules the entry out, saving its stat.
bool TypeRulesOut(ListedType type, const char* name, uint8_t mask) {
  if (name[0] == '.' && (mask & kAttrHidden) == 0) return true;
  if (type == ListedType::kDirectory) return (mask & kAttrDirectory) == 0;
  if (type == ListedType::kFile || type == ListedType::kUnknown) return false;
  return (mask & kAttrSystem) == 0;
}

FoundEntry EntryFromStat(std::string name, const struct stat& st, uint8_t attr) {
  FoundEntry entry;
  entry.name = std::move(name);
  entry.attr = attr;
  entry.time = PackDosTime(st.st_mtime);
  entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  entry.mtime = static_cast<int64_t>(st.st_mtime);
  entry.mtimeNs = NanosecondsOf(st.st_mtim);
  return entry;
}

// "." and "..", as DOS gives them in every directory but a root.
void AddDotEntries(int fd, std::string_view pattern, std::vector<FoundEntry>& out) {
  struct stat st;
  if (WildcardMatch(pattern, ".") && fstat(fd, &st) == 0) {
    out.push_back(EntryFromStat(".", st, kAttrDirectory));
  }
  if (WildcardMatch(pattern, "..") && fstatat(fd, "..", &st, 0) == 0) {
    out.push_back(EntryFromStat("..", st, kAttrDirectory));
  }
}

int ListMatching(const HostPath& where, std::string_view pattern, uint8_t mask,
                 std::vector<FoundEntry>& out) {
  int fd = -1;
  int err = OpenDirectoryNoLinks(where, fd);
  if (err != kDosOk) return err;
  const VolumeId root = FindDriveState(where.drive)->rootVolume;
  std::vector<FoundEntry> entries;
  std::string dosName;
  err = ForEachEntry(fd, [&](const char* name, ListedType type) {
    if (IsDotOrDotDot(name) || !Reachable(where, name, dosName)) return;
    if (TypeRulesOut(type, name, mask) || !WildcardMatch(pattern, dosName)) return;
    EntryStat st;
    if (!OsStatEntry(fd, name, false, st)) return;  // gone meanwhile
    uint8_t attr = AttrFromStat(st, name, root);
    if (MaskAllows(attr, mask)) entries.push_back(EntryFromStat(dosName, st.st, attr));
  });
  if (err == kDosOk) {
    SortEntries(entries);
    if (!where.isRoot && (mask & kAttrDirectory) != 0) AddDotEntries(fd, pattern, out);
    for (FoundEntry& entry : entries) out.push_back(std::move(entry));
  }
  CloseListedDirectory(fd);
  return err;
}

void Deliver(SearchRec& rec) {
  FoundEntry& entry = rec.found[rec.next++];
  rec.name = entry.name;
  rec.attr = entry.attr;
  rec.time = entry.time;
  rec.size = entry.size;
  rec.mtime = entry.mtime;
}

}  // namespace

// Nothing matching gives 18, as the first search does on DOS from 3.0 on.
int DosFindFirst(std::string_view pattern, uint8_t attrMask, SearchRec& rec) {
  rec.found.clear();
  rec.next = 0;
  std::string_view dirPart, namePart;
  SplitPattern(pattern, dirPart, namePart);
  std::string current;
  if (dirPart.empty()) {
    DosGetCurrentDir(0, current);
    dirPart = current;
  }
  HostPath where;
  int err = ResolvePath(dirPart, where);
  if (err != kDosOk) return err;
  if (namePart.empty() || attrMask == kAttrVolume) return kDosNoMoreFiles;  // no labels here
  err = ListMatching(where, namePart, attrMask, rec.found);
  if (err != kDosOk) return err;
  if (rec.found.empty()) return kDosNoMoreFiles;
  Deliver(rec);
  return kDosOk;
}

int DosFindNext(SearchRec& rec) {
  if (rec.next >= rec.found.size()) return kDosNoMoreFiles;
  Deliver(rec);
  return kDosOk;
}

void DosFindClose(SearchRec& rec) {
  rec.found.clear();
  rec.found.shrink_to_fit();
  rec.next = 0;
}

namespace {

FoundEntry SubdirEntry(const std::string& dosName, const EntryStat& st, uint8_t attr) {
  FoundEntry entry;
  entry.name = dosName;
  entry.attr = attr;
  entry.mtimeNs = NanosecondsOf(st.st.st_mtim);
  return entry;
}

// What a search listing asks of the entries of one directory.
struct SearchAsk {
  const HostPath& where;
  std::string_view pattern;
  uint8_t mask;
  bool subdirs;
  VolumeId root;
};

// A subdirectory as the listing's type tells it: the bits its name gives.
FoundEntry SubdirFromType(std::string dosName) {
  FoundEntry entry;
  entry.attr = dosName[0] == '.' ? kAttrDirectory | kAttrHidden : kAttrDirectory;
  entry.name = std::move(dosName);
  entry.typeOnly = true;
  return entry;
}

std::string_view LastNameOf(std::string_view host) { return host.substr(host.rfind('/') + 1); }

// One entry of the directory open as fd, into out: a stat only for an
// entry that may be a matching file, or a subdirectory the type leaves open.
void TakeSearchEntry(const SearchAsk& ask, int fd, const char* name, ListedType type,
                     SearchListing& out) {
  std::string dosName;
  if (IsDotOrDotDot(name) || !Reachable(ask.where, name, dosName)) return;
  const bool maybeDir =
      ask.subdirs && (type == ListedType::kDirectory || type == ListedType::kUnknown);
  const bool maybeFile = !TypeRulesOut(type, name, ask.mask) && WildcardMatch(ask.pattern, dosName);
  if (maybeDir && !maybeFile && type == ListedType::kDirectory) {
    out.subdirs.push_back(SubdirFromType(std::move(dosName)));
    return;
  }
  if (!maybeDir && !maybeFile) return;
  EntryStat st;
  if (!OsStatEntry(fd, name, false, st)) return;  // gone meanwhile
  const uint8_t attr = AttrFromStat(st, name, ask.root);
  if (maybeDir && S_ISDIR(st.st.st_mode)) out.subdirs.push_back(SubdirEntry(dosName, st, attr));
  if (maybeFile && MaskAllows(attr, ask.mask))
    out.files.push_back(EntryFromStat(dosName, st.st, attr));
}

}  // namespace

int DosListForSearch(std::string_view dirPath, std::string_view pattern, uint8_t mask,
                     SubdirsToo subdirsToo, SearchListing& out) {
  out = SearchListing{};
  HostPath where;
  int fd = -1;
  int err = OpenListingOf(dirPath, where, fd);
  if (err != kDosOk) return err;
  const SearchAsk ask{where, pattern, mask, subdirsToo == SubdirsToo::kYes,
                      FindDriveState(where.drive)->rootVolume};
  EntryStat self;
  if (OsStatEntry(fd, "", false, self)) {
    out.dirTimeNs = NanosecondsOf(self.st.st_mtim);
    out.dirAttr = AttrFromStat(self, LastNameOf(where.host), ask.root);
  }
  err = ForEachEntry(fd, [&](const char* name, ListedType type) {
    TakeSearchEntry(ask, fd, name, type, out);
  });
  CloseListedDirectory(fd);
  if (err != kDosOk) {
    out = SearchListing{};
    return err;
  }
  SortEntries(out.files);
  SortEntries(out.subdirs);
  return kDosOk;
}

// The scan's fast path: only directories, one stat each (volume and mode),
// no times or sizes.
int DosDirTime(std::string_view dirPath, int64_t& nanoseconds) {
  HostPath where;
  int fd = -1;
  int err = OpenListingOf(dirPath, where, fd);
  if (err != kDosOk) return err;
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  CloseListedDirectory(fd);
  if (!known) return DosErrorFromErrno(errno, true);
  nanoseconds = NanosecondsOf(st.st_mtim);
  return kDosOk;
}

namespace {

FileBlocks BlocksOf(const struct stat& st) {
  constexpr uint64_t kBlockUnit = 512;  // st_blocks counts these on every file system
  FileBlocks file;
  file.bytes = static_cast<uint64_t>(st.st_blocks) * kBlockUnit;
  file.device = st.st_dev;
  file.inode = st.st_ino;
  file.links = st.st_nlink;
  return file;
}

}  // namespace

int DosListFileBlocks(std::string_view dirPath, const VolumeId& volume,
                      std::vector<FileBlocks>& files) {
  files.clear();
  HostPath where;
  int fd = -1;
  int err = OpenListingOf(dirPath, where, fd);
  if (err != kDosOk) return err;
  EntryStat self;
  if (OsStatEntry(fd, "", false, self) && SameVolume(self.volume, volume)) {
    err = ForEachEntry(fd, [&](const char* name, ListedType type) {
      if (type == ListedType::kDirectory || IsDotOrDotDot(name)) return;
      EntryStat st;
      if (OsStatEntry(fd, name, false, st) && !S_ISDIR(st.st.st_mode))
        files.push_back(BlocksOf(st.st));
    });
  }
  CloseListedDirectory(fd);
  if (err != kDosOk) files.clear();
  return err;
}

int DosListSubdirs(std::string_view dirPath, std::vector<FoundEntry>& dirs) {
  dirs.clear();
  HostPath where;
  int err = ResolvePath(dirPath, where);
  if (err != kDosOk) return err;
  int fd = -1;
  err = OpenDirectory(where.host, fd);
  if (err != kDosOk) return err;
  const VolumeId root = FindDriveState(where.drive)->rootVolume;
  std::string dosName;
  err = ForEachEntry(fd, [&](const char* name, ListedType type) {
    if (type != ListedType::kDirectory && type != ListedType::kUnknown) return;
    if (IsDotOrDotDot(name) || !Reachable(where, name, dosName)) return;
    EntryStat st;
    if (!OsStatEntry(fd, name, false, st) || !S_ISDIR(st.st.st_mode)) return;
    FoundEntry entry;
    entry.name = dosName;
    entry.attr = AttrFromStat(st, name, root);
    entry.mtimeNs = NanosecondsOf(st.st.st_mtim);
    dirs.push_back(std::move(entry));
  });
  close(fd);
  if (err != kDosOk) {
    dirs.clear();
    return err;
  }
  SortEntries(dirs);
  return kDosOk;
}
