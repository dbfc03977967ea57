// The help screens: the keys of the mode in force, until a key is pressed.
#pragma once

#include <span>
#include <string_view>

#include "screen/screen.h"
#include "screen/windows.h"
#include "treeview/tree_draw.h"

// A help screen: its rows, and the screen row of its window's top edge.
struct HelpPage {
  std::span<const std::string_view> rows;
  int top;
};
extern const HelpPage helpBrowse;
extern const HelpPage helpTarget;
extern const HelpPage helpTrack;
extern const HelpPage helpFiles;

// Shows the page until a key is pressed (the key is discarded).
void ShowHelp(const HelpPage& page);

// The help window with the help key bar for the life of the object; then
// the window goes and the bar and the cursor come back.
class HelpScreen {
 public:
  explicit HelpScreen(const HelpPage& page);
  ~HelpScreen();
  HelpScreen(const HelpScreen&) = delete;
  HelpScreen& operator=(const HelpScreen&) = delete;

 private:
  KeptKeyBar bar_;
  KeptCursor cursor_;
  Window* window_ = nullptr;
};
