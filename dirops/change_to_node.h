// Changing to a directory found by name or by file search, outside the full
// screen, and saying so on the console.
#pragma once

#include "tree/dir_tree.h"

void ChangeToNode(DirNode* target);
