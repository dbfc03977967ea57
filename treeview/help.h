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

// The help window with the help key bar for the life of the object; then
// the window goes and the bar and the cursor come back.
class HelpScreen {
 public:
  HelpScreen(int rows, int top, const std::string_view* table);
  ~HelpScreen();
  HelpScreen(const HelpScreen&) = delete;
  HelpScreen& operator=(const HelpScreen&) = delete;

 private:
  KeptKeyBar bar_;
  KeptCursor cursor_;
  Window* window_ = nullptr;
};
