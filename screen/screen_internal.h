// What the toolkit's own files share: the cell array, the geometry rule,
// the back end in use and the entry points of each back end.  Not for use
// outside screen/ (tests of the toolkit excepted).
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

// The message for a terminal smaller than 80 x 24, with the size found
// (rows 0: there is no terminal at all).
std::string TerminalTooSmall(int rows, int cols);
// What a terminal shows while it is smaller than 80 x 24 during the full
// screen: the size needed and found, in lines of at most cols characters
// (words kept whole where they fit), and at most rows of them.
std::vector<std::string> TooSmallNotice(int rows, int cols);

// ---- Back end in use -------------------------------------------------------
enum BackEnd : uint8_t { kBackEndHeadless, kBackEndTerminal };
extern BackEnd backEnd;

// ---- Virtual screen (virtual_screen.cpp) ---------------------------------
// screenRows x screenCols cells, row by row.
extern std::vector<Cell> screenCells;
extern CursorState screenCursor;
// Takes a new terminal size: terminalRows/Cols follow it, screenRows follows
// the selected line count (or the full height), and the virtual screen is
// never smaller than 80 x 24, so a too small terminal only cuts drawing off.
// Cells keep their place where the old and new screens overlap.
void ApplyTerminalSize(int rows, int cols);
// The terminal changed size meanwhile: as ApplyTerminalSize, except that a
// terminal smaller than 80 x 24 leaves the screen as it is (the terminal
// shows a notice of the size needed instead), so the screen is whole again
// when the terminal grows back.
void ResizeTerminal(int rows, int cols);
// Blank cells in 07h, cursor at (1, 1) visible, the full height selected.
void ResetVirtualScreen(int rows, int cols);
// The cell as the terminal shows it: half of a wide character whose other
// half was written over shows as a blank (as terminals do), and a mark
// alone in a cell stands on a blank.
Cell ShownCell(int row, int col);

// ---- Keyboard (keyboard.cpp) ------------------------------------------------
// Empties the pushed keys and the pending scan code of ReadKeyChar.
void ResetKeyboard();
// Whether a signal asked the program to end and an action waits to run:
// the back ends' waits stop then.
bool EndSignalNoted();

// ---- Mouse (mouse.cpp) --------------------------------------------------------
// The back end hands out kKeyMouse for this event.
void NoteMouseEvent(const MouseEvent& event);
// The key of the key spot the last event hit, for kKeyMouse; else key.
KeyWord KeyOfClick(KeyWord key);
// No event, no press to double, no spots.
void ResetMouse();

// ---- Key decoding (key_decoding.cpp) --------------------------------------
// The key word of a character typed or sent as one byte: Enter, Esc, Tab,
// Backspace, Ctrl-letters, or a typed character with its key's scan code.
// 0 for a character that makes no key (NUL).
KeyWord KeyOfChar(char32_t ch);

// ---- UTF-8 (text.cpp) -------------------------------------------------------
struct Utf8Step {
  char32_t ch;      // U+FFFD for a bad or cut sequence
  size_t length;    // bytes used, at least 1
  bool valid;       // a whole, well-formed character
  bool truncated;   // bytes end inside a sequence that may still be whole
};
// Decodes the character at text[pos] (pos < text.size()).  A bad sequence
// uses its longest well-formed start (at least one byte), as Unicode
// recommends, so one bad byte never swallows the next character.
Utf8Step DecodeUtf8At(std::string_view text, size_t pos);

// ---- Headless back end (headless.cpp) ------------------------------------
void HeadlessReset(int rows, int cols);
bool HeadlessKeyWaiting();
KeyWord HeadlessReadKey();
bool HeadlessWaitForKey(int ms);
uint64_t HeadlessNowMs();
void HeadlessPause(int ms);
void HeadlessBeep();
void HeadlessShowUserScreen();

// ---- Terminal back end (terminal.cpp) --------------------------------------
void TerminalSelect();
bool TerminalBegin(std::string& error);
void TerminalEnd();
bool TerminalActive();
bool TerminalPresent();
void TerminalFlush();
void TerminalBeep();
void TerminalShowUserScreen();
bool TerminalKeyWaiting();
KeyWord TerminalReadKey();
bool TerminalWaitForKey(int ms);
uint64_t TerminalNowMs();
bool TerminalColoursAvailable();
void TerminalPause(int ms);
// The terminal type of TERM is described and can address the cursor; else
// false with the reason in error (terminal_type.cpp).
bool TerminalTypeUsable(int fd, std::string& error);

// How a DOS attribute byte is shown on a terminal (terminal_style.cpp).
enum TerminalColourMode : uint8_t {
  kTerminalMono,       // no colours: normal, bold, reverse, underline
  kTerminalColours8,   // 8 colours, A_BOLD gives the bright foreground
  kTerminalColours16,  // 16 colours
};
struct TerminalStyle {
  short fg = 7, bg = 0;  // curses colour numbers (unused in mono)
  bool bold = false, blink = false, underline = false, reverse = false;
  bool operator==(const TerminalStyle&) const = default;
};
TerminalStyle StyleOfAttribute(uint8_t attr, TerminalColourMode mode);
// The character a terminal cell shows for ch: control characters as their
// code page 437 glyphs, a wide character as itself (over two cells), and
// anything else not exactly one column wide as '?'.
char32_t TerminalGlyph(char32_t ch, int width);
// For a terminal whose locale is not UTF-8: the key of the line-drawing
// character that stands for ch (terminfo's acsc letters: 'q' for a
// horizontal line, 'l' for an upper-left corner...; double lines as
// single ones), or 0 when it has none.
char LineDrawingKey(char32_t ch);
// ... and the ASCII character shown for any other character beyond ASCII.
char AsciiStandIn(char32_t ch);

// ---- Job control stops (terminal_stops.cpp) --------------------------------
// Catches SIGTSTP and SIGCONT (unless stops are ignored): each is noted, and
// a byte written to wakeFd wakes a wait for input.
void CatchStops(int wakeFd);
// The dispositions from before CatchStops; a stop noted meanwhile is raised
// again, to take effect as soon as stops are unblocked (unless the program
// was continued since).
void ReleaseStops();
// Holds stops back during a hand-over of the terminal; UnblockStops takes
// the mask BlockStops returned.
sigset_t BlockStops();
void UnblockStops(const sigset_t& before);
bool StopNoted();
// Whether the program was continued since the last call (and forgets it).
bool ContinueNoted();
// Stops the program as SIGTSTP would, and returns once it is continued.
// Continued since the stop was noted, it goes on at once: the kernel stopped
// it meanwhile (it gave the terminal back when the shell already had it),
// and the user has continued it.
void StopUntilContinued();
// A pause in the middle of each hand-over, as long as the environment's
// ZAV_TEST_HANDOVER_PAUSE_MS says: tests send their signals then.
void PauseInHandOver();
