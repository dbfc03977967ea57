// Building the tree: by searching every directory of the current drive, or
// from the structure file.
#pragma once

#include <string>

extern bool showScanProgress;

// Frees the current tree and builds a new one: from the structure file
// (fromFile; one that cannot be read is scanned instead, see treeFromFile)
// or by scanning the drive.  On "Not enough memory" the
// program ends (after the message), as it cannot go on without its tree.
void BuildTree(bool fromFile);
