// The directory under the cursor with every directory below it: Ctrl-S sums
// the space its files take, Ctrl-K deletes it from disk and tree.
#pragma once

#include <cstdint>
#include <string>

#include "tree/dir_tree.h"

// The bytes the files of node's subtree take (each rounded up to whole
// clusters); the directories of the tree only.
uint64_t SubtreeBytes(const DirNode* node, uint64_t clusterSize);
// The cluster size of the drive (the file system's block), never 0.
uint64_t ClusterSizeOf(char letter);

// Deletes the files and directories inside dir, depth first, and dir
// itself unless it is a drive's root.  Never follows a link nor enters
// another volume.  True when nothing was left behind.
bool DeleteTreeOnDisk(const std::string& dir);

// Whether Ctrl-K refuses node of drive letter: the root of a drive that is
// the host's own "/".
bool KillRefused(const DirNode* node, char letter);

void SubtreeSize();  // Ctrl-S
void KillTree();     // Ctrl-K
