// The directory under the cursor with every directory below it: Ctrl-S sums
// the space its files take, Ctrl-K deletes it from disk and tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/dos.h"
#include "tree/dir_tree.h"
#include "treeview/tree_view.h"

// The bytes of the blocks the files of node's subtree take on the disk, as
// the file system reports them: a file of several names once, the
// directories themselves nothing.  Only directories of the tree that lie
// on node's volume count: another volume mounted inside is never entered.
uint64_t SubtreeBytes(const DirNode* node);

// Deletes the files and directories inside dir, depth first, and dir
// itself unless it is a drive's root.  Never follows a link nor enters
// another volume.  goOn is asked between two entries; false stops there.
TreeDeletion DeleteTreeOnDisk(const std::string& dir, const std::function<bool()>& goOn);

// Whether Ctrl-K refuses node of drive letter: the root of a drive that is
// the host's own "/".
bool KillRefused(const DirNode* node, char letter);

TreeRedraw SubtreeSize();  // Ctrl-S
TreeRedraw KillTree();     // Ctrl-K
