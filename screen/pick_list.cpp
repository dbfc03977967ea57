// The pick list: items in the rows of a window the caller made, a bar on the
// current item, keys from a replaceable reader.  With two columns the items
// run down the first column, then the second, and the list scrolls by whole
// columns so that an item never changes rows while it stays shown.
#include "screen/pick_list.h"

#include <algorithm>
#include <string>

#include "screen/colors.h"
#include "screen/text.h"

PickEnd pickEndCommand = kPickEscaped;
KeyWord pickLastKey = 0;
KeyWord (*pickKeyReader)() = ReadKeyWord;

PickColors PickColorsInForce() {
  return {colors[kColorPickWindow], colors[kColorPickFrame],  colors[kColorPickTitle],
          colors[kColorPickBar],    colors[kColorPickMarked], colors[kColorPickMarkedBar]};
}

namespace {

struct PickState {
  WindowRect inner{};
  int rows = 1, columns = 1, columnWidth = 1, page = 1;
  int count = 0;
  int choice = 0, first = 1;
  std::string typed;  // the search text typed since the last move
};

// The first item of the page's column that holds item i.
int ColumnStart(const PickState& s, int i) { return 1 + ((i - 1) / s.rows) * s.rows; }

int LastFirst(const PickState& s) {
  if (s.columns == 1) return std::max(1, s.count - s.rows + 1);
  const int columnsNeeded = (s.count + s.rows - 1) / s.rows;
  return 1 + s.rows * std::max(0, columnsNeeded - s.columns);
}

// Keeps choice in the list and the page where it shows choice.
void KeepChoiceShown(PickState& s) {
  if (s.count <= 0) {
    s.first = 1;
    return;
  }
  s.choice = std::clamp(s.choice, 1, s.count);
  s.first = std::clamp(s.first, 1, LastFirst(s));
  if (s.columns > 1) s.first = ColumnStart(s, s.first);
  if (s.choice < s.first) {
    s.first = s.columns == 1 ? s.choice : ColumnStart(s, s.choice);
  } else if (s.choice >= s.first + s.page) {
    s.first = s.columns == 1 ? s.choice - s.page + 1
                             : ColumnStart(s, s.choice) - (s.columns - 1) * s.rows;
  }
}

// An item longer than its column shows that it is cut: "~" is its last
// character.  Blanks at its end are room, not text.
std::string FitItem(const std::string& text, size_t width) {
  if (TextWidth(text) <= width) return PadRight(text, width);
  const size_t end = text.find_last_not_of(' ');
  const std::string_view kept = std::string_view(text).substr(0, end == std::string::npos ? 0 : end + 1);
  return PadRight(CutWithMark(kept, width), width);
}

void DrawList(const PickState& s, const std::function<std::string(int)>& itemText,
              const PickColors& colours, const PickOptions& options) {
  const size_t width = static_cast<size_t>(s.columnWidth);
  for (int slot = 0; slot < s.page; ++slot) {
    const int item = s.first + slot;
    const int row = s.inner.top + slot % s.rows;
    const int col = s.inner.left + (slot / s.rows) * s.columnWidth;
    if (item > s.count) {
      WriteAt(CharString(width, U' '), row, col, colours.window);
      continue;
    }
    const bool marked = options.isMarked && options.isMarked(item);
    const bool bar = item == s.choice;
    const uint8_t attr = bar ? (marked ? colours.markedBar : colours.bar)
                             : (marked ? colours.marked : colours.window);
    WriteAt(FitItem(itemText(item), width), row, col, attr);
  }
  // Columns left over when the width does not divide evenly.
  const int used = s.columns * s.columnWidth;
  const int spare = s.inner.right - s.inner.left + 1 - used;
  if (spare > 0) {
    for (int r = 0; r < s.rows; ++r)
      WriteAt(CharString(static_cast<size_t>(spare), U' '), s.inner.top + r,
              s.inner.left + used, colours.window);
  }
}

// Applies a moving key; false when key is none of them.
bool MoveBar(PickState& s, KeyWord key) {
  if (KeyChar(key) != 0) return false;
  switch (KeyScan(key)) {
    case kScanUp: s.choice = std::max(1, s.choice - 1); break;
    case kScanDown: s.choice = std::min(s.count, s.choice + 1); break;
    case kScanPgUp:
      s.choice = std::max(1, s.choice - s.page);
      s.first = std::max(1, s.first - s.page);
      break;
    case kScanPgDn:
      s.choice = std::min(s.count, s.choice + s.page);
      s.first += s.page;
      break;
    case kScanHome: s.choice = 1; s.first = 1; break;
    case kScanEnd: s.choice = s.count; s.first = LastFirst(s); break;
    case kScanLeft:
      if (s.columns == 1) return false;
      if (s.choice - s.rows >= 1) s.choice -= s.rows;
      break;
    case kScanRight:
      if (s.columns == 1) return false;
      if (s.choice + s.rows <= s.count) {
        s.choice += s.rows;
      } else if ((s.count - 1) / s.rows > (s.choice - 1) / s.rows) {
        s.choice = s.count;  // the last column is shorter
      }
      break;
    default: return false;
  }
  if (s.count > 0) KeepChoiceShown(s);
  return true;
}

bool IsTypedChar(KeyWord key) {
  const char32_t ch = KeyChar(key);
  return ch >= 0x20 && ch != 0x7F;
}

std::string WithoutLeadingBlanks(const std::string& text) {
  const size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

int FindItemStartingWith(const PickState& s,
                         const std::function<std::string(int)>& itemText,
                         const std::string& typed) {
  for (int i = 1; i <= s.count; ++i)
    if (StartsWithIgnoringCase(WithoutLeadingBlanks(itemText(i)), typed)) return i;
  return 0;
}

// Moves the bar to the first item that begins with the text typed so far
// and this character; failing that, with the character alone.
bool SearchTyped(PickState& s, const std::function<std::string(int)>& itemText,
                 KeyWord key) {
  const std::string ch = EncodeUtf8(KeyChar(key));
  int found = FindItemStartingWith(s, itemText, s.typed + ch);
  if (found != 0) {
    s.typed += ch;
  } else {
    found = FindItemStartingWith(s, itemText, ch);
    if (found == 0) return false;
    s.typed = ch;
  }
  s.choice = found;
  KeepChoiceShown(s);
  return true;
}

// The item shown in the cell; 0 for a cell of no item.
int ItemAtCell(const PickState& s, int row, int col) {
  const int slotRow = row - s.inner.top, column = (col - s.inner.left) / s.columnWidth;
  if (slotRow < 0 || slotRow >= s.rows || col < s.inner.left || column >= s.columns) return 0;
  const int item = s.first + column * s.rows + slotRow;
  return item <= s.count ? item : 0;
}

// A click puts the bar on the item under it; a double click is Enter there,
// read as the next key so that it means what Enter means to the reader.
void ClickInList(PickState& s) {
  const MouseEvent click = LastMouseEvent();
  const int item = ItemAtCell(s, click.row, click.col);
  if (item == 0) return;
  s.choice = item;
  s.typed.clear();
  if (click.action == MouseAction::kDoubleClick) PushKey(kKeyEnter);
}

void EndList(PickEnd how, KeyWord key) {
  pickEndCommand = how;
  pickLastKey = key;
}

}  // namespace

void PickList(Window* w, const std::function<std::string(int)>& itemText,
              int count, const PickColors& colours, int& choice,
              int& firstShown, const PickOptions& options) {
  if (w == nullptr) {
    EndList(kPickEscaped, 0);
    return;
  }
  PickState s;
  s.inner = WindowInnerRect(w);
  s.rows = std::max(1, s.inner.bottom - s.inner.top + 1);
  s.columns = options.columns == 2 ? 2 : 1;
  s.columnWidth = std::max(1, (s.inner.right - s.inner.left + 1) / s.columns);
  s.page = s.rows * s.columns;
  s.count = std::max(0, count);
  s.choice = choice;
  s.first = firstShown;
  KeepChoiceShown(s);

  const CursorState callerCursor = CursorSave();
  CursorHide();
  bool resized = false;
  for (;;) {
    DrawList(s, itemText, colours, options);
    if (options.itemHook && s.count > 0) options.itemHook(s.choice);
    const KeyWord key = pickKeyReader();
    if (key == kKeyResize && !(options.endsList && options.endsList(key))) {
      // The list stays where it is; the screen's owner lays the screen out
      // again once the list has ended.
      resized = true;
      continue;
    }
    if (KeyChar(key) == 0x1B) {
      EndList(kPickEscaped, key);
      break;
    }
    if (KeyChar(key) == 0x0D) {
      // Nothing to select in an empty list: it ends as Esc does.
      EndList(s.count > 0 ? kPickSelected : kPickEscaped, key);
      break;
    }
    if (key == kKeyMouse) {
      ClickInList(s);
      continue;
    }
    if (MoveBar(s, key)) {
      s.typed.clear();
      continue;
    }
    if (options.searchMode && s.count > 0 && IsTypedChar(key)) {
      if (SearchTyped(s, itemText, key) && options.searchSelects) {
        DrawList(s, itemText, colours, options);
        EndList(kPickSelected, key);
        break;
      }
      continue;
    }
    if (options.endsList && options.endsList(key)) {
      EndList(kPickOtherKey, key);
      break;
    }
  }
  CursorRestore(callerCursor);
  if (resized) PushKey(kKeyResize);
  if (s.count > 0) choice = s.choice;
  firstShown = s.first;
}

bool PickWindow(int left, int top, int right, int bottom, std::string_view title,
                const std::function<std::string(int)>& itemText, int count,
                const PickColors& colours, int& choice, int& firstShown,
                const PickOptions& options) {
  Window* w = nullptr;
  if (!WindowCreate(w, left, top, right, bottom, true, true, true, colours.window,
                    colours.frame, colours.title, title)) {
    EndList(kPickEscaped, 0);
    return false;
  }
  WindowShow(w);
  PickList(w, itemText, count, colours, choice, firstShown, options);
  Window* shown = WindowRemoveTop();
  WindowFree(shown);
  return true;
}
