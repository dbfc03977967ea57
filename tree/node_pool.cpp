// Node memory: nodes come from chunks of fixed records with a free list for
// nodes freed one by one, names from an arena of large chunks.  A whole tree
// is released at once, chunk by chunk, so freeing a million nodes costs a few
// hundred calls instead of a million.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tree/dir_tree.h"

namespace {

// Chunks a little under 256 KiB, so that with malloc's own header a chunk
// still fills a whole number of pages and no page is touched for a few bytes.
constexpr size_t kChunkBytes = 256 * 1024 - 64;
constexpr size_t kNodesPerChunk = kChunkBytes / sizeof(DirNode);
constexpr size_t kArenaChunkBytes = kChunkBytes;
constexpr size_t kMaxNameLength = 255;  // what nameLength holds

struct NamePool {
  std::vector<char*> chunks;
  size_t chunkBytesTotal = 0;
  char* free = nullptr;  // next free byte of the newest chunk
  size_t left = 0;       // bytes left in the newest chunk
};

struct NodePool {
  std::vector<DirNode*> chunks;
  size_t usedInLastChunk = kNodesPerChunk;  // forces a chunk on first use
  DirNode* freeList = nullptr;              // linked through next
  int32_t live = 0;
  int32_t limit = 0;
};

NodePool nodes;
NamePool names;

bool AddNodeChunk() {
  auto* chunk = static_cast<DirNode*>(std::malloc(kNodesPerChunk * sizeof(DirNode)));
  if (!chunk) return false;
  // The vector's own growth may fail too; keep the chunk only if recorded.
  try {
    nodes.chunks.push_back(chunk);
  } catch (...) {
    std::free(chunk);
    return false;
  }
  nodes.usedInLastChunk = 0;
  return true;
}

DirNode* TakeNodeRecord() {
  if (nodes.freeList) {
    DirNode* node = nodes.freeList;
    nodes.freeList = node->next;
    return node;
  }
  if (nodes.usedInLastChunk == kNodesPerChunk && !AddNodeChunk()) return nullptr;
  return nodes.chunks.back() + nodes.usedInLastChunk++;
}

// count bytes in the arena, or nullptr without memory.
char* TakeNameBytes(size_t count) {
  if (count > names.left) {
    size_t size = count > kArenaChunkBytes ? count : kArenaChunkBytes;
    auto* chunk = static_cast<char*>(std::malloc(size));
    if (!chunk) return nullptr;
    try {
      names.chunks.push_back(chunk);
    } catch (...) {
      std::free(chunk);
      return nullptr;
    }
    names.chunkBytesTotal += size;
    names.free = chunk;
    names.left = size;
  }
  char* bytes = names.free;
  names.free += count;
  names.left -= count;
  return bytes;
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

DirNode* AllocateNode() {
  if (nodes.limit > 0 && nodes.live >= nodes.limit) return nullptr;
  DirNode* node = TakeNodeRecord();
  if (!node) return nullptr;
  ++nodes.live;
  *node = DirNode{};
  node->color = templateColor;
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
  nodes.usedInLastChunk = kNodesPerChunk;
  nodes.freeList = nullptr;
  nodes.live = 0;
  for (char* chunk : names.chunks) std::free(chunk);
  names.chunks.clear();
  names.chunks.shrink_to_fit();
  names.chunkBytesTotal = 0;
  names.free = nullptr;
  names.left = 0;
  treeRoot = nullptr;
  cursorNode = nullptr;
  lastNode = nullptr;
}

void SetNodeLimit(int32_t limit) { nodes.limit = limit; }

size_t TreeMemoryBytes() {
  return nodes.chunks.size() * kNodesPerChunk * sizeof(DirNode) +
         nodes.chunks.capacity() * sizeof(DirNode*) + names.chunkBytesTotal +
         names.chunks.capacity() * sizeof(char*);
}

std::string_view NodeName(const DirNode* node) {
  return {node->nameBytes, node->nameLength};
}

bool SetNodeName(DirNode* node, std::string_view name) {
  size_t length = CutLength(name, kMaxNameLength);
  if (length == 0) {
    node->nameBytes = nullptr;
    node->nameLength = 0;
    return true;
  }
  char* bytes = TakeNameBytes(length);
  if (!bytes) return false;
  std::memcpy(bytes, name.data(), length);
  node->nameBytes = bytes;
  node->nameLength = static_cast<uint8_t>(length);
  return true;
}
