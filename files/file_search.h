// The file search: a file name with DOS wildcards (case ignored, long
// names), looked for in every directory of the tree in outline order from
// the cursor's on, then from the root through the cursor's directory.
#pragma once

#include <string>
#include <string_view>

#include "tree/dir_tree.h"
#include "treeview/tree_commands.h"

struct FileSearchState {
  // The file found last and its directory; a search that starts in that
  // directory goes on after it.  Empty before the first match and after a
  // search that found nothing.
  std::string lastFoundName;
  std::string lastFoundDir;
};
extern FileSearchState fileSearch;
void ResetFileSearch();

// Whether a search also keeps the tree true with what it lists: each
// directory's time is recorded as the times file keeps it, vanished
// subdirectories leave the tree, and new ones join and are searched in the
// same pass (after the known ones), with their subtrees.
enum class TreeUpkeep : bool { kNone, kFromListings };

// Lists the files of every directory from start, in outline order, up to
// and including stop (nullptr: the last node).  While lastFound is set, the
// start directory's files up to and including one of that name are passed
// over.  On a match found is its directory and lastFound its name.
bool SearchFrom(DirNode* start, DirNode* stop, std::string_view pattern, DirNode*& found,
                std::string& lastFound, TreeUpkeep upkeep = TreeUpkeep::kNone);
// The two passes for searchName: from cursorNode to the end (after the
// file found last when it lies there), then from the root, in full, through
// the cursor's directory.  With the status box (a console line outside the
// browse).  The directory of the match, or nullptr
// after "File not found" (a message box in the browse, else a console line).
DirNode* SearchFileFromCursor();
// The same without the message: nullptr when nothing matched.  A miss that
// kept the tree true counts as a check of the whole tree.
DirNode* LookForFile(TreeUpkeep upkeep = TreeUpkeep::kNone);
// "File not found", as the reporter in force tells a problem: a box on the
// screen, an error line (no usage note) on the console.
void ReportFileNotFound();
// F9 (asks the name) and its repeat (repeatSearch set): moves the cursor to
// the directory of each match and shows the file there, until the user
// goes on no further.
void FileSearch();

// F9, Ctrl-L (the file search or the jump, whichever ran last) and Ctrl-D
// (the command shell) of the browse mode.
extern const TreeCommands kSearchCommands;
