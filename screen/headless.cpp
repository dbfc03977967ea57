// The headless back end for tests: keys come from a script, time from a
// virtual clock that only waits move, and nothing is shown.  A test that
// reads more keys than its script holds fails at once with the screen in
// the message, instead of hanging.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "screen/screen_internal.h"
#include "screen/text.h"

namespace {

struct ScriptedKey {
  KeyWord key;
  uint64_t atMs;  // the key arrives when the clock reaches this
  MouseEvent mouse{};  // what a kKeyMouse reports
};

// Keys are delivered in the order they were queued; a key with a time holds
// back the keys behind it until it has arrived, as a typist would.
std::deque<ScriptedKey> script;
uint64_t clockMs = 0;
int beeps = 0;
bool starving = false;
bool recording = false;
std::vector<std::string> recorded;  // the screens shown while input was awaited
uint64_t starvedSinceMs = 0;
void (*keyReadWatch)() = nullptr;
void (*keyPollWatch)() = nullptr;
constexpr uint64_t kStarvationMs = 24ull * 60 * 60 * 1000;

bool FrontHasArrived() { return !script.empty() && script.front().atMs <= clockMs; }

void RecordScreen() {
  if (!recording) return;
  std::string text = ScreenText();
  if (recorded.empty() || recorded.back() != text) recorded.push_back(std::move(text));
}

[[noreturn]] void ScriptExhausted() {
  std::fprintf(stderr, "headless key script exhausted; the screen:\n%s\n",
               ScreenText().c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void HeadlessReset(int /*rows*/, int /*cols*/) {
  script.clear();
  recording = false;
  recorded.clear();
  clockMs = 0;
  beeps = 0;
  starving = false;
  keyReadWatch = nullptr;
  keyPollWatch = nullptr;
}

bool HeadlessKeyWaiting() {
  RecordScreen();
  if (keyPollWatch) keyPollWatch();
  return FrontHasArrived();
}

KeyWord HeadlessReadKey() {
  RecordScreen();
  if (keyReadWatch) keyReadWatch();
  if (script.empty()) ScriptExhausted();
  const ScriptedKey next = script.front();
  script.pop_front();
  if (next.atMs > clockMs) clockMs = next.atMs;  // waiting for it takes that long
  if (next.key == kKeyMouse) NoteMouseEvent(next.mouse);
  return next.key;
}

bool HeadlessWaitForKey(int ms) {
  RecordScreen();
  if (FrontHasArrived()) return true;
  // An endless wait for a key the script will never give would hang the
  // test: a day of virtual time waited with an empty script counts as that.
  if (script.empty()) {
    if (!starving) starvedSinceMs = clockMs;
    starving = true;
    if (clockMs - starvedSinceMs > kStarvationMs) ScriptExhausted();
  } else {
    starving = false;
  }
  const uint64_t deadline = clockMs + static_cast<uint64_t>(ms);
  if (!script.empty() && script.front().atMs <= deadline) {
    clockMs = script.front().atMs;
    return true;
  }
  clockMs = deadline;
  return false;
}

uint64_t HeadlessNowMs() { return clockMs; }
void HeadlessPause(int ms) {
  RecordScreen();
  clockMs += static_cast<uint64_t>(ms);
}
void HeadlessBeep() { ++beeps; }

// There is no user screen to show: the wait for its key takes the next key
// of the script.
void HeadlessShowUserScreen() { (void)ReadKeyWord(); }

void HeadlessQueueKey(KeyWord key) { script.push_back({key, 0}); }

void HeadlessQueueKeyAt(KeyWord key, uint64_t atMs) { script.push_back({key, atMs}); }

void HeadlessQueueText(std::string_view text) {
  // Bytes that are no UTF-8 come as a terminal of a one-byte character set
  // sends them: one key each.
  for (char32_t ch : DecodeKeepingBytes(text))
    if (const KeyWord key = KeyOfChar(ch); key != 0) HeadlessQueueKey(key);
}

void HeadlessQueueMouse(MouseAction action, int row, int col) {
  script.push_back({kKeyMouse, 0, {action, row, col}});
}

// The wheel's keys are made as the terminal's reports make them.
void HeadlessQueueWheel(bool down) {
  constexpr int kWheelUpButton = 64, kWheelDownButton = 65;
  MouseEvent unused;
  const MouseReport notch{down ? kWheelDownButton : kWheelUpButton, true, 1, 1};
  for (KeyWord key : KeysOfMouseReport(notch, clockMs, unused)) HeadlessQueueKey(key);
}

int HeadlessBeeps() { return beeps; }

void HeadlessResize(int rows, int cols) {
  ResizeTerminal(rows, cols);
  // The resize has happened now: its key comes before the keys still to be
  // typed.
  script.push_front({kKeyResize, clockMs});
}

void HeadlessRecordScreens(bool on) {
  recording = on;
  recorded.clear();
}

const std::vector<std::string>& HeadlessRecordedScreens() { return recorded; }

void HeadlessWatchKeyReads(void (*watch)()) { keyReadWatch = watch; }
void HeadlessWatchKeyPolls(void (*watch)()) { keyPollWatch = watch; }
