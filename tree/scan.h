// Building the tree: by searching every directory of the current drive, or
// from the structure file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tree/dir_tree.h"

// Told of each directory a scan reaches, as it reaches it, and of nullptr
// when the scan is done.
using ScanProgress = void (*)(const DirNode* reached);

// Frees the current tree and builds a new one: from the structure file
// (fromFile; one that cannot be read is scanned instead, see treeFromFile)
// or by scanning the drive.  False when memory ran out: the tree is then
// freed, and the caller reports "Not enough memory".
[[nodiscard]] bool BuildTree(bool fromFile, ScanProgress onReached = nullptr);

// ---- The skip list ----------------------------------------------------------
// ZAV_SKIP names the directories whose contents no scan enters: they stay
// in the tree as leaves.  Names are exact (case kept), separated by ':'; a
// ':' inside a name is written "\:".  Unset: ".git"; empty: none.
std::vector<std::string> ParseSkipList(std::string_view text);
// Reads ZAV_SKIP afresh; every scan does, so every run mode builds the same
// tree.
void ReadSkipList();
bool IsSkippedName(std::string_view name);
