// Helpers for the tree view's tests: a tree screen on the headless screen
// over a tree given as an indented outline.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/reporter.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tree/dir_tree.h"
#include "tree/tree_testing.h"
#include "treeview/jump.h"
#include "treeview/tree_commands.h"
#include "treeview/tree_draw.h"
#include "treeview/tree_keys.h"

namespace view_testing {

// Screen row r as text, trailing blanks included.
inline std::string Row(int r) { return ReadScreen(screenCols, r, 1); }

// The node of a path below the root ("UTIL\\A"); the root for "".
inline DirNode* Node(const std::string& relative) {
  session.workPath = "C:\\";
  return FindNode(relative.empty() ? std::string("C:\\") : "C:\\" + relative);
}

inline std::string CursorAt() { return PathOfNode(tree.cursorNode); }

// The browse screen on a headless screen of rows x cols over the outline
// (rows of the structure: one directory per row, one blank per level).
struct TreeScreen : tree_testing::TreeDrive {
  explicit TreeScreen(const std::vector<std::string>& outline, int rows = 25,
                      int cols = 80) {
    UseHeadlessScreen(rows, cols);
    colors = kColourColors;
    tree_testing::BuildOutline(outline);
    ClearTreeCommands();
    InstallTreeCommands(kViewCommands);
    view = {};
    view.treeKeyHandler = BrowseKeys;
    view.keyBar = &kBrowseBar;
    view.onTreeScreen = true;
    reporter = kScreenBoxes;
    DrawScreenFrame();
    SetTreeView(1, 2, screenCols, screenRows - 5, true);
    PlaceCursorAt("C:\\");
    CursorPath();
    DrawStatus();
  }
  ~TreeScreen() {
    reporter = kConsoleLines;
    ClearTreeCommands();
    view = {};
  }

  // Puts the cursor on a directory the way a start does.
  void StartAt(const std::string& relative) {
    PlaceCursorAt(PathOfNode(Node(relative)));
    CursorPath();
    DrawStatus();
  }

  // Runs the key loop over keys, ended by Esc.
  char32_t Run(const std::vector<KeyWord>& keys) {
    for (KeyWord k : keys) HeadlessQueueKey(k);
    HeadlessQueueKey(kKeyEsc);
    return TreeKeyLoop();
  }
  char32_t Type(std::string_view text) {
    HeadlessQueueText(text);
    HeadlessQueueKey(kKeyEsc);
    return TreeKeyLoop();
  }
};

}  // namespace view_testing
