// Chooses the back end that shows the virtual screen and hands the display
// operations to it.
#include "screen/screen_internal.h"

BackEnd backEnd = kBackEndHeadless;

namespace {
bool headlessActive = false;  // ScreenBegin .. ScreenEnd on the headless screen
}

void UseHeadlessScreen(int rows, int cols) {
  if (backEnd == kBackEndTerminal) TerminalEnd();
  backEnd = kBackEndHeadless;
  headlessActive = false;
  ResetVirtualScreen(rows, cols);
  ResetKeyboard();
  HeadlessReset(rows, cols);
}

void UseTerminalScreen() {
  backEnd = kBackEndTerminal;
  ResetKeyboard();
  TerminalSelect();
}

bool ScreenIsHeadless() { return backEnd == kBackEndHeadless; }

std::string TerminalTooSmall(int rows, int cols) {
  const std::string found = rows <= 0 ? "none" : std::to_string(cols) + " columns and " +
                                                     std::to_string(rows) + " lines";
  return "ZAV needs a terminal of at least " + std::to_string(kMinScreenCols) +
         " columns and " + std::to_string(kMinScreenRows) + " lines; found " + found;
}

bool ScreenBegin(std::string& error) {
  if (backEnd == kBackEndTerminal) return TerminalBegin(error);
  // A small headless screen fails as a small terminal would, so the
  // message can be tested.
  if (terminalRows < kMinScreenRows || terminalCols < kMinScreenCols) {
    error = TerminalTooSmall(terminalRows, terminalCols);
    return false;
  }
  headlessActive = true;
  return true;
}

void ScreenEnd() {
  if (backEnd == kBackEndTerminal)
    TerminalEnd();
  else
    headlessActive = false;
}

bool ScreenActive() {
  return backEnd == kBackEndTerminal ? TerminalActive() : headlessActive;
}

void ShowUserScreenUntilKey() {
  if (backEnd == kBackEndTerminal)
    TerminalShowUserScreen();
  else
    HeadlessShowUserScreen();
}

void ScreenFlush() {
  if (backEnd == kBackEndTerminal) TerminalFlush();
}

void Beep() {
  if (backEnd == kBackEndTerminal)
    TerminalBeep();
  else
    HeadlessBeep();
}

bool TerminalHasColours() {
  return backEnd == kBackEndTerminal ? TerminalColoursAvailable() : true;
}
