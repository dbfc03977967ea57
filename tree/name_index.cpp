// The name index file: a header that ties it to one structure file, the
// entries in outline order, the sorted folded names, then the names and the
// folded names themselves.
#include "tree/name_index.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "core/globals.h"
#include "screen/text.h"
#include "tree/scan_listing.h"
#include "tree/structure_file.h"

namespace {

constexpr char kMagic[8] = {'Z', 'A', 'V', 'N', 'A', 'M', 'E', 'S'};
constexpr uint32_t kVersion = 1;

struct IndexHeader {
  char magic[8];
  uint32_t version;
  uint32_t count;
  CacheFileIdentity structureFile;
  uint64_t namesBytes;
  uint64_t foldedBytes;
};
static_assert(sizeof(IndexHeader) == 64);

// A directory waiting for its child list while the structure is read.
struct PendingDir {
  const uint8_t* name;
  uint8_t length;
  uint32_t parent;
  uint16_t depth;
  size_t pathLength;  // of its DOS path
};

// The records of the child list at position, as the structure file's reader
// takes them: damage (a record past the end, a name no directory has) ends
// the whole data.
void ReadChildList(std::span<const uint8_t> data, size_t& position, std::vector<std::pair<size_t, uint8_t>>& list) {
  list.clear();
  while (position < data.size()) {
    const uint8_t length = data[position];
    if (length == 0) {
      ++position;
      return;
    }
    const auto* name = reinterpret_cast<const char*>(data.data() + position + 1);
    if (data.size() - position < length + 2u || !IsDirectoryName({name, length})) {
      position = data.size();
      return;
    }
    list.emplace_back(position + 1, length);
    position += length + 2u;
  }
}

struct BuiltIndex {
  std::vector<NameIndexEntry> entries;
  std::string names;
};

// The entries in the order the tree is built from the file, which visits
// each directory as its list comes.
BuiltIndex ReadEntries(std::span<const uint8_t> data, size_t rootLength) {
  BuiltIndex built;
  std::vector<PendingDir> pending{{nullptr, 0, 0, 0, rootLength}};
  std::vector<std::pair<size_t, uint8_t>> list;
  size_t position = 0;
  while (!pending.empty()) {
    const PendingDir dir = pending.back();
    pending.pop_back();
    const auto self = static_cast<uint32_t>(built.entries.size());
    built.entries.push_back({dir.parent, static_cast<uint32_t>(built.names.size()), dir.depth, dir.length, 0});
    built.names.append(reinterpret_cast<const char*>(dir.name), dir.length);
    ReadChildList(data, position, list);
    const size_t before = pending.size();
    for (const auto& [at, length] : list) {
      const std::string_view name(reinterpret_cast<const char*>(data.data() + at), length);
      if (!IsSubdirEntry(data[at + length], name, dir.pathLength)) continue;
      pending.push_back({data.data() + at, length, self, static_cast<uint16_t>(dir.depth + 1),
                         dir.pathLength + 1 + length});
    }
    std::reverse(pending.begin() + static_cast<ptrdiff_t>(before), pending.end());
  }
  return built;
}

// The folded names, sorted, each ended by a 0 byte.
void SortFolded(const BuiltIndex& built, std::vector<NameIndexSorted>& sorted, std::string& folded) {
  std::vector<std::string> upper(built.entries.size());
  std::vector<uint32_t> order;
  for (uint32_t i = 1; i < built.entries.size(); ++i) {
    const NameIndexEntry& e = built.entries[i];
    upper[i] = UpperCase(std::string_view(built.names).substr(e.nameOffset, e.nameLength));
    order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return upper[a] < upper[b]; });
  for (uint32_t i : order) {
    sorted.push_back({i, static_cast<uint32_t>(folded.size())});
    folded += upper[i];
    folded += '\0';
  }
}

// Copies count items to out at offset, which moves past them.
template <typename T>
void Place(std::vector<uint8_t>& out, size_t& offset, const T* data, size_t count) {
  if (count > 0) std::memcpy(out.data() + offset, data, count * sizeof(T));
  offset += count * sizeof(T);
}

std::string IndexFilePath() { return TreeCacheFilePath(CacheFileKind::kNameIndex); }

bool HeaderFits(const IndexHeader& header, size_t bytes) {
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kVersion || header.count == 0)
    return false;
  const uint64_t tables = uint64_t{header.count} * sizeof(NameIndexEntry) +
                          (uint64_t{header.count} - 1) * sizeof(NameIndexSorted);
  return header.namesBytes < bytes && header.foldedBytes < bytes &&
         sizeof header + tables + header.namesBytes + header.foldedBytes == bytes;
}

void PlaceTables(NameIndex& index, const IndexHeader& header) {
  const uint8_t* at = index.map.data + sizeof header;
  index.count = header.count;
  index.entries = reinterpret_cast<const NameIndexEntry*>(at);
  at += size_t{header.count} * sizeof(NameIndexEntry);
  index.sorted = reinterpret_cast<const NameIndexSorted*>(at);
  at += size_t{header.count - 1} * sizeof(NameIndexSorted);
  index.names = reinterpret_cast<const char*>(at);
  index.folded = index.names + header.namesBytes;
  index.namesBytes = header.namesBytes;
  index.foldedBytes = header.foldedBytes;
  index.structureFile = header.structureFile;
}

// The whole structure file, read while it stayed the file of identity.
bool ReadStructureFile(std::vector<uint8_t>& bytes, CacheFileIdentity& identity) {
  const std::string path = StructureFilePath();
  DosHandle handle;
  if (DosCacheFileIdentity(path, identity) != kDosOk || DosOpenCacheFile(path, handle) != kDosOk) return false;
  bytes.resize(DosFileSize(handle));
  size_t total = 0;
  for (size_t done = 1; total < bytes.size() && done > 0; total += done)
    if (DosRead(handle, bytes.data() + total, bytes.size() - total, done) != kDosOk) done = 0;
  DosClose(handle);
  CacheFileIdentity after;
  return total == bytes.size() && DosCacheFileIdentity(path, after) == kDosOk && after == identity;
}

// HostNameOf, without its copy for the names that need none (every name
// without the stand-in's lead byte).
void AppendHostName(std::string& path, std::string_view name) {
  if (name.find('\xE2') == std::string_view::npos) path += name;
  else path += HostNameOf(name);
}

}  // namespace

std::vector<uint8_t> BuildNameIndex(std::span<const uint8_t> structure, size_t rootLength,
                                    const CacheFileIdentity& structureFile) {
  const BuiltIndex built = ReadEntries(structure, rootLength);
  std::vector<NameIndexSorted> sorted;
  std::string folded;
  SortFolded(built, sorted, folded);
  IndexHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kVersion;
  header.count = static_cast<uint32_t>(built.entries.size());
  header.structureFile = structureFile;
  header.namesBytes = built.names.size();
  header.foldedBytes = folded.size();
  std::vector<uint8_t> out(sizeof header + built.entries.size() * sizeof(NameIndexEntry) +
                           sorted.size() * sizeof(NameIndexSorted) + built.names.size() + folded.size());
  size_t offset = 0;
  Place(out, offset, &header, 1);
  Place(out, offset, built.entries.data(), built.entries.size());
  Place(out, offset, sorted.data(), sorted.size());
  Place(out, offset, built.names.data(), built.names.size());
  Place(out, offset, folded.data(), folded.size());
  return out;
}

void WriteNameIndex(std::span<const uint8_t> structure) {
  CacheFileIdentity identity;
  // A file of another length is another save's, made meanwhile.
  if (DosCacheFileIdentity(StructureFilePath(), identity) != kDosOk || identity.bytes != structure.size()) return;
  const std::vector<uint8_t> index = BuildNameIndex(structure, session.treeDrive.size(), identity);
  DosWriteCacheFile(IndexFilePath(), index.data(), index.size());
}

bool RefreshNameIndex() {
  {
    NameIndex index;
    if (OpenNameIndex(index)) return true;
  }
  std::vector<uint8_t> bytes;
  CacheFileIdentity identity;
  if (!session.saveEnabled || !ReadStructureFile(bytes, identity)) return false;
  const std::vector<uint8_t> index = BuildNameIndex(bytes, session.treeDrive.size(), identity);
  return DosWriteCacheFile(IndexFilePath(), index.data(), index.size()) == kDosOk;
}

NameIndex::~NameIndex() { DosUnmapCacheFile(map); }

bool OpenNameIndex(NameIndex& index) {
  DosUnmapCacheFile(index.map);
  CacheFileIdentity structure;
  if (DosCacheFileIdentity(StructureFilePath(), structure) != kDosOk) return false;
  if (DosMapCacheFile(IndexFilePath(), index.map) != kDosOk || index.map.bytes < sizeof(IndexHeader)) return false;
  IndexHeader header;
  std::memcpy(&header, index.map.data, sizeof header);
  if (!HeaderFits(header, index.map.bytes) || !(header.structureFile == structure)) {
    DosUnmapCacheFile(index.map);
    return false;
  }
  PlaceTables(index, header);
  return true;
}

std::string_view IndexEntryName(const NameIndex& index, uint32_t entry) {
  if (entry >= index.count) return {};
  const NameIndexEntry& e = index.entries[entry];
  if (uint64_t{e.nameOffset} + e.nameLength > index.namesBytes) return {};
  return {index.names + e.nameOffset, e.nameLength};
}

std::string IndexDosPath(const NameIndex& index, uint32_t entry) {
  std::vector<uint32_t> chain;
  for (uint32_t at = entry; at != 0; at = index.entries[at].parent) {
    // A parent always comes before its children: anything else is damage.
    if (at >= index.count || index.entries[at].parent >= at) return {};
    chain.push_back(at);
  }
  std::string path = session.treeDrive;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (path += '\\') += IndexEntryName(index, *it);
  return chain.empty() ? path + '\\' : path;
}

std::string_view IndexFoldedName(const NameIndex& index, uint32_t pos) {
  const uint64_t offset = index.sorted[pos].foldedOffset;
  if (offset >= index.foldedBytes) return {};
  const char* start = index.folded + offset;
  const void* end = std::memchr(start, '\0', index.foldedBytes - offset);
  return {start, end ? static_cast<size_t>(static_cast<const char*>(end) - start) : 0};
}

std::pair<uint32_t, uint32_t> IndexPrefixRange(const NameIndex& index, std::string_view upperPrefix) {
  uint32_t first = 0, last = index.count - 1;
  auto below = [&](uint32_t pos) { return IndexFoldedName(index, pos) < upperPrefix; };
  auto within = [&](uint32_t pos) { return IndexFoldedName(index, pos).substr(0, upperPrefix.size()) <= upperPrefix; };
  // Binary searches over positions, as partition_point does over values.
  for (uint32_t n = last - first; n > 0;) {
    const uint32_t half = n / 2;
    if (below(first + half)) { first += half + 1; n -= half + 1; } else { n = half; }
  }
  uint32_t end = first;
  for (uint32_t n = last - end; n > 0;) {
    const uint32_t half = n / 2;
    if (within(end + half)) { end += half + 1; n -= half + 1; } else { n = half; }
  }
  return {first, end};
}

// The sorted position whose folded name holds the byte at offset.
uint32_t SortedPositionAt(const NameIndex& index, uint64_t offset) {
  uint32_t first = 0;
  for (uint32_t n = index.count - 1; n > 0;) {
    const uint32_t half = n / 2;
    if (index.sorted[first + half].foldedOffset <= offset) { first += half + 1; n -= half + 1; } else { n = half; }
  }
  return first - 1;
}

namespace {

// Below this many bytes of names a searcher thread costs more than it saves.
constexpr uint64_t kBytesPerSearcher = 2 << 20;
constexpr unsigned kMostSearchers = 8;

struct FoldedPart {
  uint64_t from, to;  // offsets into the folded names, each at a name's start
};

// Where the folded name that holds the byte at offset ends, past its 0.
uint64_t NameEndAfter(const NameIndex& index, uint64_t offset) {
  const void* end = std::memchr(index.folded + offset, '\0', index.foldedBytes - offset);
  return end ? static_cast<uint64_t>(static_cast<const char*>(end) - index.folded) + 1 : index.foldedBytes;
}

// The folded names cut into about parts equal parts, each ending at a name's
// end.
std::vector<FoldedPart> FoldedParts(const NameIndex& index, unsigned parts) {
  std::vector<FoldedPart> cut;
  uint64_t from = 0;
  for (unsigned i = 1; i < parts; ++i) {
    const uint64_t share = index.foldedBytes / parts * i;
    if (share < from) continue;  // a long name took this share
    const uint64_t to = NameEndAfter(index, share);
    cut.push_back({from, to});
    from = to;
  }
  if (from < index.foldedBytes) cut.push_back({from, index.foldedBytes});
  return cut;
}

// The sorted positions of the names in part that hold upperPart, in order,
// at most atMost of them.
std::vector<uint32_t> PositionsHolding(const NameIndex& index, std::string_view upperPart, FoldedPart part,
                                       size_t atMost) {
  std::vector<uint32_t> found;
  const char* end = index.folded + part.to;
  for (const char* at = index.folded + part.from; at < end && found.size() < atMost;) {
    const auto* hit = static_cast<const char*>(memmem(at, static_cast<size_t>(end - at), upperPart.data(), upperPart.size()));
    if (!hit) break;
    const uint32_t pos = SortedPositionAt(index, static_cast<uint64_t>(hit - index.folded));
    if (pos >= index.count - 1) break;
    found.push_back(pos);
    // On to the next name: a name is found once, however often it holds the part.
    const auto* nameEnd = static_cast<const char*>(std::memchr(hit, '\0', static_cast<size_t>(end - hit)));
    if (!nameEnd) break;
    at = nameEnd + 1;
  }
  return found;
}

unsigned SearcherCount(const NameIndex& index) {
  const uint64_t byBytes = index.foldedBytes / kBytesPerSearcher;
  const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp<uint64_t>(byBytes, 1, std::min(processors, kMostSearchers)));
}

// Each part searched on a thread of its own, the first on this one; a part
// whose thread cannot start is searched here too.
std::vector<std::vector<uint32_t>> SearchParts(const NameIndex& index, std::string_view upperPart,
                                               const std::vector<FoldedPart>& parts, size_t atMost) {
  std::vector<std::vector<uint32_t>> found(parts.size());
  std::vector<std::thread> searchers;
  for (size_t i = 1; i < parts.size(); ++i) {
    try {
      searchers.emplace_back([&, i] { found[i] = PositionsHolding(index, upperPart, parts[i], atMost); });
    } catch (const std::system_error&) {
      found[i] = PositionsHolding(index, upperPart, parts[i], atMost);
    }
  }
  if (!parts.empty()) found[0] = PositionsHolding(index, upperPart, parts[0], atMost);
  for (std::thread& searcher : searchers) searcher.join();
  return found;
}

}  // namespace

void ForEachIndexContaining(const NameIndex& index, std::string_view upperPart,
                            const std::function<bool(uint32_t)>& visit, size_t atMost, unsigned searchers) {
  if (upperPart.empty() || index.count < 2) return;
  // The names are read through once, by several threads when there are many.
  if (searchers == 0) searchers = SearcherCount(index);
  const auto found = SearchParts(index, upperPart, FoldedParts(index, searchers), atMost);
  for (const std::vector<uint32_t>& part : found)
    for (uint32_t pos : part)
      if (!visit(index.sorted[pos].entry)) return;
}

bool IndexHoldsPath(const NameIndex& index, std::string_view path) {
  const size_t cut = path.rfind('\\');
  if (cut == std::string_view::npos || !path.starts_with(session.treeDrive)) return false;
  if (path.size() == session.treeDrive.size() + 1) return true;  // the root
  const std::string_view name = path.substr(cut + 1);
  const std::string upper = UpperCase(name);
  const auto [first, last] = IndexPrefixRange(index, upper);
  for (uint32_t pos = first; pos < last; ++pos) {
    const uint32_t entry = index.sorted[pos].entry;
    if (IndexEntryName(index, entry) == name && IndexDosPath(index, entry) == path) return true;
  }
  return false;
}

void ForEachIndexHostPath(const NameIndex& index, const std::function<bool(const std::string&)>& visit) {
  std::string root;
  if (DosToHostPath(session.treeDrive + "\\", root) != kDosOk) return;
  if (root == "/") root.clear();
  std::vector<size_t> lengths{root.size()};  // of the path at each depth
  std::string path = root;
  for (uint32_t i = 0; i < index.count; ++i) {
    const NameIndexEntry& e = index.entries[i];
    if (i > 0 && (e.depth == 0 || e.depth > lengths.size())) return;  // damage
    if (i > 0) {
      lengths.resize(e.depth);
      path.resize(lengths.back());
      path += '/';
      AppendHostName(path, IndexEntryName(index, i));
      lengths.push_back(path.size());
    }
    if (!visit(path.empty() ? std::string("/") : path)) return;
  }
}
