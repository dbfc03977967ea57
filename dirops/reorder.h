// F7: moving a directory up and down among its siblings.  Nothing on disk
// changes; the order lives in the tree and lasts through the structure file.
#pragma once

#include "tree/dir_tree.h"
#include "treeview/tree_view.h"

// Runs the reorder mode until Enter (keep the order) or Esc (the tree is
// loaded again as it was last saved).
TreeRedraw ReorderMode();
// Exchanges x with its next sibling, subtrees included; with none (or no
// next sibling) it only beeps.
void SwapWithNextSibling(DirNode* x);
