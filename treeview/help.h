// The help screens: the keys of the mode in force, until a key is pressed.
#pragma once

#include <string_view>

#include "screen/screen.h"
#include "screen/windows.h"
#include "treeview/tree_draw.h"

extern const std::string_view helpBrowse[13];  // shown from row 4
extern const std::string_view helpTarget[11];  // shown from row 4
extern const std::string_view helpTrack[4];    // shown from row 10
extern const std::string_view helpFiles[13];   // shown from row 4

// Shows rows rows of table in a window whose top edge is on screen row top,
// until a key is pressed (the key is discarded).
void ShowHelp(int rows, int top, const std::string_view* table);

// The two halves of ShowHelp: the window with the help key bar, and taking
// it away again with the bar and the cursor put back.
struct HelpScreen {
  Window* window = nullptr;
  const KeyBar* keptBar = nullptr;
  CursorState keptCursor;
};
HelpScreen OpenHelp(int rows, int top, const std::string_view* table);
void CloseHelp(HelpScreen& help);
