#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"

namespace {

const KeyWord kUp = ExtendedKey(kScanUp), kDown = ExtendedKey(kScanDown);

// The terminal's mouse reports, in both forms, with their cut and bad
// variants: what the decoder makes of each, and how many bytes it takes.
TEST(DecodeTerminalInput, MouseReportsInBothForms) {
  struct Case {
    std::string bytes;
    bool final;
    KeyWord key;
    size_t consumed;
    MouseReport report;
    const char* why;
  };
  const Case cases[] = {
      {"\x1b[<0;10;5M", false, kKeyMouse, 10, {0, true, 5, 10}, "SGR press"},
      {"\x1b[<0;10;5m", false, kKeyMouse, 10, {0, false, 5, 10}, "SGR release"},
      {"\x1b[<65;300;120Mx", false, kKeyMouse, 14, {65, true, 120, 300}, "SGR wheel, far out"},
      {"\x1b[<0;10", false, 0, 0, {}, "SGR cut: more may come"},
      {"\x1b[<0;10", true, 0, 7, {}, "SGR cut for good: dropped"},
      {"\x1b[<0;10;5;7M", false, 0, 12, {}, "SGR with a field too many"},
      {"\x1b[<0;10;5H", false, 0, 10, {}, "SGR's fields under another final"},
      {"\x1b[M !&", false, kKeyMouse, 6, {0, true, 6, 1}, "X10 press at (6, 1)"},
      {"\x1b[M#!&", false, kKeyMouse, 6, {3, false, 6, 1}, "X10 release"},
      {std::string("\x1b[M`\xff!"), false, kKeyMouse, 6, {64, true, 1, 223}, "X10 wheel, last column"},
      {"\x1b[M ", false, 0, 0, {}, "X10 cut: more may come"},
      {"\x1b[M ", true, 0, 4, {}, "X10 cut for good: dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    size_t consumed = 99;
    MouseReport report;
    EXPECT_EQ(DecodeTerminalInput(c.bytes, c.final, consumed, report), c.key);
    EXPECT_EQ(consumed, c.consumed);
    if (c.key != kKeyMouse) continue;
    EXPECT_EQ(report.button, c.report.button);
    EXPECT_EQ(report.press, c.report.press);
    EXPECT_EQ(report.row, c.report.row);
    EXPECT_EQ(report.col, c.report.col);
  }
  // Without the report, it is no key at all.
  size_t consumed = 0;
  EXPECT_EQ(DecodeTerminalKey("\x1b[M !&", false, consumed), 0u);
  EXPECT_EQ(consumed, 6u);
}

// Reports, in order, at their times: what keys each makes, and whether a
// press is a click or a double click.
TEST(KeysOfMouseReport, ClicksDoubleClicksAndTheWheel) {
  struct Step {
    MouseReport report;
    uint64_t atMs;
    std::vector<KeyWord> keys;
    MouseAction action;
    const char* why;
  };
  using enum MouseAction;
  const std::vector<KeyWord> click{kKeyMouse}, none{};
  const Step steps[] = {
      {{0, true, 5, 10}, 1000, click, kClick, "a press of the first button"},
      {{0, false, 5, 10}, 1050, none, kClick, "its release"},
      {{0, true, 5, 10}, 1300, click, kDoubleClick, "again on the cell, soon"},
      {{0, true, 5, 10}, 1400, click, kClick, "a third press starts over"},
      {{0, true, 5, 11}, 1500, click, kClick, "the next cell: no double click"},
      {{0, true, 5, 11}, 1500 + kDoubleClickMs + 1, click, kClick, "too late"},
      {{16, true, 5, 11}, 2000, click, kDoubleClick, "Ctrl held: still the button"},
      {{2, true, 5, 11}, 3000, none, kClick, "the third button"},
      {{32, true, 5, 12}, 3100, none, kClick, "a drag"},
      {{64, true, 1, 1}, 3200, {kUp, kUp, kUp}, kClick, "the wheel away"},
      {{65, true, 1, 1}, 3300, {kDown, kDown, kDown}, kClick, "the wheel toward"},
      {{66, true, 1, 1}, 3400, none, kClick, "the wheel sideways"},
  };
  UseHeadlessScreen();  // no press to double yet
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    MouseEvent event;
    EXPECT_EQ(KeysOfMouseReport(step.report, step.atMs, event), step.keys);
    if (step.keys != click) continue;
    EXPECT_EQ(event.action, step.action);
    EXPECT_EQ(event.row, step.report.row);
    EXPECT_EQ(event.col, step.report.col);
  }
}

// The headless screen scripts clicks and the wheel among keys; a click on a
// key spot reads as its key while the spot still shows its text.
TEST(HeadlessMouse, ClicksWheelAndKeySpots) {
  UseHeadlessScreen(25, 80);
  WriteAt("F1 Help F2 Scan", 25, 1, 0x07);
  SetKeySpots(25, {{1, 7, ExtendedKey(kScanF1), "F1 Help"}, {9, 15, ExtendedKey(kScanF2), "F2 Scan"}});
  HeadlessQueueMouse(MouseAction::kDoubleClick, 3, 4);
  HeadlessQueueWheel(true);
  HeadlessQueueKey(U'x');
  const struct {
    int row, col;
    KeyWord key;
  } clicks[] = {{25, 1, ExtendedKey(kScanF1)}, {25, 7, ExtendedKey(kScanF1)},
                {25, 8, kKeyMouse},  // between the words
                {25, 15, ExtendedKey(kScanF2)}, {24, 3, kKeyMouse}};
  for (const auto& c : clicks) HeadlessQueueMouse(MouseAction::kClick, c.row, c.col);

  EXPECT_EQ(ReadKeyWord(), kKeyMouse);
  EXPECT_EQ(LastMouseEvent().action, MouseAction::kDoubleClick);
  EXPECT_EQ(LastMouseEvent().row, 3);
  EXPECT_EQ(LastMouseEvent().col, 4);
  for (int i = 0; i < kWheelRows; ++i) EXPECT_EQ(ReadKeyWord(), kDown);
  EXPECT_EQ(ReadKeyWord(), KeyWord{U'x'});
  for (const auto& c : clicks) {
    EXPECT_EQ(ReadKeyWord(), c.key) << c.row << "," << c.col;
    EXPECT_EQ(LastMouseEvent().col, c.col);
  }
  // A box over the bar: the word is gone, and so is its key.
  WriteAt("Box", 25, 1, 0x07);
  HeadlessQueueMouse(MouseAction::kClick, 25, 2);
  EXPECT_EQ(ReadKeyWord(), kKeyMouse);
  HeadlessQueueMouse(MouseAction::kClick, 25, 10);
  EXPECT_EQ(ReadKeyWord(), ExtendedKey(kScanF2));
}

}  // namespace
