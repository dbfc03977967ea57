// Inside the tree layer: the name arena, for the builders that place names
// in it themselves.  The arena is one contiguous range of memory, so a name
// is a 32-bit offset from its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tree/dir_tree.h"

// nameArena (tree/dir_tree.h) is the start of the arena; names are
// nameArena + nameOffset.

inline std::string_view NameInArena(const DirNode* node) {
  return {nameArena + node->nameOffset, node->nameLength};
}

// count bytes at the end of the arena, or nullptr without memory.  They stay
// until the tree is freed, so data read into them (the structure file) can
// hold the names of the tree built from it.
char* TakeNameBytes(size_t count);
// How many bytes the arena can still give at most (its address space; the
// memory itself may run out sooner).
size_t NameBytesLeft();
// Gives back the last count bytes taken (the part of a read that the data
// did not fill).
void GiveBackNameBytes(size_t count);
// node's name := the length bytes at bytes, which lie in the arena.
inline void SetNodeNameInArena(DirNode* node, const char* bytes, uint8_t length) {
  node->nameOffset = static_cast<uint32_t>(bytes - nameArena);
  node->nameLength = length;
}
