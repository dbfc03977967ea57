// The terminal back end: ncursesw shows the virtual screen on the
// controlling terminal (/dev/tty, so standard output stays free for the
// caller), and keys are read as raw bytes from the same terminal and turned
// into key words by DecodeTerminalKey, the decoder the tests cover.  ncurses
// is used for output only; it never reads the keyboard.
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>

#include "host/dos.h"
#include "screen/screen_internal.h"
#include "screen/text.h"

namespace {

// After an ESC the rest of an escape sequence follows within a few
// milliseconds; a lone Esc key is delivered after this long.
constexpr int kEscapeWaitMs = 30;

int ttyFd = -1;
SCREEN* cursesScreen = nullptr;
FILE* cursesFile = nullptr;
bool active = false;     // between ScreenBegin and ScreenEnd
bool suspended = false;  // showing the user's screen meanwhile
TerminalColourMode colourMode = kTerminalMono;
bool utf8Terminal = true;  // the locale's character set is UTF-8

// What the terminal shows, to send only the cells that changed.
std::vector<Cell> sentCells;
int sentCols = 0;
bool repaintAll = true;
int cursorShown = -1;  // curs_set state last sent; -1 unknown

// Colour pairs are made as attributes need them: index bg * 16 + fg.
short pairOf[8 * 16];
short nextPair = 1;

// Keyboard input: bytes not yet decoded, keys not yet read, and the event
// of each kKeyMouse among them, in order.
std::string inputBytes;
std::deque<KeyWord> typedKeys;
std::deque<MouseEvent> typedClicks;
termios savedTermios;
bool rawInput = false;

// SIGWINCH: a flag and a byte in a pipe, so a wait in poll() wakes up (a
// stop or a continue writes to the same pipe).
volatile sig_atomic_t resizePending = 0;
int resizePipe[2] = {-1, -1};
bool resizeHandlerInstalled = false;

// ---- Terminal device ------------------------------------------------------

bool OpenTty() {
  if (ttyFd < 0) ttyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return ttyFd >= 0;
}

bool QueryTerminalSize(int& rows, int& cols) {
  winsize size{};
  if (ttyFd < 0 || ioctl(ttyFd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 ||
      size.ws_col == 0)
    return false;
  rows = size.ws_row;
  cols = size.ws_col;
  return true;
}

void OnResizeSignal(int) {
  const int saved = errno;
  resizePending = 1;
  if (resizePipe[1] >= 0) {
    const char byte = 'r';
    [[maybe_unused]] const ssize_t n = write(resizePipe[1], &byte, 1);
  }
  errno = saved;
}

// Installed before ncurses starts, so ncurses leaves SIGWINCH to us.
void InstallResizeHandler() {
  if (resizeHandlerInstalled) return;
  if (pipe(resizePipe) == 0) {
    for (int fd : resizePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action {};
  action.sa_handler = OnResizeSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  resizeHandlerInstalled = true;
}

// The locale tells what the terminal shows: under a UTF-8 one every
// character goes out as UTF-8; under any other (C, POSIX, a Latin-1 one)
// boxes come from the terminal's line-drawing set and the rest of what is
// beyond ASCII as ASCII stand-ins, so the terminal never gets bytes it
// cannot show.
void ChooseLocale() {
  setlocale(LC_CTYPE, "");
  utf8Terminal = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void BeginRawInput() {
  if ((active && !suspended) || rawInput || ttyFd < 0) return;  // ncurses has it raw
  if (tcgetattr(ttyFd, &savedTermios) != 0) return;
  termios raw = savedTermios;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(ttyFd, TCSANOW, &raw);
  rawInput = true;
}

void EndRawInput() {
  if (!rawInput) return;
  tcsetattr(ttyFd, TCSANOW, &savedTermios);
  rawInput = false;
}

[[noreturn]] void TerminalGone(const char* why) {
  EndRawInput();
  TerminalEnd();
  std::fprintf(stderr, "ZAV: %s\n", why);
  std::exit(1);
}

// The terminal went away (it hangs up): during the full screen as if it had
// sent SIGHUP, so the program ends in order; else at once.
void TerminalClosed() {
  if (active && DosEndSignal() == 0) raise(SIGHUP);
  if (EndSignalNoted()) return;
  TerminalGone("the terminal was closed");
}

// ---- Output ---------------------------------------------------------------

short PairOf(short fg, short bg) {
  short& pair = pairOf[bg * 16 + fg];
  if (pair == 0 && nextPair < COLOR_PAIRS && init_pair(nextPair, fg, bg) == OK)
    pair = nextPair++;
  return pair;
}

void ResetPairs() {
  for (short& pair : pairOf) pair = 0;
  nextPair = 1;
}

// A cell beyond ASCII on a terminal without UTF-8: a line-drawing
// character or an ASCII stand-in.
void DrawNarrowCell(int row, int col, char32_t ch, attr_t attrs, short pair) {
  const char key = LineDrawingKey(ch);
  const chtype glyph = key != 0 ? NCURSES_ACS(key) : static_cast<chtype>(AsciiStandIn(ch));
  mvwaddch(stdscr, row - 1, col - 1, glyph | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
}

void DrawCell(int row, int col, const Cell& cell) {
  const TerminalStyle style = StyleOfAttribute(cell.attr, colourMode);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  if (style.underline) attrs |= A_UNDERLINE;
  if (style.reverse) attrs |= A_REVERSE;
  const short pair = colourMode == kTerminalMono ? 0 : PairOf(style.fg, style.bg);
  const char32_t ch = cell.ch;
  if (!utf8Terminal && TerminalGlyph(ch, 1) >= 0x80) {
    DrawNarrowCell(row, col, TerminalGlyph(ch, 1), attrs, pair);
    return;
  }
  const int width = ch < 0x20 ? 1 : wcwidth(static_cast<wchar_t>(ch));
  // The character and the marks that join it, as one cell of curses.
  wchar_t text[kCellMarks + 2] = {static_cast<wchar_t>(TerminalGlyph(ch, width))};
  size_t used = 1;
  if (utf8Terminal && (width == 1 || width == 2))
    for (char32_t mark : cell.marks)
      if (mark != 0) text[used++] = static_cast<wchar_t>(mark);
  cchar_t out;
  setcchar(&out, text, attrs, pair, nullptr);
  // The bottom-right cell is written although the cursor cannot move on.
  mvwadd_wch(stdscr, row - 1, col - 1, &out);
}

// A row as the terminal shows it; a wide character's second cell is drawn
// with its first.
void DrawRow(int row, int cols) {
  for (int c = 1; c <= cols; ++c) {
    const Cell cell = ShownCell(row, c);
    if (cell.ch == kWideTail) continue;
    // A wide character cut off by a terminal narrower than the screen.
    const bool cutOff = cell.ch != U' ' && c == cols && CharCells(cell.ch) == 2;
    DrawCell(row, c, cutOff ? Cell{U' ', cell.attr} : cell);
  }
}

// Whether a cell of the row differs from what the terminal was sent: the
// row is then drawn whole, so both halves of a wide character go together.
bool RowChanged(int row) {
  const auto first = static_cast<std::ptrdiff_t>((row - 1) * screenCols);
  const auto shown = screenCells.begin() + first;
  return !std::equal(shown, shown + screenCols, sentCells.begin() + first);
}

// The row is what the terminal now shows.
void NoteRowSent(int row) {
  const auto first = static_cast<std::ptrdiff_t>((row - 1) * screenCols);
  std::copy_n(screenCells.begin() + first, screenCols, sentCells.begin() + first);
}

void SendCursor(int rows, int cols) {
  const CursorState& cursor = screenCursor;
  const bool show = cursor.visible && cursor.row >= 1 && cursor.row <= rows &&
                    cursor.col >= 1 && cursor.col <= cols;
  if (static_cast<int>(show) != cursorShown) {
    curs_set(show ? 1 : 0);
    cursorShown = show;
  }
  leaveok(stdscr, show ? FALSE : TRUE);
  if (show) wmove(stdscr, cursor.row - 1, cursor.col - 1);
}

// Whether the terminal is now smaller than the screen can be: it then shows
// the notice instead of a cut screen, and typed keys are dropped (the user
// cannot see what they would do).
bool TerminalTooSmallNow() {
  return active && (terminalRows < kMinScreenRows || terminalCols < kMinScreenCols);
}

void ShowTooSmallNotice() {
  werase(stdscr);
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  const std::vector<std::string> lines = TooSmallNotice(rows, cols);
  const int top = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int left = std::max(0, (cols - static_cast<int>(lines[i].size())) / 2);
    mvwaddnstr(stdscr, top + static_cast<int>(i), left, lines[i].c_str(), cols - left);
  }
  curs_set(0);
  cursorShown = 0;
  repaintAll = true;  // the whole screen comes back when the terminal grows
  wnoutrefresh(stdscr);
  doupdate();
}

// ---- Resizing -------------------------------------------------------------

// The terminal changed size: everything follows, and the program hears of
// it through kKeyResize so it can lay its screen out again.
void TakeNewSize() {
  int rows = 0, cols = 0;
  if (!QueryTerminalSize(rows, cols)) return;
  if (rows == terminalRows && cols == terminalCols) return;
  if (active && !suspended) {
    resizeterm(rows, cols);
    repaintAll = true;
  }
  ResizeTerminal(rows, cols);
  if (active) typedKeys.push_back(kKeyResize);
}

// ---- Stop and continue ----------------------------------------------------

// The program's screen again after the user's screen was shown or the
// program was stopped: a size changed meanwhile is taken, and everything is
// sent again.
void ReturnToProgramScreen(bool resized) {
  reset_prog_mode();
  suspended = false;
  int rows = 0, cols = 0;
  if (QueryTerminalSize(rows, cols) && (rows != LINES || cols != COLS)) {
    resizeterm(rows, cols);
    ResizeTerminal(rows, cols);
    resized = true;
  }
  if (resized) typedKeys.push_back(kKeyResize);
  clearok(curscr, TRUE);
  repaintAll = true;
  TerminalFlush();
}

// Ctrl-Z: the shell gets its screen and modes back while the program is
// stopped, and the program takes the terminal again when continued.
void StopForTheShell() {
  const bool fullScreen = active && !suspended;
  const bool wasRaw = rawInput;
  if (fullScreen) {
    def_prog_mode();
    endwin();
  }
  EndRawInput();
  StopUntilContinued();
  if (wasRaw) BeginRawInput();
  if (fullScreen) ReturnToProgramScreen(false);
}

void DrainWakePipe() {
  char drain[64];
  while (resizePipe[0] >= 0 && read(resizePipe[0], drain, sizeof drain) > 0) {
  }
}

// Stopped some other way (SIGSTOP), the program may find the terminal
// changed by the shell when continued: the full screen is sent again.
void CheckSignals() {
  DrainWakePipe();
  if (StopNoted()) StopForTheShell();
  if (ContinueNoted() && active && !suspended) ReturnToProgramScreen(false);
  if (!resizePending) return;
  resizePending = 0;
  TakeNewSize();
}

// ---- Input ----------------------------------------------------------------

// Waits up to timeoutMs (-1: no limit) for input or a resize; false when
// the time ran out.
// A signal to end wakes it too (its pipe is never drained: the program ends).
bool WaitForInput(int timeoutMs, bool alsoResize = true) {
  pollfd fds[3] = {{ttyFd, POLLIN, 0}, {DosEndSignalFd(), POLLIN, 0}, {resizePipe[0], POLLIN, 0}};
  const nfds_t count = alsoResize && resizePipe[0] >= 0 ? 3 : 2;
  const int ready = poll(fds, count, timeoutMs);
  if (ready < 0) return errno == EINTR;
  if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) &&
      !(fds[0].revents & POLLIN))
    TerminalClosed();
  return ready > 0;
}

void ReadAvailableBytes() {
  char buffer[512];
  for (;;) {
    pollfd fd{ttyFd, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || !(fd.revents & (POLLIN | POLLHUP))) return;
    const ssize_t n = read(ttyFd, buffer, sizeof buffer);
    if (n > 0) {
      inputBytes.append(buffer, static_cast<size_t>(n));
      if (static_cast<size_t>(n) < sizeof buffer) return;
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      TerminalClosed();
      return;
    }
  }
}

uint64_t SteadyMs() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

// A report of the mouse: the keys it makes, a click with its event.  One
// the terminal was not asked for is dropped.
void TakeMouseReport(const MouseReport& report) {
  if (!MouseInUse()) return;
  MouseEvent event;
  for (KeyWord key : KeysOfMouseReport(report, SteadyMs(), event)) {
    typedKeys.push_back(key);
    if (key == kKeyMouse) typedClicks.push_back(event);
  }
}

void ForgetTypedKeys() {
  typedKeys.clear();
  typedClicks.clear();
}

// Turns the bytes read into keys.  A sequence that has only begun gets a
// short while to complete; after that it counts as final (a lone ESC is
// then the Esc key).
void DecodeInput() {
  while (!inputBytes.empty()) {
    size_t used = 0;
    MouseReport report;
    KeyWord key = DecodeTerminalInput(inputBytes, false, used, report);
    if (used == 0) {
      if (WaitForInput(kEscapeWaitMs, false)) {
        const size_t before = inputBytes.size();
        ReadAvailableBytes();
        if (inputBytes.size() > before) continue;
      }
      key = DecodeTerminalInput(inputBytes, true, used, report);
      if (used == 0) used = inputBytes.size();  // cannot happen; never loop
    }
    inputBytes.erase(0, used);
    if (key == 0 || TerminalTooSmallNow()) continue;
    if (key == kKeyMouse)
      TakeMouseReport(report);
    else
      typedKeys.push_back(key);
  }
}

void GatherKeys() {
  CheckSignals();
  ReadAvailableBytes();
  DecodeInput();
}

void EndAtExit() {
  EndRawInput();
  TerminalEnd();
}

}  // namespace

// ---- Back end entry points -------------------------------------------------

void TerminalSelect() {
  int rows = kMinScreenRows, cols = kMinScreenCols;
  if (OpenTty()) {
    InstallResizeHandler();
    QueryTerminalSize(rows, cols);
  }
  ResetVirtualScreen(rows, cols);
  ForgetTypedKeys();
  inputBytes.clear();
}

namespace {

void ChooseColours() {
  const char* noColour = std::getenv("NO_COLOR");
  if (has_colors() && !(noColour != nullptr && *noColour != 0)) {
    start_color();
    colourMode = COLORS >= 16 ? kTerminalColours16 : kTerminalColours8;
  } else {
    colourMode = kTerminalMono;
  }
  ResetPairs();
}

// The curses screen, made once for the terminal and kept after ScreenEnd.
bool StartCurses(std::string& error) {
  if (!TerminalTypeUsable(ttyFd, error)) return false;
  ChooseLocale();
  const int fd = dup(ttyFd);
  cursesFile = fd >= 0 ? fdopen(fd, "r+") : nullptr;
  if (cursesFile != nullptr) cursesScreen = newterm(nullptr, cursesFile, cursesFile);
  if (cursesScreen == nullptr) {
    const char* term = std::getenv("TERM");
    error = std::string("ZAV cannot use the terminal type \"") + (term ? term : "") + "\"";
    if (cursesFile != nullptr) std::fclose(cursesFile);
    cursesFile = nullptr;
    return false;
  }
  set_term(cursesScreen);
  ChooseColours();
  static bool atExitSet = false;
  if (!atExitSet) std::atexit(EndAtExit);
  atExitSet = true;
  return true;
}

// The first button's clicks and the wheel, asked of the terminal in the
// form its type describes (xterm's SGR reports, else X10's); curses never
// reads them, the key decoder does, so its click interval plays no part
// (kDoubleClickMs does).  Without the mouse, none at all.
void AskForMouse() {
  constexpr mmask_t kMouseEvents = BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED |
                                   BUTTON4_PRESSED | BUTTON5_PRESSED;
  mousemask(MouseInUse() ? kMouseEvents : 0, nullptr);
}

void SetProgramModes() {
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  typeahead(-1);  // never peek at the keyboard: its bytes are ours
  AskForMouse();
}

// The terminal's size now: back after a child ran, the terminal may have
// been resized meanwhile, and curses still has the old size.
bool FitToTerminal(std::string& error) {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  QueryTerminalSize(rows, cols);
  if (rows < kMinScreenRows || cols < kMinScreenCols) {
    endwin();
    error = TerminalTooSmall(rows, cols);
    return false;
  }
  if (rows != LINES || cols != COLS) resizeterm(rows, cols);
  ApplyTerminalSize(rows, cols);
  return true;
}

bool TakeTerminal(std::string& error) {
  if (cursesScreen == nullptr) {
    if (!StartCurses(error)) return false;
  } else {
    reset_prog_mode();  // back after ScreenEnd: the same curses screen again
  }
  PauseInHandOver();
  SetProgramModes();
  if (!FitToTerminal(error)) return false;
  active = true;
  suspended = false;
  repaintAll = true;
  cursorShown = -1;
  clearok(curscr, TRUE);
  TerminalFlush();
  return true;
}

}  // namespace

// A stop during the hand-over waits until it is complete: the program then
// gives the terminal back again before it stops.
bool TerminalBegin(std::string& error) {
  if (active) return true;
  if (!OpenTty()) {
    error = TerminalTooSmall(0, 0);  // no terminal at all
    return false;
  }
  InstallResizeHandler();
  int rows = 0, cols = 0;
  if (QueryTerminalSize(rows, cols) && (rows < kMinScreenRows || cols < kMinScreenCols)) {
    error = TerminalTooSmall(rows, cols);
    return false;
  }
  const sigset_t before = BlockStops();
  // Before ncurses starts, so that it leaves these signals to the program.
  CatchStops(resizePipe[1]);
  DosCatchEndSignals();
  const bool taken = TakeTerminal(error);
  if (!taken) {
    DosReleaseEndSignals();
    ReleaseStops();
  }
  UnblockStops(before);
  return taken;
}

// A stop during the hand-over takes effect once the terminal is given back.
void TerminalEnd() {
  if (!active) return;
  const sigset_t before = BlockStops();
  EndRawInput();
  curs_set(1);
  def_prog_mode();
  endwin();  // leaves the alternate screen: the user's screen is back
  PauseInHandOver();
  active = false;
  suspended = false;
  DosReleaseEndSignals();
  ReleaseStops();
  UnblockStops(before);
}

bool TerminalActive() { return active; }

bool TerminalPresent() {
  std::string unusable;
  return DosOutputIsTerminal() && OpenTty() && TerminalTypeUsable(ttyFd, unusable);
}

bool TerminalColoursAvailable() {
  if (active) return colourMode != kTerminalMono;
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != 0) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != 0 && std::strcmp(term, "dumb") != 0;
}

void TerminalFlush() {
  if (!active || suspended) return;
  if (TerminalTooSmallNow()) {
    ShowTooSmallNotice();
    return;
  }
  if (sentCells.size() != screenCells.size() || sentCols != screenCols) repaintAll = true;
  if (repaintAll) {
    werase(stdscr);  // rows below a shortened screen stay blank
    sentCells.assign(screenCells.size(), Cell{});
    sentCols = screenCols;
  }
  int termRows = 0, termCols = 0;
  getmaxyx(stdscr, termRows, termCols);
  const int rows = std::min(screenRows, termRows), cols = std::min(screenCols, termCols);
  for (int r = 1; r <= rows; ++r) {
    if (!repaintAll && !RowChanged(r)) continue;
    DrawRow(r, cols);
    NoteRowSent(r);
  }
  repaintAll = false;
  SendCursor(rows, cols);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBeep() {
  if (active && !suspended) {
    beep();
  } else {
    const int fd = ttyFd >= 0 ? ttyFd : STDERR_FILENO;
    [[maybe_unused]] const ssize_t n = write(fd, "\a", 1);
  }
}

void TerminalShowUserScreen() {
  if (!active) {
    (void)TerminalReadKey();
    return;
  }
  def_prog_mode();
  endwin();  // the terminal shows the user's screen again
  suspended = true;
  BeginRawInput();
  // Waits for a key; it and all type-ahead are discarded (a resize meanwhile
  // is kept for the program).
  for (;;) {
    GatherKeys();
    bool typed = false;
    for (KeyWord key : typedKeys) typed = typed || key != kKeyResize;
    if (typed || EndSignalNoted()) break;
    WaitForInput(-1);
  }
  EndRawInput();
  bool resized = false;
  for (KeyWord key : typedKeys) resized = resized || key == kKeyResize;
  ForgetTypedKeys();
  inputBytes.clear();
  ReturnToProgramScreen(resized);
}

// Outside the full screen the terminal's input belongs to the shell: it is
// neither read nor discarded.
bool TerminalKeyWaiting() {
  if (ttyFd < 0 || !active) return !typedKeys.empty();
  BeginRawInput();
  GatherKeys();
  EndRawInput();
  return !typedKeys.empty();
}

KeyWord TerminalReadKey() {
  if (ttyFd < 0 && typedKeys.empty()) TerminalGone("there is no terminal to read keys from");
  BeginRawInput();
  for (;;) {
    GatherKeys();
    if (!typedKeys.empty()) break;
    if (EndSignalNoted()) {
      EndRawInput();
      return kKeyCtrlC;  // the caller ends the program
    }
    TerminalFlush();  // a resize may have changed the screen
    WaitForInput(-1);
  }
  EndRawInput();
  const KeyWord key = typedKeys.front();
  typedKeys.pop_front();
  if (key == kKeyMouse) {
    NoteMouseEvent(typedClicks.front());
    typedClicks.pop_front();
  }
  return key;
}

bool TerminalWaitForKey(int ms) {
  if (ttyFd < 0 || !active) {
    TerminalPause(ms);
    return !typedKeys.empty();
  }
  const uint64_t deadline = SteadyMs() + static_cast<uint64_t>(ms);
  BeginRawInput();
  for (;;) {
    GatherKeys();
    const uint64_t now = SteadyMs();
    if (!typedKeys.empty() || now >= deadline || EndSignalNoted()) break;
    WaitForInput(static_cast<int>(deadline - now));
  }
  EndRawInput();
  return !typedKeys.empty();
}

uint64_t TerminalNowMs() { return SteadyMs(); }

void TerminalPause(int ms) {
  const uint64_t deadline = SteadyMs() + static_cast<uint64_t>(ms);
  for (uint64_t now = SteadyMs(); now < deadline; now = SteadyMs()) {
    const uint64_t left = deadline - now;
    timespec wait{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
  }
}
