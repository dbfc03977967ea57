/*
 * Scripts keys for the headless back end, reads them back through the keyboard calls and compares
 * order, pending state and time. The clock is virtual: pauses and timed keys move it, so the times
 * expected are exact. The later tests begin and end the screen, run the key script dry, and hold
 * an end signal pending while its action asks for keys itself.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "screen/dialogs.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"

namespace {

class HeadlessKeyboard : public testing::Test {
 protected:
  void SetUp() override { UseHeadlessScreen(); }
};

TEST_F(HeadlessKeyboard, QueuedKeysComeInOrderWithoutTime) {
  HeadlessQueueKey(ExtendedKey(kScanDown));
  HeadlessQueueKey(kKeyEnter);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyWord(), ExtendedKey(kScanDown));
  EXPECT_EQ(ReadKeyWord(), kKeyEnter);
  EXPECT_FALSE(KeyWaiting());
  // Keys already due cost no virtual time, so the clock still stands at its start.
  EXPECT_EQ(NowMs(), 0u);
}

TEST_F(HeadlessKeyboard, QueuedTextBecomesTypedKeys) {
  // A letter on the keyboard carries its scan code (0x1E for a), É has 0 there, and control bytes
  // become the named keys; 0x04 is the fourth letter, hence Ctrl-D.
  HeadlessQueueText("aÉ\r\x1b\t\x08\x04");
  EXPECT_EQ(ReadKeyWord(), MakeKey(0x1E, U'a'));
  EXPECT_EQ(ReadKeyWord(), MakeKey(0, U'É'));
  EXPECT_EQ(ReadKeyWord(), kKeyEnter);
  EXPECT_EQ(ReadKeyWord(), kKeyEsc);
  EXPECT_EQ(ReadKeyWord(), kKeyTab);
  EXPECT_EQ(ReadKeyWord(), kKeyBackspace);
  EXPECT_EQ(ReadKeyWord(), CtrlKey('D'));
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(HeadlessKeyboard, PauseAdvancesTheVirtualClock) {
  Pause(1500);
  Pause(10000);
  EXPECT_EQ(NowMs(), 11500u);
}

TEST_F(HeadlessKeyboard, WaitForKeyRunsToATimedKeyOrTheLimit) {
  HeadlessQueueKeyAt(kKeyEsc, 700);
  EXPECT_FALSE(KeyWaiting());
  // The limit, 500, comes before the key at 700. The second call may wait until 1000 but ends at
  // 700, and it leaves the key to be read.
  EXPECT_FALSE(WaitForKey(500));
  EXPECT_EQ(NowMs(), 500u);
  EXPECT_TRUE(WaitForKey(500));
  EXPECT_EQ(NowMs(), 700u);  // the wait ended when the key came
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyWord(), kKeyEsc);
  EXPECT_EQ(NowMs(), 700u);
}

TEST_F(HeadlessKeyboard, ReadKeyWordWaitsForTheNextTimedKey) {
  HeadlessQueueKeyAt(kKeyEnter, 2000);
  EXPECT_EQ(ReadKeyWord(), kKeyEnter);
  EXPECT_EQ(NowMs(), 2000u);
}

TEST_F(HeadlessKeyboard, ATimedKeyHoldsBackTheKeysQueuedAfterIt) {
  HeadlessQueueKeyAt(MakeKey(0, U'1'), 300);
  // The script is a queue: this key has no time of its own, yet it can't overtake the one due at
  // 300.
  HeadlessQueueKey(MakeKey(0, U'2'));
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(ReadKeyWord(), MakeKey(0, U'1'));
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyWord(), MakeKey(0, U'2'));
}

TEST_F(HeadlessKeyboard, PushedKeysComeBeforeTheScript) {
  HeadlessQueueKey(kKeyEnter);
  PushKey(AltKey('X'));
  // ReadKeyWord empties the pushed keys before it asks the back end, although Enter was queued
  // first.
  EXPECT_EQ(ReadKeyWord(), AltKey('X'));
  EXPECT_EQ(ReadKeyWord(), kKeyEnter);
}

TEST_F(HeadlessKeyboard, ReadKeyCharGivesZeroThenTheScanCode) {
  HeadlessQueueKey(ExtendedKey(kScanF1));
  HeadlessQueueText("y");
  EXPECT_EQ(ReadKeyChar(), 0u);
  EXPECT_TRUE(KeyWaiting());  // the scan code is still owed
  EXPECT_EQ(ReadKeyChar(), static_cast<char32_t>(kScanF1));
  EXPECT_EQ(ReadKeyChar(), U'y');
}

TEST_F(HeadlessKeyboard, ResetForgetsKeysClockAndBeeps) {
  HeadlessQueueKey(kKeyEnter);
  PushKey(kKeyEsc);
  Pause(300);
  Beep();
  Beep();
  EXPECT_EQ(HeadlessBeeps(), 2);
  // Choosing the headless screen again is the reset, and it must drop both the scripted Enter and
  // the pushed Esc.
  UseHeadlessScreen();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(NowMs(), 0u);
  EXPECT_EQ(HeadlessBeeps(), 0);
}

TEST_F(HeadlessKeyboard, ShowUserScreenTakesOneKey) {
  HeadlessQueueKey(MakeKey(0, U' '));
  HeadlessQueueKey(kKeyEnter);
  ShowUserScreenUntilKey();
  EXPECT_EQ(ReadKeyWord(), kKeyEnter);
}

TEST_F(HeadlessKeyboard, ScreenBeginAndEndOnTheHeadlessScreen) {
  std::string error;
  EXPECT_TRUE(ScreenIsHeadless());
  EXPECT_FALSE(ScreenActive());
  EXPECT_TRUE(ScreenBegin(error));
  EXPECT_TRUE(ScreenActive());
  ScreenEnd();
  EXPECT_FALSE(ScreenActive());
  EXPECT_TRUE(TerminalHasColours());
}

// 80 x 24, the default of most terminal emulators, is the smallest; the
// message says what was found.
TEST_F(HeadlessKeyboard, ScreenBeginFailsOnASmallScreen) {
  // One dimension is short by one in each case; the message names columns first, the fields here
  // rows first.
  struct {
    int rows, cols;
    const char* found;
  } cases[] = {{23, 80, "80 columns and 23 lines"}, {24, 79, "79 columns and 24 lines"}};
  for (const auto& c : cases) {
    UseHeadlessScreen(c.rows, c.cols);
    std::string error;
    EXPECT_FALSE(ScreenBegin(error));
    EXPECT_EQ(error, std::string("ZAV needs a terminal of at least 80 columns and 24 lines; found ") +
                         c.found);
    EXPECT_FALSE(ScreenActive());
  }
  UseHeadlessScreen(24, 80);
  std::string error;
  EXPECT_TRUE(ScreenBegin(error)) << error;
  ScreenEnd();
}

using HeadlessKeyboardDeathTest = HeadlessKeyboard;

TEST_F(HeadlessKeyboardDeathTest, AnExhaustedScriptAbortsWithTheScreen) {
  WriteAt("Where am I", 1, 1, 0x07);
  // The pattern uses (.|\n)* because the message and the screen's text stand on different lines.
  EXPECT_DEATH(ReadKeyWord(), "headless key script exhausted(.|\n)*Where am I");
}

// What the end action saw of the keyboard while it ran.
struct EndSeen {
  int signal = 0;
  int runs = 0;
  // Starts as the opposite of what the test expects, so an action that did not run can't pass.
  bool keyWaiting = true;
  KeyWord read = 0;
  bool waited = false;
  char answer = 0;
};
EndSeen endSeen;

// Runs inside CheckEndSignal with endActionStarted already set, so these calls don't start the
// action again: KeyWaiting says false, ReadKeyWord gives Ctrl-C, and WaitForKey pushes a Ctrl-C
// and says true.
void RecordEnd(int signal) {
  endSeen.signal = signal;
  ++endSeen.runs;
  endSeen.keyWaiting = KeyWaiting();
  endSeen.read = ReadKeyWord();
  endSeen.waited = WaitForKey(1000);
  FlushKeys();  // must not loop on the keys the end gives
  endSeen.answer = ReadYesNo();
  throw ProgramEnded{128 + signal};
}

TEST_F(HeadlessKeyboard, ASignalToEndRunsTheActionAtTheNextKeyAndItsQuestionsGetNo) {
  SetEndSignalAction(RecordEnd);
  HeadlessQueueKey(kKeyEnter);  // typed before the signal: never read
  endSeen = {};
  {
    const PendingEndSignal hangUp(SIGHUP);
    // The signal is checked before the back end is asked, so the action's exception leaves
    // ReadKeyWord with Enter unread.
    EXPECT_EQ(ExitCodeOf([] { (void)ReadKeyWord(); }), 128 + SIGHUP);
  }
  // ResetKeyboard keeps the action, so without this it would stay set for later tests.
  SetEndSignalAction(nullptr);
  EXPECT_EQ(endSeen.signal, SIGHUP);
  EXPECT_EQ(endSeen.runs, 1);
  EXPECT_FALSE(endSeen.keyWaiting);
  EXPECT_EQ(endSeen.read, kKeyCtrlC);
  EXPECT_TRUE(endSeen.waited);
  EXPECT_EQ(endSeen.answer, 'N');
}

TEST_F(HeadlessKeyboard, WithoutAnEndActionASignalChangesNothing) {
  // EndSignalNoted needs an action as well as a signal; with none set, reading goes on from the
  // script.
  const PendingEndSignal term(SIGTERM);
  HeadlessQueueKey(kKeyEnter);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyWord(), kKeyEnter);
}

}  // namespace

