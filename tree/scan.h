// Building the tree: by searching every directory of the current drive, or
// from the structure file.
#pragma once

#include <string>

extern bool showScanProgress;

// Frees the current tree and builds a new one.  On "Not enough memory" the
// program ends (after the message), as it cannot go on without its tree.
void BuildTree(bool fromFile);
