// The keyboard and the clock, over the back end in use.  Keys pushed by the
// program come before the ones typed: the program pushes a key only to make
// the code that reads next see it (Alt-X ending every enclosing mode), so it
// must not wait behind type-ahead.
#include <deque>

#include "host/dos.h"
#include "screen/screen_internal.h"

namespace {

std::deque<KeyWord> pushedKeys;
// The scan code still owed by ReadKeyChar after it gave the 0 of an
// extended key.
uint8_t pendingScan = 0;

bool Headless() { return backEnd == kBackEndHeadless; }

void (*endSignalAction)(int signal) = nullptr;
bool endActionStarted = false;

// Whether the end action runs (the signal is still noted: tests forget it).
bool EndingBySignal() { return endActionStarted && EndSignalNoted(); }

// Runs the end action once, the first time the keyboard is looked at after
// the signal.
void CheckEndSignal() {
  if (EndingBySignal() || !EndSignalNoted()) return;
  endActionStarted = true;
  endSignalAction(DosEndSignal());
}

}  // namespace

void ResetKeyboard() {
  pushedKeys.clear();
  pendingScan = 0;
  endActionStarted = false;
  ResetMouse();
}

void SetEndSignalAction(void (*action)(int signal)) { endSignalAction = action; }

bool EndSignalNoted() { return endSignalAction != nullptr && DosEndSignal() != 0; }

bool KeyWaiting() {
  if (pendingScan != 0 || !pushedKeys.empty()) return true;
  CheckEndSignal();
  if (EndingBySignal()) return false;
  // Callers poll this while idle: the screen must be up to date meanwhile.
  ScreenFlush();
  return Headless() ? HeadlessKeyWaiting() : TerminalKeyWaiting();
}

KeyWord ReadKeyWord() {
  if (pendingScan != 0) {
    const KeyWord key = ExtendedKey(pendingScan);
    pendingScan = 0;
    return key;
  }
  if (!pushedKeys.empty()) {
    const KeyWord key = pushedKeys.front();
    pushedKeys.pop_front();
    return key;
  }
  CheckEndSignal();
  if (EndingBySignal()) return kKeyCtrlC;
  ScreenFlush();
  const KeyWord key = KeyOfClick(Headless() ? HeadlessReadKey() : TerminalReadKey());
  CheckEndSignal();  // the wait ended for the signal
  return EndingBySignal() ? kKeyCtrlC : key;
}

char32_t ReadKeyChar() {
  if (pendingScan != 0) {
    const char32_t scan = pendingScan;
    pendingScan = 0;
    return scan;
  }
  const KeyWord key = ReadKeyWord();
  if (KeyChar(key) == 0) pendingScan = KeyScan(key);
  return KeyChar(key);
}

void PushKey(KeyWord key) { pushedKeys.push_back(key); }

bool WaitForKey(int ms) {
  if (KeyWaiting()) return true;
  if (EndingBySignal()) {
    PushKey(kKeyCtrlC);
    return true;
  }
  if (ms <= 0) return false;
  const bool waiting = Headless() ? HeadlessWaitForKey(ms) : TerminalWaitForKey(ms);
  CheckEndSignal();  // the wait ended for the signal
  return waiting;
}

uint64_t NowMs() { return Headless() ? HeadlessNowMs() : TerminalNowMs(); }

void Pause(int ms) {
  ScreenFlush();
  if (ms <= 0) return;
  if (Headless())
    HeadlessPause(ms);
  else
    TerminalPause(ms);
}
