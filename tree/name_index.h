// The name index: beside the structure file, every directory of it with its
// parent and name, and the names in capitals sorted, so that a jump by name
// or a completion finds its directories without building the tree.  It
// records which structure file it was made from and is ignored when that is
// not the one beside it; the structure file keeps its format.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

// One directory, in the structure file's outline order (the root first):
// its position there is its place in the times file too.
struct NameIndexEntry {
  uint32_t parent;      // the entry of its parent (below its own); the root's is 0
  uint32_t nameOffset;  // into the names
  uint16_t depth;       // 0 for the root
  uint8_t nameLength;   // 0 for the root
  uint8_t reserved;
};
static_assert(sizeof(NameIndexEntry) == 12);

// The names in capitals, in byte order: entry and where its name lies in
// the folded names (each ended by a 0 byte).
struct NameIndexSorted {
  uint32_t entry;
  uint32_t foldedOffset;
};

// The index of a structure file whose bytes are structure (as the reader
// takes them: damage ends the data, entries it skips are left out), made for
// the structure file of that identity on a drive whose DOS root path
// ("C:") is rootLength long.
std::vector<uint8_t> BuildNameIndex(std::span<const uint8_t> structure, size_t rootLength,
                                    const CacheFileIdentity& structureFile);
// After the structure file of treeDrive was written with structure: the
// index beside it.  A failure only leaves the index out of step, so unused.
void WriteNameIndex(std::span<const uint8_t> structure);
// Makes the index of treeDrive from its structure file when it is missing or
// belongs to another (not with /N); true when the index then belongs.
bool RefreshNameIndex();

// An index opened for reading, mapped.
struct NameIndex {
  MappedCacheFile map;
  const NameIndexEntry* entries = nullptr;
  const NameIndexSorted* sorted = nullptr;  // count - 1: the root has no name
  const char* names = nullptr;
  const char* folded = nullptr;
  uint32_t count = 0;
  uint64_t namesBytes = 0;
  uint64_t foldedBytes = 0;
  CacheFileIdentity structureFile;
  NameIndex() = default;
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;
  ~NameIndex();
};
// The index of treeDrive, when it is whole and belongs to the structure file
// there now.
bool OpenNameIndex(NameIndex& index);

// An entry's own name; empty for the root and for damage.
std::string_view IndexEntryName(const NameIndex& index, uint32_t entry);
// Its DOS path ("C:\SRC\ZAV"); empty for damage.
std::string IndexDosPath(const NameIndex& index, uint32_t entry);
// The folded name at position pos of the sorted names.
std::string_view IndexFoldedName(const NameIndex& index, uint32_t pos);
// The positions [first, last) of the sorted names that start with
// upperPrefix (in UpperCase form).
std::pair<uint32_t, uint32_t> IndexPrefixRange(const NameIndex& index, std::string_view upperPrefix);
// Each entry whose folded name holds upperPart, in the order of the sorted
// names, until visit returns false; a caller that stops after atMost
// entries says so, and no more are looked for.  The names are read by
// searchers threads at once (0: as many as their length makes worth it).
void ForEachIndexContaining(const NameIndex& index, std::string_view upperPart,
                            const std::function<bool(uint32_t)>& visit, size_t atMost = SIZE_MAX,
                            unsigned searchers = 0);
// Whether the index holds the directory of DOS path path.
bool IndexHoldsPath(const NameIndex& index, std::string_view path);
// Each entry in outline order with its host path, until visit returns false.
void ForEachIndexHostPath(const NameIndex& index, const std::function<bool(const std::string&)>& visit);
