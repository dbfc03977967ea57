// A scrolling pick list in a window: items fill the window's rows (column by
// column when there are two columns); arrows, PgUp/PgDn, Home/End move the
// bar; Enter selects; Esc quits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "screen/screen.h"
#include "screen/windows.h"

struct PickColors {
  uint8_t window, frame, title, bar, marked, markedBar;
};
// The six pick-list roles of the colour set in force.
PickColors PickColorsInForce();

enum PickEnd { kPickSelected, kPickEscaped, kPickOtherKey };
extern PickEnd pickEndCommand;  // how the last PickList ended
extern KeyWord pickLastKey;     // the key that ended it

// Where keys come from (default ReadKeyWord); the choice window and the file
// window put their own readers here.
extern KeyWord (*pickKeyReader)();

struct PickOptions {
  int columns = 1;       // 1 or 2
  int minRows = 0;       // rows kept for the list even with fewer items
  // Called with the item under the bar after every move.
  std::function<void(int)> itemHook;
  // Typed text selects the first item beginning with it (blanks and case
  // ignored).
  bool searchMode = false;
  // In search mode, an item found by typing is selected at once, as Enter
  // would (the drive choice).
  bool searchSelects = false;
  // Marked items are drawn in the marked colours.
  std::function<bool(int)> isMarked;
  // Keys the list does not handle end it with kPickOtherKey when this says so.
  std::function<bool(KeyWord)> endsList;
};

// Items are numbered from 1 to count; itemText(i) gives item i's text, which
// is blank-padded to the column width.  choice and firstShown are kept in and
// out.
void PickList(Window* w, const std::function<std::string(int)>& itemText,
              int count, const PickColors& colours, int& choice,
              int& firstShown, const PickOptions& options = {});

// A framed window in the frame and title colours of colours, PickList in
// it, the window removed again.  False (pickEndCommand kPickEscaped,
// nothing shown) when the window cannot be made.
bool PickWindow(int left, int top, int right, int bottom, std::string_view title,
                const std::function<std::string(int)>& itemText, int count,
                const PickColors& colours, int& choice, int& firstShown,
                const PickOptions& options = {});
