#include "core/screen_modes.h"

#include <cstdlib>
#include <string>

#include "host/dos.h"
#include "core/globals.h"
#include "core/settings.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "screen/windows.h"


namespace {
bool fullScreen = false;
}

void LoadColorSet(int kind) {
  session.screenLines = screenRows;
  colors = kind == 0 ? kMonochromeColors : kColourColors;
  shadowAttr = colors[kColorShadow];
}

bool SelectTextMode() {
  if (!ScreenActive()) {
    UseMouse(settings.mouse);
    std::string error;
    if (!ScreenBegin(error)) {
      PrintErrorLine(error);
      session.runFailed = true;
      return false;
    }
    fullScreen = true;
  }
  LoadColorSet(TerminalHasColours() ? 1 : 0);
  return true;
}

void UseLines25() {
  SetScreenLines(kShortScreenRows);
  session.screenLines = screenRows;
}

void UseLinesFull() {
  SetScreenLines(terminalRows);
  session.screenLines = screenRows;
}

void ApplyLineMode() {
  // The terminal's full height plays the part of the 43/50-line mode.
  if (session.screenLines > kShortScreenRows) {
    UseLinesFull();
  } else {
    UseLines25();
  }
}

bool EnterFullScreen() {
  if (!SelectTextMode()) return false;
  if (settings.lineRequest == 25) session.screenLines = kShortScreenRows;
  ApplyLineMode();
  return true;
}

void LeaveFullScreen() {
  if (!fullScreen) return;
  fullScreen = false;
  ScreenEnd();
}

bool FullScreenActive() { return fullScreen; }

void ShowUserScreen() {
  // The wait discards the key and the type-ahead itself, but keeps a resize
  // that happened meanwhile, so the screen is laid out again.
  ShowUserScreenUntilKey();
}
