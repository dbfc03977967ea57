// The 20 text attributes every screen part draws with, by role.
#pragma once

#include <array>
#include <cstdint>

// The roles, as indices into a ColorSet.  The six pick-list roles are handed
// to the pick list together, in this order.
enum ColorRole : uint8_t {
  kColorHeader,         // header row; disk-usage window
  kColorSeparator,      // separator lines, status labels, target-directory line
  kColorText,           // tree text and frame, text of windows and progress boxes, new nodes
  kColorCursorBar,      // cursor bar in the tree; text being edited
  kColorKeyBar,         // key bar text; help text
  kColorHelpFrame,      // help window frame
  kColorHelpTitle,      // help window title
  kColorKeyName,        // key names in the key bar
  kColorStartDir,       // start directory in the tree; path line and scan progress
  kColorTypeAhead,      // type-ahead text; progress box title
  kColorStatusBox,      // status box
  kColorMessageBox,     // message box
  kColorQuestionBox,    // question boxes and input windows
  kColorShadow,         // window shadows
  kColorPickWindow,     // pick list: window
  kColorPickFrame,      // pick list: frame (also the file window's tag counter)
  kColorPickTitle,      // pick list: title
  kColorPickBar,        // pick list: bar
  kColorPickMarked,     // pick list: marked item
  kColorPickMarkedBar,  // pick list: marked bar
};

using ColorSet = std::array<uint8_t, 20>;
extern const ColorSet kMonochromeColors;
extern const ColorSet kColourColors;
extern ColorSet colors;  // the set in force
