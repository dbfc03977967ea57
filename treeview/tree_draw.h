// The tree screen: the header, the tree view (the outline with its scroll
// position and the cursor bar), the path line, the status row and the key bar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/dir_tree.h"

// ---- Key bars ---------------------------------------------------------------
// In text each key name stands between two control-A characters, which are not
// shown and switch to the key colour and back; markerCount counts them.
struct KeyBar {
  uint8_t markerCount;
  std::string_view text;
};
extern const KeyBar kBrowseBar;      // the browse mode
extern const KeyBar kCursorKeysBar;  // the target choice (keyBar = nullptr)
extern const KeyBar kTrackBar;       // the track mode
extern const KeyBar kFileWindowBar;  // the file window
extern const KeyBar kHelpBar;        // while a help screen is shown
extern const KeyBar* keyBar;         // the bar in force; nullptr: cursor keys

// ---- Screen rows of the frame (set by DrawScreenFrame) -----------------------
extern int pathRow, pathCol, statusRow, jumpRow, jumpCol, keyRow;

// The select filter shown on the status row; the file layer (above the view)
// points it at its filter.  "*.*" is shown while it is nullptr.
extern const std::string* shownSelectFilter;

// ---- The tree view's state --------------------------------------------------
// viewTop: the screen row above the first tree row (the top frame row when
// framed); viewLeft: the screen column before the view.
extern int viewTop, pageRows, viewLeft, viewWidth;
extern bool viewFramed;
extern int firstJoinCol, lastJoinCol;  // screen columns of the first and
                                       // after the last visible connector
extern int32_t firstLine, lastLine;    // outline lines shown
extern int32_t firstCol, lastCol;      // outline columns shown
// The view must be redrawn before the cursor bar is drawn next.
extern bool viewDirty;

// ---- Drawing ----------------------------------------------------------------
void DrawScreenFrame();
void DrawStatus();
void DrawKeyBar();
// The view's rectangle in screen coordinates (frame rows included), shown
// from line 1, column 1.  Installs the tree layer's redraw hook.
void SetTreeView(int left, int top, int right, int bottom, bool framed);
void ClearTreeView();
void DrawTreeLines(int32_t from, int32_t to);
void RedrawTree();
void PageViewUp();
void PageViewDown();
void ScrollToCursor();
void DrawCursorNode(bool withBar);
// Takes the bar off, moves it to node (nullptr: no move) and shows it there.
void MoveCursorTo(DirNode* node);
void RedrawScreen();
void RelayoutKeep(int left, int top, int right, int bottom, bool framed);
void RelayoutReset(int left, int top, int right, int bottom, bool framed);
// The cursor on the node of path (which must be in the tree), view centred.
void PlaceCursorAt(std::string_view path);

// Where the name of node is drawn; false when it is not shown in the view.
bool NodeNamePosition(const DirNode* node, int& row, int& col);
// The first node of outline line (the root is never one; line 1 starts with
// the root's first child); nullptr beyond the last line.
DirNode* FirstNodeOfLine(int32_t line);

// F10: 25 lines, or all of the terminal's lines when it has more.
void ToggleLines();
// The terminal changed size: the view and the frame follow it.
void FollowScreenSize();
