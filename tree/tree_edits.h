// Edits that keep the tree in step with the disk, and loading the tree.
#pragma once

#include <string_view>
#include <unordered_set>

#include "tree/dir_tree.h"
#include "tree/scan.h"

void Renumber(DirNode* start, int level, int32_t line);
DirNode* LastChild(DirNode* node);
// Appends a directory named name as node's last child and moves node to
// it.  False, with the tree unchanged, at the level limit (reported here),
// without memory, or for a name no directory can have.
bool AddChild(DirNode*& node, std::string_view name);
// Takes the cursor node and its subtree out of the tree; the cursor goes to
// the previous sibling, or for a first child to the next one, else the
// parent.  The caller
// redraws (the view's RedrawAfterEdit).
void RemoveCursorNode();
// Takes child and its subtree out of the outline and the sibling chain and
// frees them; a cursor among them goes to the parent.  previousSibling is
// the sibling before child (nullptr for a first child), which a walk over
// the children knows: many cut in one walk cost no search each.  The layout
// is the caller's to renumber.  Nodes cut leave watched.
void CutSubtree(DirNode* child, DirNode* previousSibling,
                std::unordered_set<DirNode*>* watched = nullptr);
bool AddPath(std::string_view path);
// The node of path in a scanned tree; a path inside a directory on the skip
// list, which no scan enters, is added.  nullptr when it is not there.
DirNode* FindInScannedTree(std::string_view path);
// The tree for the start directory: from the structure file when there is
// one (the start directory added when it is missing), else by a scan that tells
// onReached.  False when memory ran out (see BuildTree).
[[nodiscard]] bool LoadTree(ScanProgress onReached);
// The node of path (on the tree's drive), added to the tree when it is
// missing ("Smart update"; outside the browse the file is written at once).
// nullptr when it cannot be added.
DirNode* PlacePath(std::string_view path);
