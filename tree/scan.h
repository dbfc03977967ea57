// Building the tree: by searching every directory of the current drive, or
// from the structure file.
#pragma once

#include "tree/dir_tree.h"

// Told of each directory a scan reaches, as it reaches it, and of nullptr
// when the scan is done.
using ScanProgress = void (*)(const DirNode* reached);

// Frees the current tree and builds a new one: from the structure file
// (fromFile; one that cannot be read is scanned instead, see treeFromFile)
// or by scanning the drive.  False when memory ran out: the tree is then
// freed, and the caller reports "Not enough memory".
[[nodiscard]] bool BuildTree(bool fromFile, ScanProgress onReached = nullptr);
