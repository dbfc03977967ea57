// The directory tree: one DirNode per directory of the tree's drive, laid out
// as an outline (depth-first pre-order; a first child shares its parent's
// line), with the path operations over it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

// The directory's modification time when its children were listed, in
// nanoseconds since 1970; or one of these.
constexpr int64_t kTimeUnknown = 0;     // read from a file without times
constexpr int64_t kTimeNotListed = -1;  // added without its own listing

// One directory.  Nodes come from the tree's pool and names from its name
// arena, so a node is a small fixed record (64 bytes on 64-bit hosts, one
// cache line): a million directories fit in 64 MB plus their names.
struct DirNode {
  DirNode* parent;
  DirNode* prev;         // previous node in outline order
  DirNode* next;         // next node in outline order
  DirNode* nextSibling;
  DirNode* firstChild;
  int64_t listedTime;    // see kTimeUnknown
  uint32_t nameOffset;   // of the name in the name arena (not NUL-terminated)
  int32_t line;          // outline line, from 1
  uint16_t level;        // 0 for the root; its column follows (NodeColumn)
  uint8_t nameLength;    // 1..255 (host names hold up to 255 bytes)
  uint8_t color;
  uint8_t attr;          // DOS attribute byte as found (10h set)
};

// The start of the name arena, where every name lies (tree/node_pool.cpp);
// NodeName is inline because the jump and the outline walks ask it for
// every directory.
extern char* nameArena;
inline std::string_view NodeName(const DirNode* node) {
  return {nameArena + node->nameOffset, node->nameLength};
}
// Gives node a new name (copied into the arena); false without memory.
bool SetNodeName(DirNode* node, std::string_view name);

constexpr uint8_t kDefaultLevelWidth = 15;

constexpr int kListingsBeforeThreads = 200;

// The one tree there is at a time, of the drive in session.treeDrive.
struct DirTree {
  DirNode* treeRoot = nullptr;
  DirNode* cursorNode = nullptr;
  DirNode* lastNode = nullptr;   // last in outline order
  int32_t lineCount = 0;
  int32_t nodeCount = 0;
  int32_t builtNodeCount = 0;    // nodes when it was built or read
  // Screen columns per level of the outline (the ZAV item W:, 15 to 40).
  uint8_t levelWidth = kDefaultLevelWidth;
  bool treeFromFile = false;
  uint8_t templateColor = 0;     // color of every new node (the tree colour)
  bool treeSaved = false;        // the structure file holds this tree
  // When the drive was scanned for this tree (nanoseconds since 1970; 0:
  // not known), and whether a directory's recorded time changed since the
  // times were last saved.
  int64_t scannedAt = 0;
  bool timesChanged = false;
  // Every directory's time was compared with the disk since the tree was
  // built: another miss stands, as in a tree scanned in this run.
  bool timesChecked = false;
  // The structure file's own modification time as read or written last:
  // the times file belongs to that file.
  int64_t structureFileTime = 0;
  // Structure files found read-only (reported once, never written again).
  std::vector<std::string> readOnlyFiles;
  // The scan starts its threads once it has listed this many directories by
  // itself: smaller trees are scanned before threads would pay off.  Tests
  // lower it to have threads on small trees.
  int listingsBeforeThreads = kListingsBeforeThreads;
};
extern DirTree tree;

// The outline column of a level: 1 for the root, else levelWidth *
// (level - 1) + 5.  It follows from the level alone, so the width can
// change without touching a node.
inline int32_t ColumnOfLevel(int level) {
  return level == 0 ? 1 : tree.levelWidth * (level - 1) + 5;
}
inline int32_t NodeColumn(const DirNode* node) { return ColumnOfLevel(node->level); }
// Frees the nodes and puts the state back as it was at start-up, the
// node limit included.
void ResetTree();

// AddChild gives no children below this level: the deepest a path can
// reach ("C:", then a separator and at least one byte a level), so every
// directory the scan can show may get one.
constexpr int kMaxEditLevel = static_cast<int>((kMaxPathBytes - 2) / 2);

// ---- Node memory ----------------------------------------------------------
// A new node copied from the template, or nullptr when the limit is reached
// or memory is exhausted.
DirNode* AllocateNode();
void FreeNode(DirNode* node);
// Frees every node and name of the tree at once; treeRoot := nullptr.
void FreeTree();
// Tests: at most limit nodes may be live at once (0 = no limit).
void SetNodeLimit(int32_t limit);
// Bytes held by the pool and arena (for the benchmarks).
size_t TreeMemoryBytes();

// ---- Paths ----------------------------------------------------------------
// Removes the last component, keeping the backslash after the drive colon.
void CutLastComponent(std::string& path);
// Appends a backslash unless path ends with one, then name.
void AppendName(std::string& path, std::string_view name);
std::string PathOfNode(const DirNode* node);
void CursorPath();  // workPath := PathOfNode(cursorNode)
// Steps node to the next node in outline order, keeping path its path;
// node becomes nullptr after the last node.
void NextInOutline(DirNode*& node, std::string& path);
// The first node in outline order whose path equals path (byte for byte).
DirNode* FindNode(std::string_view path);
void SetNodeColor(std::string_view path, uint8_t attribute);
// The last node of node's subtree in outline order.
DirNode* LastInSubtree(DirNode* node);

// Tests: checks every layout invariant; returns an empty string when all
// hold, else a description of the first broken one.
std::string CheckLayout();
