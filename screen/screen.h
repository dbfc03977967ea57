// The text screen and keyboard: a virtual screen of cells that every write
// goes into, read back by ReadScreen, and shown by one of two back ends: the
// terminal (ncursesw) or a headless one for tests (scripted keys, a virtual
// clock, every cell readable).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Key words -------------------------------------------------------------
// A key word holds the scan code in bits 24..31 and the character (a Unicode
// code point, 0 for extended keys) in bits 0..20.
using KeyWord = uint32_t;
constexpr KeyWord MakeKey(uint8_t scan, char32_t ch) {
  return (static_cast<KeyWord>(scan) << 24) | (static_cast<KeyWord>(ch) & 0x1FFFFF);
}
constexpr char32_t KeyChar(KeyWord k) { return k & 0x1FFFFF; }
constexpr uint8_t KeyScan(KeyWord k) { return static_cast<uint8_t>(k >> 24); }

// Scan codes of the extended keys.
enum : uint8_t {
  kScanEsc = 0x01, kScanBackspace = 0x0E, kScanTab = 0x0F, kScanEnter = 0x1C,
  kScanF1 = 0x3B, kScanF2, kScanF3, kScanF4, kScanF5, kScanF6, kScanF7, kScanF8,
  kScanF9, kScanF10,
  kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B,
  kScanRight = 0x4D, kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51,
  kScanInsert = 0x52, kScanDelete = 0x53,
  kScanAltF5 = 0x6C, kScanAltF8 = 0x6F,
  kScanCtrlLeft = 0x73, kScanCtrlRight = 0x74, kScanCtrlEnd = 0x75,
  kScanCtrlPgDn = 0x76, kScanCtrlHome = 0x77, kScanCtrlPgUp = 0x84,
  kScanMouse = 0xFD,    // a click of the mouse (host only, see MouseEvent)
  kScanResize = 0xFE,   // the terminal changed size (host only)
};

constexpr KeyWord kKeyEnter = MakeKey(kScanEnter, 0x0D);
constexpr KeyWord kKeyEsc = MakeKey(kScanEsc, 0x1B);
// Ctrl-C, the host's way out of a terminal program: it carries Esc's
// character, so it does what Esc does wherever Esc has a meaning, and C's
// scan code, so that a yes/no question can take it for "no".
constexpr KeyWord kKeyBackspace = MakeKey(kScanBackspace, 0x08);
constexpr KeyWord kKeyTab = MakeKey(kScanTab, 0x09);
constexpr KeyWord kKeyResize = MakeKey(kScanResize, 0);
constexpr KeyWord kKeyMouse = MakeKey(kScanMouse, 0);
constexpr KeyWord ExtendedKey(uint8_t scan) { return MakeKey(scan, 0); }
constexpr uint8_t kScanC = 0x2E;
constexpr KeyWord kKeyCtrlC = MakeKey(kScanC, 0x1B);
// The scan code of a letter key ('A'..'Z'), as the PC keyboard numbers them.
constexpr uint8_t LetterScanCode(char letter) {
  // The rows of the PC keyboard, left to right, and the scan code of each
  // row's first key.
  constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr uint8_t kFirst[] = {0x10, 0x1E, 0x2C};
  const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 0x20) : letter;
  for (int r = 0; r < 3; ++r) {
    const size_t at = kRows[r].find(upper);
    if (at != std::string_view::npos && upper != 0) return static_cast<uint8_t>(kFirst[r] + at);
  }
  return 0;
}
// Alt+letter: character 0, the letter's scan code (Alt-X = 2D00h).
constexpr KeyWord AltKey(char letter) { return MakeKey(LetterScanCode(letter), 0); }
// Ctrl+letter: character 1..26, the letter's scan code (Ctrl-D = 2004h).
constexpr KeyWord CtrlKey(char letter) {
  const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 0x20) : letter;
  return MakeKey(LetterScanCode(letter), static_cast<char32_t>(upper - 'A' + 1));
}

// ---- Cells and geometry -------------------------------------------------
// A wide character fills two cells: its own, and after it a cell that holds
// kWideTail.  The marks that join a character (combining accents, a
// zero-width joiner) go with it into its cell, as many as kCellMarks.
constexpr char32_t kWideTail = 0x110000;  // beyond every character
constexpr size_t kCellMarks = 3;
struct Cell {
  char32_t ch = U' ';
  uint8_t attr = 0x07;
  std::array<char32_t, kCellMarks> marks{};
  bool operator==(const Cell&) const = default;
};

// Screen size in use (rows may be fewer than the terminal's, see F10).
extern int screenRows, screenCols;
// The terminal's own size.
extern int terminalRows, terminalCols;
// The smallest terminal, the default of most terminal emulators.
constexpr int kMinScreenRows = 24, kMinScreenCols = 80;
// The short line mode of F10, the PC's 25 lines, where the terminal has them.
constexpr int kShortScreenRows = 25;

// Boxes that sit at fixed columns of an 80-column screen are moved right by
// this many columns on a wider screen, so that they stay centred.
int ColShift();

// ---- Back ends ------------------------------------------------------------
// Headless: rows x cols of cells, keys from a script, a virtual clock.
void UseHeadlessScreen(int rows = 25, int cols = 80);
// Terminal: ncursesw on the controlling terminal.  The screen is taken over
// (alternate screen) by ScreenBegin and given back by ScreenEnd.
void UseTerminalScreen();
bool ScreenIsHeadless();
// Whether there is a terminal to show the screen on at all: standard
// output is one, the controlling terminal opens and its type can move the
// cursor (its size is not looked at).  A run without one (cron, a timer, a
// pipe) prints what it can instead.  A headless screen of no lines plays
// such a run.
bool TerminalAvailable();
// Takes over the display.  False (with a message in error) when the terminal
// cannot be used, is of a type that cannot move the cursor, or is smaller
// than 80 x 24.
bool ScreenBegin(std::string& error);
void ScreenEnd();
bool ScreenActive();
// Shows the user's own screen until a key is pressed, then the program's.
void ShowUserScreenUntilKey();
// Uses rows lines of the terminal (at most its height, at least 24).
void SetScreenLines(int rows);
// Whether the terminal shows colours (false without colours or with NO_COLOR).
// Known for sure once ScreenBegin has run; headless screens have colours.
bool TerminalHasColours();
// Sends the changed cells and the cursor to the terminal.
void ScreenFlush();
void Beep();

// ---- Writing and reading the screen ---------------------------------------
// Positions count from 1.  Text is UTF-8, each character in as many cells
// as the terminal gives it (see CharCells): a wide one in two, a mark in
// the cell of the character before it.  Writes outside the screen are cut
// off; a wide character with one column left shows as a blank.
void WriteAt(std::string_view text, int row, int col, uint8_t attr);
void WriteCharAt(char32_t ch, int row, int col, uint8_t attr);
// Control-A (01h) is not shown and switches between the two attributes,
// the first one first.
void WriteMarked(std::string_view text, int row, int col, uint8_t normalAttr,
                 uint8_t markedAttr);
// count cells from (row, col), as UTF-8 text (a wide character's second
// cell adds nothing).
std::string ReadScreen(int count, int row, int col);
Cell CellAt(int row, int col);
void SetCell(int row, int col, Cell cell);
void ClearScreen(uint8_t attr);
// Scrolls the rectangle up (else down) by lines rows, filling with blanks in
// attr; lines = 0 blanks the whole rectangle.
void ScrollRect(bool up, int lines, uint8_t attr, int left, int top, int right,
                int bottom);

struct ScreenBlock {
  int left = 1, top = 1, right = 0, bottom = 0;
  std::vector<Cell> cells;
};
ScreenBlock ScreenSave(int left, int top, int right, int bottom);
void ScreenRestore(const ScreenBlock& block);

// ---- Cursor ---------------------------------------------------------------
struct CursorState {
  int row = 1, col = 1;
  bool visible = true;
};
CursorState CursorSave();
void CursorRestore(const CursorState& state);
void CursorHide();
void CursorNormal();
void CursorTo(int col, int row);
CursorState CurrentCursor();

// Sets place to value for the life of the keeper and puts the old value
// back when it goes, so that nested boxes and modes cannot leave a setting
// wrong: Kept keepReader(pickKeyReader, MyReader);
template <class T>
class Kept {
 public:
  Kept(T& place, T value) : place_(place), old_(place) { place_ = value; }
  ~Kept() { place_ = old_; }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;

 private:
  T& place_;
  T old_;
};

// The cursor as it was when the keeper was made, given back when it goes.
class KeptCursor {
 public:
  KeptCursor() : old_(CursorSave()) {}
  ~KeptCursor() { CursorRestore(old_); }
  KeptCursor(const KeptCursor&) = delete;
  KeptCursor& operator=(const KeptCursor&) = delete;

 private:
  CursorState old_;
};

// ---- Keyboard -------------------------------------------------------------
bool KeyWaiting();
// Waits for a key (sending the screen first) and returns its key word.
KeyWord ReadKeyWord();
// The DOS way: an extended key gives 0 first, then its scan code.
char32_t ReadKeyChar();
// Puts a key word into the keyboard buffer.  Pushed keys are read before
// keys typed meanwhile: the program pushes only for the code that reads next.
void PushKey(KeyWord key);
// Waits up to ms for a key to be waiting; true if one is.
bool WaitForKey(int ms);
// What a signal asking the program to end (see DosCatchEndSignals) does:
// action runs at the next look at the keyboard, where the program's state
// is whole, and should not return.  While it runs, no key is waiting and
// every read or wait gives Ctrl-C (Esc, and "no" to a question), so its
// questions and messages never block.  The run mode installs it;
// ResetScreenState takes it away.
void SetEndSignalAction(void (*action)(int signal));

// ---- Mouse ----------------------------------------------------------------
// With the mouse in use, a click or a double click of the first button is
// read as kKeyMouse, and LastMouseEvent says what and where; each notch of
// the wheel is read as kWheelRows presses of Up or Down, so it scrolls
// wherever those keys do.  A click on a key spot (a word of a key bar) is
// read as the spot's key, as if it had been typed.  Off by default: a
// terminal that reports the mouse keeps its own selection from the user.
constexpr int kWheelRows = 3;
// A second press of the button on the same cell within this long is a
// double click.
constexpr uint64_t kDoubleClickMs = 400;
enum class MouseAction : uint8_t { kClick, kDoubleClick };
struct MouseEvent {
  MouseAction action = MouseAction::kClick;
  int row = 0, col = 0;  // the cell, from 1
};
// The event of the kKeyMouse read last.
MouseEvent LastMouseEvent();
// Whether the terminal is asked for the mouse from the next ScreenBegin.
void UseMouse(bool on);
bool MouseInUse();
// Cells left..right of row, while they still show text, stand for key.
struct KeySpot {
  int left = 0, right = 0;
  KeyWord key = 0;
  std::string text;
};
// The spots of row, in place of those it had.
void SetKeySpots(int row, std::vector<KeySpot> spots);

// ---- Clock ----------------------------------------------------------------
uint64_t NowMs();
void Pause(int ms);

// ---- Headless control (tests) --------------------------------------------
// Keys to deliver; a key given a time arrives when the virtual clock reaches
// it (keys without one are waiting at once).
void HeadlessQueueKey(KeyWord key);
void HeadlessQueueKeyAt(KeyWord key, uint64_t atMs);
// Queues each character of text (UTF-8) as a typed key; a byte that is no
// UTF-8 is a key of its own, as a terminal of a one-byte character set
// sends it.
void HeadlessQueueText(std::string_view text);
// A click or a double click at a cell, as the terminal reports it.
void HeadlessQueueMouse(MouseAction action, int row, int col);
// A notch of the wheel: toward the user (down) or away (up).
void HeadlessQueueWheel(bool down);
int HeadlessBeeps();
// The screen as rows of text joined by '\n' (trailing blanks of each row
// trimmed), for tests and failure messages.
std::string ScreenText();
// Records the screen (as ScreenText gives it) each time the program waits
// for a key or pauses, so that a test sees boxes that are gone again when it looks.
void HeadlessRecordScreens(bool on);
const std::vector<std::string>& HeadlessRecordedScreens();
// Simulates a terminal resize (headless only).
void HeadlessResize(int rows, int cols);
// Calls watch each time the script hands out a key, before it does (the
// benchmarks time what each key took); nullptr: no call.  A reset clears it.
void HeadlessWatchKeyReads(void (*watch)());
// Calls watch each time the program looks whether a key is waiting (a test
// looks at what a long task has done so far); nullptr: no call.  A reset
// clears it.
void HeadlessWatchKeyPolls(void (*watch)());

// ---- Terminal key decoding (exposed for tests) ----------------------------
// Decodes one key from the front of bytes (a terminal's input); consumed
// receives the number of bytes used, 0 when bytes hold only the start of a
// sequence (more may come).  A lone ESC is returned only when final is true.
// Bytes that make no key (unknown sequences, bad UTF-8) are consumed whole
// and give 0.
KeyWord DecodeTerminalKey(std::string_view bytes, bool final, size_t& consumed);
// A report of the mouse (xterm's X10 form "CSI M b x y" or its SGR form
// "CSI < b ; x ; y M/m"): the button code as xterm numbers it (0 the
// first button, 64 and 65 the wheel, +32 a motion, +4/8/16 modifiers), a
// press or a release, and the cell.
struct MouseReport {
  int button = 0;
  bool press = false;
  int row = 0, col = 0;
};
// As DecodeTerminalKey, and a mouse report gives kKeyMouse with the report
// in mouse.
KeyWord DecodeTerminalInput(std::string_view bytes, bool final, size_t& consumed,
                            MouseReport& mouse);
// The keys a report makes at nowMs: kKeyMouse for a press of the first
// button (a double click when it follows a click on the same cell within
// kDoubleClickMs; event says which), kWheelRows cursor keys for a notch of
// the wheel, none for anything else (releases, motions, other buttons).
std::vector<KeyWord> KeysOfMouseReport(const MouseReport& report, uint64_t nowMs,
                                       MouseEvent& event);

// ---- Code page 437 --------------------------------------------------------
// The Unicode character shown for a code page 437 byte (01h..FFh).
char32_t Cp437ToUnicode(uint8_t byte);
