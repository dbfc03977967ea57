// Checking a whole tree against the disk without scanning it: every
// directory's modification time is compared with the one recorded when it
// was listed, on all the scan's threads, and only the directories whose
// time changed are listed again.  A directory new to the tree comes with
// its whole subtree, so one made deep in the tree is found by the same pass.
#pragma once

// Whether the tree holds the times its directories had when they were
// listed (a tree read without its times file, or with one that does not
// belong to it, holds none).
bool TreeTimesKnown();

struct TimeCheck {
  bool timesKnown = false;  // false: nothing was checked
  bool treeChanged = false; // directories came or went (renumbered, unsaved)
};
// The check of every directory.  The tree counts as scanned when the check
// began; the times are to be saved when any of them changed.
TimeCheck CheckTreeTimes();
