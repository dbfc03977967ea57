// The one-line editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The editor's options (global; a caller that changes one for a single input
// puts it back afterwards).
struct EditorOptions {
  bool upperCase = false;        // typed letters become capitals
  bool cursorAtEnd = true;       // editing starts after the given text
  bool trimBlanks = true;        // leading and trailing blanks removed (blanks alone always are)
  bool insertMode = true;
  bool clearOnFirstKey = false;  // the first typed character replaces the text
  bool ctrlAsLetters = false;
  char32_t padChar = U'\u2592';  // ▒ fills the rest of the field
  bool extraColumn = false;
  int fieldWidth = 0;            // 0: as wide as maxLen
};
extern EditorOptions editorOptions;

// Shows prompt at (row, col) and edits text after it in a field of maxLen
// characters.  Enter accepts; Esc gives the old text back and sets escaped.
// Keys: Left, Right, Home, End, Backspace, Del, Ins, Ctrl-Left/Right, Ctrl-Y
// (clear), Ctrl-End (delete to end).
void ReadLine(std::string_view prompt, int row, int col, int maxLen,
              uint8_t promptAttr, uint8_t textAttr, bool& escaped,
              std::string& text);
