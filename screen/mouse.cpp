// The mouse: whether the terminal is asked for it, the clicks and wheel
// notches its reports make, the event of the click read last, and the key
// spots that turn a click on a key bar's word into the word's key.
#include <algorithm>
#include <utility>

#include "screen/screen_internal.h"

namespace {

bool mouseWanted = false;
MouseEvent lastEvent;

// The press that may start a double click: where and when it came.
struct LastPress {
  bool pending = false;  // a click that a second press makes a double one
  int row = 0, col = 0;
  uint64_t atMs = 0;
};
LastPress lastPress;

int spotRow = 0;
std::vector<KeySpot> keySpots;

// xterm's button codes.
constexpr int kButtonBits = 3, kFirstButton = 0, kMotionBit = 32;
constexpr int kModifierBits = 4 | 8 | 16;
constexpr int kWheelUp = 64, kWheelDown = 65;

int PlainButton(int button) { return button & ~kModifierBits; }

std::vector<KeyWord> WheelKeysOf(bool down) {
  return std::vector<KeyWord>(kWheelRows, ExtendedKey(down ? kScanDown : kScanUp));
}

bool SecondPress(const MouseReport& report, uint64_t nowMs) {
  return lastPress.pending && lastPress.row == report.row && lastPress.col == report.col &&
         nowMs - lastPress.atMs <= kDoubleClickMs;
}

// A press of the first button: a click, or the second of a double click
// (a third press starts over).
MouseEvent ClickOf(const MouseReport& report, uint64_t nowMs) {
  const bool twice = SecondPress(report, nowMs);
  lastPress = {!twice, report.row, report.col, nowMs};
  return {twice ? MouseAction::kDoubleClick : MouseAction::kClick, report.row, report.col};
}

// The spot under the click, still showing what was drawn there.
const KeySpot* SpotAt(int row, int col) {
  if (row != spotRow) return nullptr;
  for (const KeySpot& spot : keySpots) {
    if (col < spot.left || col > spot.right) continue;
    const int cells = spot.right - spot.left + 1;
    return ReadScreen(cells, row, spot.left) == spot.text ? &spot : nullptr;
  }
  return nullptr;
}

}  // namespace

std::vector<KeyWord> KeysOfMouseReport(const MouseReport& report, uint64_t nowMs,
                                       MouseEvent& event) {
  const int button = PlainButton(report.button);
  if (!report.press || (button & kMotionBit) != 0) return {};
  if (button == kWheelUp || button == kWheelDown) return WheelKeysOf(button == kWheelDown);
  if ((button & ~kButtonBits) != 0 || (button & kButtonBits) != kFirstButton) return {};
  event = ClickOf(report, nowMs);
  return {kKeyMouse};
}

void UseMouse(bool on) { mouseWanted = on; }
bool MouseInUse() { return mouseWanted; }

MouseEvent LastMouseEvent() { return lastEvent; }

void NoteMouseEvent(const MouseEvent& event) { lastEvent = event; }

void SetKeySpots(int row, std::vector<KeySpot> spots) {
  spotRow = row;
  keySpots = std::move(spots);
}

KeyWord KeyOfClick(KeyWord key) {
  if (key != kKeyMouse) return key;
  const KeySpot* spot = SpotAt(lastEvent.row, lastEvent.col);
  return spot ? spot->key : key;
}

void ResetMouse() {
  lastEvent = {};
  lastPress = {};
  spotRow = 0;
  keySpots.clear();
}
