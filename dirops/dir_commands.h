// The directory and disk commands of the tree modes: drives, disk space,
// create, rename and delete, reorder, subtree size and kill tree.
#pragma once

#include "treeview/tree_commands.h"

extern const TreeCommands kDirCommands;
