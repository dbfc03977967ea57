// What the name index answers without building the tree: a jump whose
// answer is certain, the list of every directory, and the shells'
// completion of a name.
#pragma once

// The jump of the command line, when the index gives the one answer the tree
// would give (one name matched by a single directory that is still as the
// tree knows it, the start directory in the tree): true when it changed
// there.  False leaves everything to the jump through the tree, untouched.
bool AnsweredFromIndex();
// --list: the host path of every directory of the drive's tree, each ended
// by listEnd; with no structure file the drive is scanned and kept first.
// It ends the program, but for a failure, which returns to the run mode.
void RunList();
// --complete WORD: the options that begin with WORD, or the names of the
// directories that begin with it (the shortest paths first, a screenful at
// most); nothing without an index.
[[noreturn]] void RunComplete();
