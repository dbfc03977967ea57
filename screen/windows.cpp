// Framed windows on the virtual screen.  A shown window keeps the cells it
// covers (its shadow included) so that closing it gives them back exactly;
// shown windows form a stack and are closed innermost first.
#include "screen/windows.h"

#include <algorithm>
#include <string>
#include <vector>

#include "screen/text.h"

bool shadowsOn = false;
uint8_t shadowAttr = 0x07;
bool windowMemoryExhausted = false;

struct Window {
  int left = 1, top = 1, right = 1, bottom = 1;
  bool frame = false, clear = false, save = false;
  uint8_t textAttr = 0x07, frameAttr = 0x07, titleAttr = 0x07;
  std::string title;
  bool shadow = false;   // decided when shown: the room may have changed
  bool shown = false;
  ScreenBlock beneath;   // what the window and its shadow cover
  CursorState cursorBefore;
};

namespace {

std::vector<Window*> windowStack;

bool FitsOnScreen(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && right <= screenCols && bottom <= screenRows &&
         left <= right && top <= bottom;
}

bool HasRoomForShadow(const Window& w) {
  return w.right + 2 <= screenCols && w.bottom + 1 <= screenRows;
}

void FillRect(const WindowRect& r, uint8_t attr) {
  if (r.left > r.right || r.top > r.bottom) return;
  ScrollRect(true, 0, attr, r.left, r.top, r.right, r.bottom);
}

void DrawFrame(const Window& w) {
  const int innerWidth = w.right - w.left - 1;
  const std::string line = CharString(static_cast<size_t>(std::max(innerWidth, 0)), U'═');
  WriteCharAt(U'╒', w.top, w.left, w.frameAttr);
  WriteAt(line, w.top, w.left + 1, w.frameAttr);
  WriteCharAt(U'╕', w.top, w.right, w.frameAttr);
  for (int row = w.top + 1; row < w.bottom; ++row) {
    WriteCharAt(U'│', row, w.left, w.frameAttr);
    WriteCharAt(U'│', row, w.right, w.frameAttr);
  }
  WriteCharAt(U'╘', w.bottom, w.left, w.frameAttr);
  WriteAt(line, w.bottom, w.left + 1, w.frameAttr);
  WriteCharAt(U'╛', w.bottom, w.right, w.frameAttr);
  if (!w.title.empty() && innerWidth > 0) {
    const std::string title = TextLeftCells(w.title, static_cast<size_t>(innerWidth));
    const int length = static_cast<int>(TextWidth(title));
    WriteAt(title, w.top, w.left + 1 + (innerWidth - length) / 2, w.titleAttr);
  }
}

// The shadow darkens the two columns right of the window (one row lower) and
// the row below it (two columns further right), keeping the characters.
void DrawShadow(const Window& w) {
  auto shade = [](int row, int col) {
    Cell cell = CellAt(row, col);
    cell.attr = shadowAttr;
    SetCell(row, col, cell);
  };
  for (int row = w.top + 1; row <= w.bottom + 1; ++row) {
    shade(row, w.right + 1);
    shade(row, w.right + 2);
  }
  for (int col = w.left + 2; col <= w.right; ++col) shade(w.bottom + 1, col);
}

}  // namespace

bool WindowCreate(Window*& w, int left, int top, int right, int bottom,
                  bool frame, bool clear, bool save, uint8_t textAttr,
                  uint8_t frameAttr, uint8_t titleAttr, std::string_view title) {
  w = nullptr;
  if (windowMemoryExhausted) return false;
  if (!FitsOnScreen(left, top, right, bottom)) return false;
  if (frame && (right - left < 1 || bottom - top < 1)) return false;
  w = new Window;
  w->left = left;
  w->top = top;
  w->right = right;
  w->bottom = bottom;
  w->frame = frame;
  w->clear = clear;
  w->save = save;
  w->textAttr = textAttr;
  w->frameAttr = frameAttr;
  w->titleAttr = titleAttr;
  w->title = std::string(title);
  w->cursorBefore = CursorSave();
  return true;
}

CursorState WindowCursorBefore(const Window* w) { return w->cursorBefore; }

void WindowShow(Window* w) {
  if (w == nullptr || w->shown) return;
  w->shadow = shadowsOn && HasRoomForShadow(*w);
  if (w->save) {
    const int right = w->shadow ? w->right + 2 : w->right;
    const int bottom = w->shadow ? w->bottom + 1 : w->bottom;
    w->beneath = ScreenSave(w->left, w->top, right, bottom);
  }
  if (w->clear) FillRect(WindowInnerRect(w), w->textAttr);
  if (w->frame) DrawFrame(*w);
  if (w->shadow) DrawShadow(*w);
  w->shown = true;
  windowStack.push_back(w);
}

Window* WindowRemoveTop() {
  if (windowStack.empty()) return nullptr;
  Window* w = windowStack.back();
  windowStack.pop_back();
  if (w->save) ScreenRestore(w->beneath);
  w->shown = false;
  return w;
}

void WindowFree(Window*& w) {
  if (w == nullptr) return;
  // A window freed while still shown leaves the stack without restoring, so
  // the stack never points at freed memory.
  std::erase(windowStack, w);
  delete w;
  w = nullptr;
}

void WindowClear() {
  if (windowStack.empty()) return;
  const Window* w = windowStack.back();
  FillRect(WindowInnerRect(w), w->textAttr);
}

Window* TopWindow() { return windowStack.empty() ? nullptr : windowStack.back(); }

WindowRect WindowFrameRect(const Window* w) {
  return {w->left, w->top, w->right, w->bottom};
}

WindowRect WindowInnerRect(const Window* w) {
  if (!w->frame) return WindowFrameRect(w);
  return {w->left + 1, w->top + 1, w->right - 1, w->bottom - 1};
}

uint8_t WindowTextAttr(const Window* w) { return w->textAttr; }
