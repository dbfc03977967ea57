// Chooses the back end that shows the virtual screen and hands the display
// operations to it.
#include <algorithm>

#include "screen/screen_internal.h"

BackEnd backEnd = kBackEndHeadless;

namespace {
bool headlessActive = false;  // ScreenBegin .. ScreenEnd on the headless screen
}

void UseHeadlessScreen(int rows, int cols) {
  // Must come before backEnd changes: ScreenEnd picks its branch by backEnd and would no longer
  // reach the terminal.
  if (backEnd == kBackEndTerminal) TerminalEnd();
  backEnd = kBackEndHeadless;
  headlessActive = false;
  ResetVirtualScreen(rows, cols);
  ResetKeyboard();
  HeadlessReset(rows, cols);
}

void UseTerminalScreen() {
  // This selects the terminal; TerminalBegin is called later, through ScreenBegin.
  backEnd = kBackEndTerminal;
  ResetKeyboard();
  TerminalSelect();
}

bool ScreenIsHeadless() { return backEnd == kBackEndHeadless; }

// On the headless back end a screen of 0 rows plays the part of a missing terminal.
bool TerminalAvailable() { return backEnd == kBackEndTerminal ? TerminalPresent() : terminalRows > 0; }

std::string TerminalTooSmall(int rows, int cols) {
  const std::string found = rows <= 0 ? "none" : std::to_string(cols) + " columns and " +
                                                     std::to_string(rows) + " lines";
  return "ZAV needs a terminal of at least " + std::to_string(kMinScreenCols) +
         " columns and " + std::to_string(kMinScreenRows) + " lines; found " + found;
}

namespace {

// text in lines of at most width characters, broken between words; a word
// longer than a line is cut.
void WrapWords(std::string_view text, size_t width, std::vector<std::string>& lines) {
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    // With width 5, "terminal" becomes "termi"; the rest is dropped, because at moves on from the
    // end of the whole word.
    const std::string_view word = text.substr(at, std::min(end - at, width));
    // The 1 is the joining space: at width 5, "go" and "on;" need 2 + 1 + 3 = 6 cells, so "on;"
    // starts a new line. Sizes are bytes, which equal columns for the plain ASCII texts passed in
    // below.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::vector<std::string> TooSmallNotice(int rows, int cols) {
  std::vector<std::string> lines;
  // Besides leaving nothing to draw on, a negative count would turn into a huge width or line
  // limit when cast to size_t below.
  if (rows <= 0 || cols <= 0) return lines;
  const size_t width = static_cast<size_t>(cols);
  WrapWords(TerminalTooSmall(rows, cols) + ".", width, lines);
  WrapWords("Enlarge the window to go on; keys are ignored until then.", width, lines);
  // The size found stands first and the advice last, so on a very low screen the advice is what
  // gets lost.
  if (lines.size() > static_cast<size_t>(rows)) lines.resize(static_cast<size_t>(rows));
  return lines;
}

bool ScreenBegin(std::string& error) {
  if (backEnd == kBackEndTerminal) return TerminalBegin(error);
  // A small headless screen fails as a small terminal would, so the
  // message can be tested.
  if (terminalRows < kMinScreenRows || terminalCols < kMinScreenCols) {
    error = TerminalTooSmall(terminalRows, terminalCols);
    return false;
  }
  // The headless screen counts as active from here until ScreenEnd or another UseHeadlessScreen; a
  // failed begin leaves the flag as it was.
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
