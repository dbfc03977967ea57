// The tree screen: the header, the tree view (the outline with its scroll
// position and the cursor bar), the path line, the status row and the key bar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tree/dir_tree.h"
#include "treeview/tree_view.h"

// ---- Key bars ---------------------------------------------------------------
extern const KeyBar kBrowseBar;      // the browse mode
extern const KeyBar kCursorKeysBar;  // the target choice (keyBar = nullptr)
extern const KeyBar kTrackBar;       // the track mode
extern const KeyBar kHelpBar;        // while a help screen is shown

// The bar's text, each key name between two key-colour markers.
std::string KeyBarText(const KeyBar& bar);
// The name of key as a key bar shows it ("F10", "^D", "◄┘", "S"); "" for
// other keys.
std::string_view KeyName(KeyWord key);
// The key a bar's key name stands for (KeyName's names, "Esc" and the
// cursor keys' arrows and names); 0 for a name of no single key.
KeyWord KeyOfName(std::string_view name);
// Where the bar's entries stand on the bottom row as DrawKeyBar draws
// them, each a spot for its key (an entry of no key has none).
std::vector<KeySpot> KeyBarSpots(const KeyBar& bar);

// The key bar in force for the life of the keeper, drawn; the one before is
// put back and drawn when it goes.
class KeptKeyBar {
 public:
  explicit KeptKeyBar(const KeyBar* bar);
  ~KeptKeyBar();
  KeptKeyBar(const KeptKeyBar&) = delete;
  KeptKeyBar& operator=(const KeptKeyBar&) = delete;

 private:
  const KeyBar* old_;
};

// ---- Drawing ----------------------------------------------------------------
void DrawScreenFrame();
void DrawStatus();
void DrawKeyBar();
// The view's rectangle in screen coordinates (frame rows included), shown
// from line 1, column 1.
void SetTreeView(int left, int top, int right, int bottom, bool framed);
void ClearTreeView();
void DrawTreeLines(int32_t from, int32_t to);
void RedrawTree();
// After an edit of the tree: the cursor brought into view, the outline redrawn.
void RedrawAfterEdit();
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
// The same, undrawn: the caller draws the outline (kRedrawOutline).
void CentreCursorOn(std::string_view path);
// What a tree command changed, drawn once it is done.
void RedrawAfterCommand(TreeRedraw changed);

// Where the name of node is drawn; false when it is not shown in the view.
bool NodeNamePosition(const DirNode* node, int& row, int& col);
// The directory whose slot (its connector, name and line on to the next
// level) holds the screen cell; nullptr outside the view or on no slot.
DirNode* NodeAtCell(int row, int col);
// The first node of outline line (the root is never one; line 1 starts with
// the root's first child); nullptr beyond the last line.
DirNode* FirstNodeOfLine(int32_t line);

// A scan's progress (tree/scan.h) on the path row: each directory as the
// scan reaches it, without the drive.
void ShowScanProgress(const DirNode* reached);

// F10: 25 lines, or all of the terminal's lines when it has more.
TreeRedraw ToggleLines();
// The terminal changed size: the view and the frame follow it.
void FollowScreenSize();
