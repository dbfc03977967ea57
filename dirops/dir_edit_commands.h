// Creating, renaming and deleting directories of the tree's drive, in the
// tree and on disk together: F5, F4 and F6.
#pragma once

#include <string>
#include <string_view>

#include "tree/dir_tree.h"
#include "treeview/tree_view.h"

// Edits name in place over node's name in the tree view; false when the
// edit was abandoned with Esc (name is then as given).
bool EditNodeName(const DirNode* node, std::string& name);
// Renames a file or directory, or moves it within its drive; never replaces
// an existing entry.  The DOS error code, 0 on success.
int RenameEntry(std::string_view oldPath, std::string_view newPath);

TreeRedraw RenameDirectory();  // F4
TreeRedraw CreateDirectory();  // F5
TreeRedraw DeleteDirectory();  // F6
