// The jump to a directory by name: by the start of its name, a part of it
// ('*'), or the name with one wrong character ('?').  On the tree screen it
// moves the cursor; in the jump mode it finds the directory to change to,
// offering a choice window when several match.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"
#include "tree/dir_tree.h"
#include "tree/jump_words.h"
#include "treeview/tree_view.h"

constexpr int kMaxMatches = 100;

// name is jumpName in every call; a leading backslash is removed from it.
// Returns the directory found (nullptr: none).  On the tree screen the cursor
// moves there; outside it a miss is reported, and a find is the caller's to
// change to.
DirNode* JumpToName(std::string& name);
// JumpToName without the report of a miss: nullptr when nothing was found,
// aborted when the user left the choice window.
DirNode* FindJumpTarget(std::string& name, bool& aborted);
// A miss outside the tree screen: the diagnostic, the drives searched
// ("H: and C:") and "Unable to change directory" (the run failed).
void ReportJumpMiss(std::string_view name, std::string_view searched);
// RescanAfterMiss: true when the drive was checked or scanned again.  A lack of
// memory is reported and fails the run (session.runFailed): the tree is
// gone, and the caller gives up.
bool RescannedAfterMiss();
// Up to two passes over the outline: from start to the end, then from the
// top up to start.
bool FindByName(DirNode* start, DirNode*& target, std::string& name, bool& aborted);
// The matches from from up to, not including, stop (nullptr: the end); picks
// one, through the choice window when there are several.
bool SearchPass(DirNode* from, DirNode* stop, DirNode*& target, std::string& name,
                bool& aborted);
// Fills matches from the nodes from..stop whose name matches text and whose
// path holds jumpWords above it; all: every name matches.  In the jump mode
// with O:R they are ranked best first.
void CollectMatches(std::string_view text, bool all, DirNode* from, DirNode* stop);
// Entry i (from 1) of the choice window; a path too long for its line shows
// "~" and its end.
std::string MatchItemText(int i);
// The choice window's key reader: typed name characters edit jumpName and
// F2 asks for a rescan, each ending the list with Esc.
KeyWord PickerKeyHook();
// Ctrl-L in the target choice and the track mode.
TreeRedraw RepeatNameSearch();
// Ctrl-L on the tree screen: the jump by name again, from after the cursor,
// when it was the last search.
TreeRedraw RepeatLastJump();
