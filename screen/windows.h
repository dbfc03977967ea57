// Framed windows that save what lies beneath them, with shadows.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/screen.h"

struct Window;  // owned by the caller from WindowCreate to WindowFree

// Shadows: a window with two free columns right and a free row below gets a
// shadow there (characters kept, attribute shadowAttr).
extern bool shadowsOn;
extern uint8_t shadowAttr;
// Tests: while set, WindowCreate fails as it does when memory runs out.
extern bool windowMemoryExhausted;

// Corners are the frame's; frame ╒ ╕ ╘ ╛ ═ │.  Saves what lies beneath when
// save is set.  Returns false (w = nullptr) when the window cannot be made.
bool WindowCreate(Window*& w, int left, int top, int right, int bottom,
                  bool frame, bool clear, bool save, uint8_t textAttr,
                  uint8_t frameAttr, uint8_t titleAttr, std::string_view title);
// Draws the window and makes it the top one.
void WindowShow(Window* w);
// Restores what lay beneath the top window and gives the window back.
Window* WindowRemoveTop();
void WindowFree(Window*& w);
// Blanks the inside of the top window.
void WindowClear();
Window* TopWindow();

// Geometry of a window (frame included) and its inside.
struct WindowRect {
  int left, top, right, bottom;
};
WindowRect WindowFrameRect(const Window* w);
WindowRect WindowInnerRect(const Window* w);
uint8_t WindowTextAttr(const Window* w);
// The cursor as it was when the window was made: a box gives it back when it
// closes, so each of several nested boxes restores its own.
CursorState WindowCursorBefore(const Window* w);
