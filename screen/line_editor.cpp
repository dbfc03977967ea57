// The one-line editor.  The text is edited as code points so that lengths
// and the cursor count characters (a mark moves with the character it
// joins), while the field counts the terminal's columns; a byte that is not UTF-8 is one of them,
// shown as a stand-in and given back as it was, so that only what the user
// typed changes.  A field narrower than the capacity scrolls sideways to
// keep the cursor in it.
#include "screen/line_editor.h"

#include <algorithm>
#include <string>

#include "screen/screen.h"
#include "screen/text.h"

EditorOptions editorOptions;

namespace {

constexpr char32_t kCtrlY = 0x19;

struct EditState {
  std::u32string text;
  size_t pos = 0;     // cursor: index of the character under it
  size_t shift = 0;   // index of the first character shown
  size_t maxLen = 0;
  int row = 1, col = 1, width = 1;
  bool insert = true;
  bool clearPending = false;  // the first typed character replaces the text
};

// Characters that end a word for Ctrl-Left and Ctrl-Right.
bool IsWordBreak(char32_t ch) {
  return ch == U' ' || ch == U'\\' || ch == U'/' || ch == U'.' || ch == U',' ||
         ch == U';' || ch == U':';
}

constexpr char32_t kByteStandIn = U'\uFFFD';  // as the screen shows such a byte

// Control characters show as the PC shows them.
char32_t Shown(char32_t ch) {
  if (IsHeldByte(ch)) return kByteStandIn;
  return ch < 0x20 ? Cp437ToUnicode(static_cast<uint8_t>(ch)) : ch;
}

// Whether text[i] is a mark that joins the character before it: the cursor
// moves over the two as one character.
bool Joins(const EditState& e, size_t i) {
  return i > 0 && e.text[i] >= 0x80 && CharCells(Shown(e.text[i])) == 0;
}

size_t CharAfter(const EditState& e, size_t i) {
  for (++i; i < e.text.size() && Joins(e, i);) ++i;
  return i;
}

size_t CharBefore(const EditState& e, size_t i) {
  for (--i; i > 0 && Joins(e, i);) --i;
  return i;
}

// The columns of the character at text[i] with its marks (a mark alone
// stands on a blank).
int CellsAt(const EditState& e, size_t i) { return std::max(CharCells(Shown(e.text[i])), 1); }

int ColumnsBetween(const EditState& e, size_t from, size_t to) {
  int columns = 0;
  for (size_t i = from; i < to; i = CharAfter(e, i)) columns += CellsAt(e, i);
  return columns;
}

// The columns the cursor needs: the character under it, or one past the end.
int CursorCells(const EditState& e) { return e.pos < e.text.size() ? CellsAt(e, e.pos) : 1; }

// A field as wide as the capacity never scrolls while the text fits it:
// with the text full the cursor rests on the last cell.
void KeepCursorInField(EditState& e) {
  const size_t width = static_cast<size_t>(e.width);
  if (width >= e.maxLen && ColumnsBetween(e, 0, e.text.size()) <= e.width) {
    e.shift = 0;
    return;
  }
  if (e.pos < e.shift) e.shift = e.pos;
  while (e.shift < e.pos && ColumnsBetween(e, e.shift, e.pos) + CursorCells(e) > e.width)
    e.shift = CharAfter(e, e.shift);
}

// The characters from text[shift] that fit the field's columns whole; the
// rest of the field is padding.
void DrawField(const EditState& e, uint8_t attr) {
  int col = 0;
  for (size_t i = e.shift; i < e.text.size();) {
    const size_t end = CharAfter(e, i);
    const int cells = CellsAt(e, i);
    if (col + cells > e.width) break;
    std::u32string shown;
    for (size_t k = i; k < end; ++k) shown.push_back(Shown(e.text[k]));
    WriteAt(EncodeUtf8(shown), e.row, e.col + col, attr);
    col += cells;
    i = end;
  }
  for (; col < e.width; ++col) WriteCharAt(editorOptions.padChar, e.row, e.col + col, attr);
  const int cursorCol = std::min(ColumnsBetween(e, e.shift, e.pos), e.width - 1);
  CursorTo(e.col + cursorCol, e.row);
}

void TypeChar(EditState& e, char32_t ch) {
  if (editorOptions.upperCase) ch = UpperChar(ch);
  if (e.clearPending) {
    e.text.clear();
    e.pos = 0;
    e.clearPending = false;
  }
  if (!e.insert && e.pos < e.text.size()) {
    e.text[e.pos++] = ch;
  } else if (e.text.size() < e.maxLen) {
    e.text.insert(e.pos++, 1, ch);
  } else {
    Beep();
  }
}

void WordLeft(EditState& e) {
  while (e.pos > 0 && IsWordBreak(e.text[e.pos - 1])) --e.pos;
  while (e.pos > 0 && !IsWordBreak(e.text[e.pos - 1])) --e.pos;
}

void WordRight(EditState& e) {
  while (e.pos < e.text.size() && !IsWordBreak(e.text[e.pos])) ++e.pos;
  while (e.pos < e.text.size() && IsWordBreak(e.text[e.pos])) ++e.pos;
}

// An editing key other than a typed character; false when key is none.
bool EditKey(EditState& e, KeyWord key) {
  const char32_t ch = KeyChar(key);
  if (ch == 0x08) {
    if (e.pos > 0) e.text.erase(--e.pos, 1);
    return true;
  }
  if (ch == kCtrlY) {
    e.text.clear();
    e.pos = 0;
    return true;
  }
  if (ch != 0) return false;
  switch (KeyScan(key)) {
    case kScanLeft: if (e.pos > 0) e.pos = CharBefore(e, e.pos); break;
    case kScanRight: if (e.pos < e.text.size()) e.pos = CharAfter(e, e.pos); break;
    case kScanHome: e.pos = 0; break;
    case kScanEnd: e.pos = e.text.size(); break;
    case kScanDelete:
      if (e.pos < e.text.size()) e.text.erase(e.pos, CharAfter(e, e.pos) - e.pos);
      break;
    case kScanInsert: e.insert = !e.insert; break;
    case kScanCtrlLeft: WordLeft(e); break;
    case kScanCtrlRight: WordRight(e); break;
    case kScanCtrlEnd: e.text.erase(e.pos); break;
    default: return false;
  }
  return true;
}

bool IsTypedChar(char32_t ch) {
  if (ch == 0 || ch == 0x7F || ch > 0x10FFFF) return false;
  return ch >= 0x20 || editorOptions.ctrlAsLetters;
}

}  // namespace

void ReadLine(std::string_view prompt, int row, int col, int maxLen,
              uint8_t promptAttr, uint8_t textAttr, bool& escaped,
              std::string& text) {
  escaped = false;
  WriteAt(prompt, row, col, promptAttr);

  EditState e;
  e.maxLen = static_cast<size_t>(std::max(maxLen, 0));
  e.text = DecodeKeepingBytes(text).substr(0, e.maxLen);
  e.pos = editorOptions.cursorAtEnd ? e.text.size() : 0;
  e.row = row;
  e.col = col + static_cast<int>(TextWidth(prompt));
  e.width = editorOptions.fieldWidth > 0 ? editorOptions.fieldWidth : maxLen;
  if (editorOptions.extraColumn) ++e.width;
  e.width = std::max(e.width, 1);
  e.insert = editorOptions.insertMode;
  e.clearPending = editorOptions.clearOnFirstKey;

  const CursorState callerCursor = CursorSave();
  CursorNormal();
  bool resized = false;
  for (;;) {
    KeepCursorInField(e);
    DrawField(e, textAttr);
    const KeyWord key = ReadKeyWord();
    const char32_t ch = KeyChar(key);
    if (key == kKeyResize) {
      resized = true;  // for the screen's owner, once the input is done
      continue;
    }
    if (ch == 0x0D) {
      const std::string result = EncodeUtf8(e.text);
      // Blanks alone are no text, even where blanks at the ends are kept.
      text = editorOptions.trimBlanks || Trim(result).empty() ? Trim(result) : result;
      break;
    }
    if (ch == 0x1B) {
      escaped = true;  // text is still the caller's; the field shows it again
      e.text = DecodeKeepingBytes(text).substr(0, e.maxLen);
      e.pos = e.shift = 0;
      DrawField(e, textAttr);
      break;
    }
    if (EditKey(e, key)) {
      e.clearPending = false;
    } else if (IsTypedChar(ch)) {
      TypeChar(e, ch);
    }
  }
  CursorRestore(callerCursor);
  if (resized) PushKey(kKeyResize);
}
