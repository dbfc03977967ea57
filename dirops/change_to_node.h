// Changing to a chosen directory: one found by name or by file search,
// outside the full screen, saying so on the console; and the tree after
// Enter could not change to one.
#pragma once

#include "tree/dir_tree.h"

#include <string>

void ChangeToNode(DirNode* target);
// The same for a directory known by its DOS path alone; isStartDir: it is
// the start directory, where the shell may already stand.
void ChangeToPath(const std::string& path, bool isStartDir);

// After Enter could not change to the cursor's directory: one that is no
// longer on the disk leaves the tree with what lay below it (the cursor
// moves on as when a directory is removed), and the screen is drawn again,
// without the diagnostic.
void ForgetVanishedChoice();
