// Node memory: nodes come from chunks of fixed records with a free list for
// nodes freed one by one, names from one arena.  A whole tree is released at
// once, chunk by chunk, so freeing a million nodes costs a few hundred calls
// instead of a million.
//
// The arena is a range of address space reserved up front and made usable
// as it fills, so that it never moves: a name is a 32-bit offset into it,
// and the structure file is read straight into it and keeps the names of
// the tree built from it where they lie.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tree/dir_tree.h"
#include "tree/node_memory.h"

char* nameArena = nullptr;

namespace {

// The first chunk a little under 256 KiB, so that with malloc's own header
// it still fills a whole number of pages and a small tree stays small; the
// others 2 MiB, one huge page each where the system gives them, so that a
// large tree costs a page fault per 37,000 nodes instead of one per 73 (a
// fault costs microseconds, more than the nodes it brings).
constexpr size_t kSmallChunkBytes = 256 * 1024 - 64;
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLargeChunkBytes = kHugePage;
constexpr size_t kMaxNameLength = 255;  // what nameLength holds
// Offsets are 32-bit; smaller reservations are tried when the address space
// is limited (ulimit -v).
constexpr size_t kLargestArena = size_t{1} << 32;
constexpr size_t kSmallestArena = size_t{16} << 20;
constexpr size_t kCommitStep = size_t{4} << 20;

struct NameArena {
  size_t reserved = 0;   // bytes of address space
  size_t committed = 0;  // of those, usable
  size_t used = 0;
  bool hugePages = false;
};

// An arena that grows past this takes huge pages where the system gives
// them: a large structure file is then read with a few faults instead of
// one per 4 KiB, while a small tree keeps small pages.
constexpr size_t kHugeArena = size_t{1} << 20;

struct NodePool {
  std::vector<DirNode*> chunks;
  size_t chunkBytesTotal = 0;
  size_t nodesInLastChunk = 0;
  size_t usedInLastChunk = 0;   // equal: a chunk is needed
  DirNode* freeList = nullptr;  // linked through next
  int32_t live = 0;
  int32_t limit = 0;
};

NodePool nodes;
NameArena names;

bool AddNodeChunk() {
  const bool small = nodes.chunks.empty();
  const size_t bytes = small ? kSmallChunkBytes : kLargeChunkBytes;
  void* chunk = small ? std::malloc(bytes) : std::aligned_alloc(kHugePage, bytes);
  if (!chunk) return false;
  // The vector's own growth may fail too; keep the chunk only if recorded.
  try {
    nodes.chunks.push_back(static_cast<DirNode*>(chunk));
  } catch (...) {
    std::free(chunk);
    return false;
  }
  if (!small) madvise(chunk, bytes, MADV_HUGEPAGE);  // a hint: refused is as good
  nodes.chunkBytesTotal += bytes;
  nodes.nodesInLastChunk = bytes / sizeof(DirNode);
  nodes.usedInLastChunk = 0;
  return true;
}

DirNode* TakeNodeRecord() {
  if (nodes.freeList) {
    DirNode* node = nodes.freeList;
    nodes.freeList = node->next;
    return node;
  }
  if (nodes.usedInLastChunk == nodes.nodesInLastChunk && !AddNodeChunk()) return nullptr;
  return nodes.chunks.back() + nodes.usedInLastChunk++;
}

// Address space only: no memory is used or promised until committed.  The
// start is aligned to a huge page.
bool ReserveArena() {
  for (size_t size = kLargestArena; size >= kSmallestArena; size /= 4) {
    void* range = mmap(nullptr, size + kHugePage, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) continue;
    auto start = reinterpret_cast<uintptr_t>(range);
    uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(range, aligned - start);
    munmap(reinterpret_cast<char*>(aligned) + size, kHugePage - (aligned - start));
    nameArena = reinterpret_cast<char*>(aligned);
    names.reserved = size;
    return true;
  }
  return false;
}

// Makes the arena usable up to at least bytes; where the system keeps
// account of memory, this is where its refusal shows.
bool CommitArena(size_t bytes) {
  if (bytes > names.reserved) return false;
  size_t target = (bytes + kCommitStep - 1) / kCommitStep * kCommitStep;
  if (target > names.reserved) target = names.reserved;
  if (mprotect(nameArena + names.committed, target - names.committed,
               PROT_READ | PROT_WRITE) != 0)
    return false;
  names.committed = target;
  if (!names.hugePages && bytes >= kHugeArena) {
    madvise(nameArena, names.reserved, MADV_HUGEPAGE);  // a hint: refused is as good
    names.hugePages = true;
  }
  return true;
}

// Gives the arena's memory back to the system; the reservation stays.
void ReleaseArena() {
  names.used = 0;
  if (names.committed == 0) return;
  void* again = mmap(nameArena, names.committed, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
  if (again == MAP_FAILED) {
    // The range stays usable as it is; only its pages go.
    madvise(nameArena, names.committed, MADV_DONTNEED);
    return;
  }
  names.committed = 0;
  names.hugePages = false;
}

// The longest prefix of name of at most maxBytes bytes that does not end
// inside a UTF-8 character.
size_t CutLength(std::string_view name, size_t maxBytes) {
  if (name.size() <= maxBytes) return name.size();
  size_t length = maxBytes;
  while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  return length;
}

}  // namespace

char* TakeNameBytes(size_t count) {
  if (!nameArena && !ReserveArena()) return nullptr;
  if (count > names.committed - names.used && !CommitArena(names.used + count)) return nullptr;
  char* bytes = nameArena + names.used;
  names.used += count;
  return bytes;
}

size_t NameBytesLeft() {
  if (!nameArena && !ReserveArena()) return 0;
  return names.reserved - names.used;
}

void GiveBackNameBytes(size_t count) { names.used -= count < names.used ? count : names.used; }

DirNode* AllocateNode() {
  if (nodes.limit > 0 && nodes.live >= nodes.limit) return nullptr;
  DirNode* node = TakeNodeRecord();
  if (!node) return nullptr;
  ++nodes.live;
  *node = DirNode{};
  node->color = tree.templateColor;
  return node;
}

void FreeNode(DirNode* node) {
  if (!node) return;
  // The name's bytes stay in the arena until the tree is freed as a whole.
  node->next = nodes.freeList;
  nodes.freeList = node;
  --nodes.live;
}

void FreeTree() {
  for (DirNode* chunk : nodes.chunks) std::free(chunk);
  nodes.chunks.clear();
  nodes.chunks.shrink_to_fit();
  nodes.chunkBytesTotal = 0;
  nodes.nodesInLastChunk = 0;
  nodes.usedInLastChunk = 0;
  nodes.freeList = nullptr;
  nodes.live = 0;
  ReleaseArena();
  tree.treeRoot = nullptr;
  tree.cursorNode = nullptr;
  tree.lastNode = nullptr;
}

void SetNodeLimit(int32_t limit) { nodes.limit = limit; }

size_t TreeMemoryBytes() {
  return nodes.chunkBytesTotal + nodes.chunks.capacity() * sizeof(DirNode*) + names.used;
}


bool SetNodeName(DirNode* node, std::string_view name) {
  size_t length = CutLength(name, kMaxNameLength);
  if (length == 0) {
    node->nameOffset = 0;
    node->nameLength = 0;
    return true;
  }
  char* bytes = TakeNameBytes(length);
  if (!bytes) return false;
  std::memcpy(bytes, name.data(), length);
  SetNodeNameInArena(node, bytes, static_cast<uint8_t>(length));
  return true;
}
