// The tree view's changeable state: the frame's rows, the view's rectangle
// and what it shows, the key bar and mode handlers in force, and the jump by
// name.  One struct, so that a reset (`view = {}`) starts it afresh.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"
#include "tree/dir_tree.h"

// One key of a key bar: the key's name as the bar shows it, and its word
// ("" for none).  A one-letter name that the word holds is shown inside the
// word ("eXecute"); an empty name leaves the word alone.
struct KeyBarEntry {
  std::string_view key;
  std::string_view word;
};

// A key bar: its entries in order, gap apart, centred on the bottom row.
struct KeyBar {
  std::span<const KeyBarEntry> entries;
  std::string_view gap = " ";
};

// What a tree command changed on the screen, for the tree loop to draw once
// the command is done: nothing (a box it opened has taken itself away, or
// its own moves drew themselves), the cursor's line of the outline, the
// whole outline brought to the cursor, or the whole frame.  Drawing that
// must be seen while the command is still at work (the tree beneath a box
// or a question) the command does itself.
enum [[nodiscard]] TreeRedraw : uint8_t {
  kRedrawNothing,
  kRedrawCursorLine,
  kRedrawOutline,
  kRedrawFrame,
};

// A mode's command handler runs the command of a key and says what it
// changed; the handler of cursor moves draws for itself.
using TreeKeyHandler = TreeRedraw (*)(KeyWord key);
using CursorMovedHandler = void (*)(KeyWord key);

// The search Ctrl-L repeats on the tree screen: none yet, the jump by name,
// or the file search.
enum class SearchKind : uint8_t { kNone, kName, kFile };

// The choice window's own key reader (treeview/jump.h).
KeyWord PickerKeyHook();

struct TreeView {
  // Screen rows of the frame (set by DrawScreenFrame).
  int pathRow = 22, pathCol = 2, statusRow = 23, jumpRow = 23, jumpCol = 10, keyRow = 25;
  const KeyBar* keyBar = nullptr;  // the bar in force; nullptr: cursor keys
  // The select filter the status row shows (the file layer keeps it here).
  std::string selectFilter = "*.*";
  // The tree's age as drawn below the status row; ageDrawn: since the frame.
  std::string ageShown;
  bool ageDrawn = false;

  // viewTop: the screen row above the first tree row (the top frame row when
  // framed); viewLeft: the screen column before the view.
  int viewTop = 2, pageRows = 17, viewLeft = 0, viewWidth = 80;
  bool viewFramed = true;
  int firstJoinCol = 5, lastJoinCol = 79;  // screen columns of the first and
                                           // after the last visible connector
  int32_t firstLine = 1, lastLine = 17;    // outline lines shown
  int32_t firstCol = 1, lastCol = 80;      // outline columns shown
  bool viewDirty = false;  // redraw the view before the cursor bar is drawn next
  // The view's rectangle as given (frame rows included), for ClearTreeView;
  // the screen width it was laid out for, so a resize keeps its right margin.
  struct Rect {
    int left = 1, top = 2, right = 80, bottom = 20;
  } viewRect;
  int viewScreenCols = 80;
  // The scan's progress on the path row: the directory reached last, and
  // when the row was last sent to the terminal.
  const DirNode* progressNode = nullptr;
  uint64_t progressSentMs = 0;

  // The command handler of the mode in force (nullptr: none), called with
  // every key; and the handler called when a key moved the cursor (track mode).
  TreeKeyHandler treeKeyHandler = nullptr;
  CursorMovedHandler cursorMovedHandler = nullptr;

  // The jump by name.
  // The browse's tree screen runs: a jump starts at the cursor, takes the
  // first match and moves the cursor there (else it is the command line's).
  bool onTreeScreen = false;
  bool jumpFound = false;     // the last JumpToName found a directory
  bool repeatSearch = false;  // the search starts after the cursor node (Ctrl-L)
  SearchKind lastSearchKind = SearchKind::kNone;  // what Ctrl-L repeats
  std::vector<DirNode*> matches;  // in outline order, or ranked (O:R)
  int matchCount = 0;
  int matchTotal = 0;  // found, of which matches holds at most kMaxMatches
  int choiceItemCells = 0;  // of a line of the open choice window; 0: none
  // The key reader the choice window installs (tests wrap it to look at the
  // window while it is open).
  KeyWord (*choiceKeyReader)() = PickerKeyHook;
  bool choiceRescan = false;  // F2 ended the choice window's list
};
extern TreeView view;
