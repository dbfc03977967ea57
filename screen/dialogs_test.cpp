/*
 * Drives the boxes and keyboard waits on the headless screen, with keys queued in advance and
 * waits measured through NowMs. The fixture gives its tests a fresh screen of 25 rows and 80
 * columns and afterwards resets the global state they may have changed. Results are read back as
 * text with ReadScreen or as whole cells with Snapshot. Questions close their box before they
 * return, so tests that read such a box set windowMemoryExhausted, which leaves the text on the
 * screen. Progress tests use a derived fixture that closes its own box before the shared cleanup.
 */
#include "screen/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/colors.h"
#include "screen/console.h"
#include "screen/reporter.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { UseHeadlessScreen(25, 80); }
  // The window stack and these globals outlive a test, even one that stopped at a failed
  // assertion. The console sink must be taken back because it is a local string of the test body,
  // already destroyed when this runs.
  void TearDown() override {
    while (Window* w = WindowRemoveTop()) WindowFree(w);
    reporter = kConsoleLines;
    windowMemoryExhausted = false;
    CaptureConsole(nullptr);
  }

  // Screen positions count from 1. The cells are copied row by row, so two snapshots can be
  // compared only if the screen size did not change between them.
  static std::vector<Cell> Snapshot() {
    std::vector<Cell> cells;
    for (int row = 1; row <= screenRows; ++row)
      for (int col = 1; col <= screenCols; ++col) cells.push_back(CellAt(row, col));
    return cells;
  }
  // Row 1 is all 'B' with attribute 1, row 25 all 'Z' with attribute 25. As no two rows are alike,
  // a box that gives back the wrong row is noticed.
  static void FillScreen() {
    for (int row = 1; row <= screenRows; ++row)
      WriteAt(std::string(static_cast<size_t>(screenCols), static_cast<char>('A' + row)),
              row, 1, static_cast<uint8_t>(row));
  }
};

// ---- Keyboard waits ---------------------------------------------------------

TEST_F(DialogsTest, ShowMessageEndsAfterOneAndAHalfSecondsWithoutAKey) {
  FillScreen();
  const std::vector<Cell> before = Snapshot();
  const uint64_t start = NowMs();
  ShowMessage("Hello");
  // ShowMessage waits 15 steps of 100 ms, and the flush and the closing of the box must add no
  // time.
  EXPECT_EQ(NowMs() - start, 1500u);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(TopWindow(), nullptr);
}

struct KeyTiming {
  int64_t keyAt;   // ms after the start; -1: waiting before the start
  uint64_t endsAt;
};

class ShowMessageKeyTest : public DialogsTest,
                           public ::testing::WithParamInterface<KeyTiming> {};

// A key ends the message at the next 100 ms step and is consumed.
TEST_P(ShowMessageKeyTest, KeyEndsItAtTheNextStep) {
  const KeyTiming t = GetParam();
  const uint64_t start = NowMs();
  if (t.keyAt < 0)
    HeadlessQueueKey('x');
  else
    HeadlessQueueKeyAt('x', start + static_cast<uint64_t>(t.keyAt));
  ShowMessage("Hello");
  EXPECT_EQ(NowMs() - start, t.endsAt);
  // ShowMessage asks WaitKey to flush, so the key that ended the message does not reach whatever
  // reads keys next.
  EXPECT_FALSE(KeyWaiting());
}

// WaitKey pauses before it looks: a key already there ends the wait at 100, not 0. A key at 350 is
// found after the fourth pause, and one at 1400 by the look that follows the fourteenth.
INSTANTIATE_TEST_SUITE_P(Timings, ShowMessageKeyTest,
                         ::testing::Values(KeyTiming{-1, 100}, KeyTiming{350, 400},
                                           KeyTiming{1400, 1400}));

TEST_F(DialogsTest, WaitKeyWithoutFlushLeavesTheKey) {
  const uint64_t start = NowMs();
  HeadlessQueueKeyAt('q', start + 250);
  WaitKey(10, false);
  // The key at 250 is found after the third pause. The look reads it and pushes it back, so
  // without a flush it is still there for the caller.
  EXPECT_EQ(NowMs() - start, 300u);
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(KeyChar(ReadKeyWord()), U'q');
}

TEST_F(DialogsTest, WaitKeyZeroWaitsForAKey) {
  const uint64_t start = NowMs();
  HeadlessQueueKeyAt('q', start + 2000);
  WaitKey(0, true);
  // With tenths 0 WaitKey loops on WaitForKey instead of counting steps, so the test sets just a
  // lower bound.
  EXPECT_GE(NowMs() - start, 2000u);
  EXPECT_FALSE(KeyWaiting());
}

// The help and the messages stay up while the terminal changes size (it
// may be shrunk below 80 x 24 and back); the change is kept for the owner.
TEST_F(DialogsTest, WaitKeyOutlastsAResizeAndKeepsItForTheScreensOwner) {
  // The two values take the two branches of WaitKey: 0 loops until a key comes, while 30 allows
  // 3000 ms, well past the key at 1000.
  for (int tenths : {0, 30}) {
    const uint64_t start = NowMs();
    HeadlessQueueKeyAt(kKeyResize, start + 100);
    HeadlessQueueKeyAt('q', start + 1000);
    WaitKey(tenths, false);
    EXPECT_GE(NowMs() - start, 1000u) << tenths;
    // The letter is read first although the resize came first: the wait pushes the letter back
    // when it finds it, and the noted resize follows at the end.
    EXPECT_EQ(KeyChar(ReadKeyWord()), U'q') << tenths;
    EXPECT_EQ(ReadKeyWord(), kKeyResize) << tenths;
    EXPECT_FALSE(KeyWaiting()) << tenths;
  }
}

TEST_F(DialogsTest, FlushKeysEmptiesTheBuffer) {
  HeadlessQueueText("abc");
  HeadlessQueueKey(ExtendedKey(kScanUp));
  FlushKeys();
  EXPECT_FALSE(KeyWaiting());
}

// A change of the terminal's size is no keystroke: the waits and questions
// leave it for the screen's owner, which lays the screen out again.
struct ResizeCase {
  const char* name;
  std::vector<KeyWord> keys;
  // A plain function pointer, which takes FlushKeys itself as well as lambdas that capture
  // nothing.
  void (*run)();
};

// GoogleTest finds this by overload and prints the case's name instead of its raw bytes.
void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class KeepsResizeTest : public DialogsTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(KeepsResizeTest, TheResizeIsStillWaitingAfterwards) {
  for (KeyWord k : GetParam().keys) HeadlessQueueKey(k);
  GetParam().run();
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyWord(), kKeyResize);
  EXPECT_FALSE(KeyWaiting());
}

// In the message case the first look notes the resize, the wait still runs its 15 steps, and the
// flush finds nothing, so one resize is put back. In the question case 'x' is dropped and 'y'
// answers.
INSTANTIATE_TEST_SUITE_P(
    Waits, KeepsResizeTest,
    ::testing::Values(ResizeCase{"flush", {'a', kKeyResize, 'b'}, FlushKeys},
                      ResizeCase{"message", {kKeyResize}, [] { ShowMessage("Hello"); }},
                      ResizeCase{"question",
                                 {kKeyResize, 'x', 'y'},
                                 [] { EXPECT_EQ(AskYesNo("Go on"), 'Y'); }}),
    [](const auto& p) { return std::string(p.param.name); });

struct YesNoCase {
  const char* name;
  std::vector<KeyWord> keys;
  char answer;
};

class AskYesNoTest : public DialogsTest, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(AskYesNoTest, OnlyYAndNAnswer) {
  for (KeyWord k : GetParam().keys) HeadlessQueueKey(k);
  HeadlessQueueKey('z');  // must stay unread
  // ReadYesNo stops at the first answer and flushes nothing, so keys typed ahead survive the
  // question.
  EXPECT_EQ(AskYesNo("Delete it"), GetParam().answer);
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(KeyChar(ReadKeyWord()), U'z');
  EXPECT_EQ(TopWindow(), nullptr);
}

// Small letters answer because ReadYesNo turns them into capitals first. Esc and Enter are no
// short cuts for no or yes; they are dropped like other letters.
INSTANTIATE_TEST_SUITE_P(
    Keys, AskYesNoTest,
    ::testing::Values(
        YesNoCase{"lower_y", {'y'}, 'Y'}, YesNoCase{"lower_n", {'n'}, 'N'},
        YesNoCase{"capital_N", {'N'}, 'N'},
        YesNoCase{"ignores_esc_enter_letters", {kKeyEsc, kKeyEnter, 'a', 'x', 'Y'}, 'Y'},
        // Ctrl-C, the way out, answers no; Ctrl-Z is just ignored.
        YesNoCase{"ctrl_c_is_no", {CtrlKey('Z'), kKeyCtrlC}, 'N'},
        // Up's scan code is 'H', Right's is 'M': neither is a letter typed.
        YesNoCase{"ignores_extended_keys",
                  {ExtendedKey(kScanUp), ExtendedKey(kScanRight), 'n'}, 'N'}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Boxes ------------------------------------------------------------------

struct BoxPlace {
  int cols;
  int left;  // the box's left column on that screen
};

class MessageBoxTest : public DialogsTest, public ::testing::WithParamInterface<BoxPlace> {};

TEST_P(MessageBoxTest, TextCentredInTheBox) {
  UseHeadlessScreen(25, GetParam().cols);
  const int left = GetParam().left;
  CursorTo(3, 4);
  Window* w = nullptr;
  OpenMessageBox(w, "Hello", 0x4F);
  ASSERT_NE(w, nullptr);
  // 52 columns are the 50 text cells and the two frame columns, so this read covers the whole top
  // edge.
  EXPECT_EQ(ReadScreen(52, 6, left), "╒" + CharString(50, U'═') + "╕");
  EXPECT_EQ(ReadScreen(50, 8, left + 1), Center("Hello", 50));
  EXPECT_EQ(CellAt(8, left + 23).attr, 0x4F);
  EXPECT_FALSE(CurrentCursor().visible);
  CloseBox(w);
  EXPECT_EQ(w, nullptr);
  // OpenMessageBox hid the cursor after its window was made; CloseBox takes the earlier state from
  // the window before freeing it.
  EXPECT_TRUE(CurrentCursor().visible);
  EXPECT_EQ(CurrentCursor().col, 3);
  EXPECT_EQ(CurrentCursor().row, 4);
}

// The box moves by half the columns beyond 80: 100 columns give 10, so 15 becomes 25. At 81 the
// half column is rounded away and the box stays at 15.
INSTANTIATE_TEST_SUITE_P(Widths, MessageBoxTest,
                         ::testing::Values(BoxPlace{80, 15}, BoxPlace{100, 25},
                                           BoxPlace{81, 15}));

TEST_F(DialogsTest, TooLongMessageStaysInsideTheBox) {
  Window* w = nullptr;
  OpenMessageBox(w, std::string(70, 'm'), 0x4F);
  // The text is cut to 50 cells before it is written; a longer one would run over the right frame
  // and the screen beside it.
  EXPECT_EQ(ReadScreen(52, 8, 15), "│" + std::string(50, 'm') + "│");
  CloseBox(w);
}

// Without memory for the box: no window, the text still at its place, and
// closing removes no window.
TEST_F(DialogsTest, BoxThatCannotBeMadeStillShowsItsText) {
  Window* outer = nullptr;
  ASSERT_TRUE(OpenWindow(outer, 1, 1, 10, 4, 0x07, 0x07, 0x07, ""));
  // Set after outer is made, so that a real window is on the stack that closing the missing box
  // could wrongly remove.
  windowMemoryExhausted = true;
  Window* w = nullptr;
  OpenMessageBox(w, "Hello", 0x4F);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(ReadScreen(50, 8, 16), Center("Hello", 50));
  CloseBox(w);
  EXPECT_EQ(TopWindow(), outer);
  EXPECT_EQ(ReadScreen(50, 8, 16), Center("Hello", 50));
}

// Without a window the box's lines stay on the screen after it returns, so
// they can be read.
TEST_F(DialogsTest, ConfirmNameShowsTheLastFiftyCharacters) {
  windowMemoryExhausted = true;
  std::string name = "H:\\";
  for (char c = 'A'; TextLength(name) < 60; c = c == 'Z' ? 'A' : static_cast<char>(c + 1))
    name += c;
  name.back() = 'e';
  name += "\xC3\xA9";  // one character, two bytes: 61 characters
  HeadlessQueueKey('y');
  EXPECT_EQ(ConfirmName("Delete directory", name), 'Y');
  EXPECT_EQ(ReadScreen(50, 7, 16), Center("Delete directory", 50));
  // The cut counts characters, not bytes: the last 50 characters take 51 bytes here because the
  // final one has two.
  EXPECT_EQ(ReadScreen(50, 8, 16), TextRight(name, 50));
  EXPECT_EQ(ReadScreen(50, 9, 16), Center(" [Y/N] ?", 50));
}

TEST_F(DialogsTest, ConfirmNameCentresAShortName) {
  windowMemoryExhausted = true;
  HeadlessQueueKey('n');
  EXPECT_EQ(ConfirmName("Remove", "C:\\DOS"), 'N');
  EXPECT_EQ(ReadScreen(50, 8, 16), Center("C:\\DOS", 50));
  EXPECT_EQ(CellAt(8, 40).attr, colors[kColorQuestionBox]);
}

TEST_F(DialogsTest, AskYesNoAddsTheQuestionMark) {
  windowMemoryExhausted = true;
  HeadlessQueueKey('y');
  AskYesNo("Delete it");
  EXPECT_EQ(ReadScreen(50, 8, 16), Center("Delete it [Y/N] ?", 50));
  EXPECT_EQ(CellAt(8, 40).attr, colors[kColorQuestionBox]);
}

// A question too long for the box is cut before " [Y/N] ?", which stays.
TEST_F(DialogsTest, AskYesNoKeepsTheAnswerHintOfALongQuestion) {
  windowMemoryExhausted = true;
  const std::string name = std::string(20, 'n') + "\xC3\xA9" + std::string(40, 'x');
  HeadlessQueueKey('n');
  AskYesNo("Delete " + name);
  // The hint takes 8 of the 50 cells and leaves 42 for the question: 7 for "Delete ", 20 for the
  // n's, 1 for the two-byte character and 14 for the x's.
  EXPECT_EQ(ReadScreen(50, 8, 16),
            "Delete " + std::string(20, 'n') + "\xC3\xA9" + std::string(14, 'x') + " [Y/N] ?");
}

TEST_F(DialogsTest, StatusOutsideTheBrowseIsAConsoleLine) {
  std::string console;
  CaptureConsole(&console);
  reporter = kConsoleLines;
  const std::vector<Cell> before = Snapshot();
  Window* w = nullptr;
  OpenStatus(w, "Reading structure");
  EXPECT_EQ(console, "Reading structure\n");
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(Snapshot(), before);
  // No window was opened, so w is still null and closing must accept that without touching the
  // screen.
  CloseStatus(w);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(DialogsTest, StatusInTheBrowseIsAMessageBox) {
  std::string console;
  CaptureConsole(&console);
  // The reporter alone decides how a status appears; the OpenStatus call is the same as in the
  // console test.
  reporter = kScreenBoxes;
  FillScreen();
  const std::vector<Cell> before = Snapshot();
  Window* w = nullptr;
  OpenStatus(w, "Saving structure");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ReadScreen(50, 8, 16), Center("Saving structure", 50));
  EXPECT_EQ(CellAt(8, 16).attr, colors[kColorStatusBox]);
  EXPECT_EQ(console, "");
  CloseStatus(w);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(DialogsTest, CenteredLeft) {
  EXPECT_EQ(CenteredLeft(26), 28);
  EXPECT_EQ(CenteredLeft(80), 1);
  // (80 - 27) / 2 is 26, plus 1 gives column 27: the odd spare column goes to the right side.
  EXPECT_EQ(CenteredLeft(27), 27);
}

// ---- Progress box -----------------------------------------------------------

class ProgressTest : public DialogsTest {
 protected:
  void Open(int64_t total, int top = 6) {
    OpenProgress(w, " Copying ", top, total);
    row = top;
  }
  // The box must be closed before the base cleanup, which frees the remaining windows and would
  // leave w pointing at a freed one, with progress.active still set for the next test.
  void TearDown() override {
    if (progress.active) CloseProgress(w);
    DialogsTest::TearDown();
  }
  // The number starts at column 61 because "Done : " takes the 7 columns from 54 on.
  std::string Percent() const { return ReadScreen(3, row + 1, 61 + ColShift()); }
  std::string Bar() const { return ReadScreen(50, row + 2, 16 + ColShift()); }
  static std::string BarOf(size_t blocks) {
    return CharString(blocks, U'█') + CharString(50 - blocks, U'░');
  }

  Window* w = nullptr;
  int row = 6;
};

TEST_F(ProgressTest, OpensWithZeroAndAnEmptyBar) {
  Open(200);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ReadScreen(12, 7, 54), "Done :   0 %");
  EXPECT_EQ(Bar(), BarOf(0));
  EXPECT_EQ(ReadScreen(56, 6, 13), "╒" + Center(" Copying ", 54, U'═') + "╕");
  // The title's 9 characters leave 45 of the 54 inner cells, 22 of them on the left. Counted from
  // column 14, the title starts at 36.
  EXPECT_EQ(CellAt(6, 36).attr, colors[kColorTypeAhead]);
  EXPECT_EQ(CellAt(7, 54).attr, colors[kColorText]);
}

struct ProgressCase {
  const char* name;
  int64_t total;
  std::vector<int64_t> steps;
  const char* percent;
  size_t blocks;
};

class ProgressStepsTest : public ProgressTest,
                          public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressStepsTest, PercentAndBar) {
  const ProgressCase& c = GetParam();
  Open(c.total);
  for (int64_t done : c.steps) AdvanceProgress(w, done);
  EXPECT_EQ(Percent(), c.percent);
  EXPECT_EQ(Bar(), BarOf(c.blocks));
}

// A block stands for two percent, rounded down. For 199 of 200 that is 99 % and 49 blocks; for 6
// of 200 it is 3 % and 1 block; for 3 of 7 it is 42 % and 21 blocks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressStepsTest,
    ::testing::Values(ProgressCase{"almost_done", 200, {199}, " 99", 49},
                      ProgressCase{"done", 200, {199, 200}, "100", 50},
                      ProgressCase{"below_first_mark", 200, {1}, "  0", 0},
                      ProgressCase{"odd_percent", 200, {6}, "  3", 1},
                      ProgressCase{"jump", 100, {10, 37}, " 37", 18},
                      ProgressCase{"going_back_changes_nothing", 100, {50, 20}, " 50", 25},
                      ProgressCase{"beyond_total", 100, {250}, "100", 50},
                      // total / 100 not exact: done = total is still 100 %.
                      ProgressCase{"inexact_step", 3, {1, 2, 3}, "100", 50},
                      ProgressCase{"small_inexact", 7, {3}, " 42", 21},
                      ProgressCase{"total_zero", 0, {0, 5, 100}, "  0", 0},
                      ProgressCase{"total_negative", -4, {5}, "  0", 0}),
    [](const auto& p) { return std::string(p.param.name); });

// From 10 % to 37 % the blocks for 12 % .. 36 % are added after the five
// already there, in the cells 21 .. 33.
TEST_F(ProgressTest, JumpAddsTheBlocksAfterTheOldOnes) {
  Open(100);
  AdvanceProgress(w, 10);
  EXPECT_EQ(Bar(), BarOf(5));
  WriteAt(CharString(5, U'x'), 8, 16, colors[kColorText]);  // the old blocks stay untouched
  AdvanceProgress(w, 37);
  EXPECT_EQ(ReadScreen(5, 8, 16), "xxxxx");
  // 37 / 2 - 10 / 2 = 18 - 5 = 13 new blocks fill columns 21 to 33. The fourteenth cell read,
  // column 34, must still be empty.
  EXPECT_EQ(ReadScreen(14, 8, 21), CharString(13, U'█') + "░");
  EXPECT_EQ(ReadScreen(12, 7, 54), "Done :  37 %");
}

// A name cut to its twelve columns ends in "~", as every cut name does.
TEST_F(ProgressTest, NameIsPaddedAndCutToTwelveColumns) {
  Open(10);
  ShowProgressName(w, "LONGFILENAME.TXT");
  // The field is 12 columns wide; the thirteenth is read too, to show that nothing spills past it.
  EXPECT_EQ(ReadScreen(13, 7, 16), "LONGFILENAM~ ");
  ShowProgressName(w, "TWELVE.CHARS");
  EXPECT_EQ(ReadScreen(13, 7, 16), "TWELVE.CHARS ");
  ShowProgressName(w, "A.\xC3\xA9");
  // Padding counts columns, so the two-byte letter takes one: 3 characters, 9 blanks to fill the
  // field and the blank beyond it.
  EXPECT_EQ(ReadScreen(13, 7, 16), "A.\xC3\xA9" + std::string(10, ' '));
  EXPECT_EQ(CellAt(7, 16).attr, colors[kColorText]);
}

TEST_F(ProgressTest, ResetStartsAgainAtZero) {
  Open(100);
  AdvanceProgress(w, 40);
  ResetProgress(0);
  AdvanceProgress(w, 100);
  // ResetProgress changes the numbers but repaints nothing, and with a total of 0 AdvanceProgress
  // returns at once, so the old 40 still stands on the screen.
  EXPECT_EQ(Percent(), " 40");
  ResetProgress(1000);
  AdvanceProgress(w, 100);
  // 100 of 1000 is 10 %. It counts although it is below the earlier 40, because the reset put the
  // percent back to 0.
  EXPECT_EQ(progress.percent, 10);
}

TEST_F(ProgressTest, WiderScreenMovesTheBox) {
  UseHeadlessScreen(25, 120);
  Open(100);
  AdvanceProgress(w, 4);
  // 120 columns shift the box by 20: the text from 54 to 74, the bar from 16 to 36 and the frame
  // from 13 to 33.
  EXPECT_EQ(ReadScreen(12, 7, 74), "Done :   4 %");
  EXPECT_EQ(ReadScreen(3, 8, 36), "██░");
  EXPECT_EQ(ReadScreen(1, 6, 33), "╒");
}

TEST_F(ProgressTest, CloseRestoresScreenAndCursor) {
  FillScreen();
  CursorTo(7, 9);
  const std::vector<Cell> before = Snapshot();
  Open(100);
  EXPECT_FALSE(CurrentCursor().visible);
  AdvanceProgress(w, 60);
  CloseProgress(w);
  EXPECT_EQ(w, nullptr);
  EXPECT_FALSE(progress.active);
  // The percent and the blocks were drawn inside the window's area, so giving back the covered
  // cells removes them too.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(CurrentCursor().visible);
  EXPECT_EQ(CurrentCursor().col, 7);
  EXPECT_EQ(CurrentCursor().row, 9);
}

// A message over the progress box (a copy that meets an error): when both
// are closed the cursor is as it was before the first, visible.
TEST_F(ProgressTest, NestedBoxesGiveTheCursorBack) {
  CursorTo(7, 9);
  Open(100);
  // The key is there before the message opens and ends it after one step.
  HeadlessQueueKey('x');
  ShowMessage("Unable to copy");
  // The cursor was already hidden when the message opened, so hidden is the state it restores;
  // only closing the outer box shows the cursor again.
  EXPECT_FALSE(CurrentCursor().visible) << "the message gives back the progress box's";
  CloseProgress(w);
  EXPECT_TRUE(CurrentCursor().visible);
  EXPECT_EQ(CurrentCursor().col, 7);
  EXPECT_EQ(CurrentCursor().row, 9);
}

// The keepers put a setting and the cursor back when they go, innermost
// first.
TEST(KeptTest, SettingsAndCursorComeBack) {
  // This test does not use the fixture, so it has to set up the screen itself.
  UseHeadlessScreen(25, 80);
  int setting = 1;
  CursorTo(3, 4);
  {
    Kept outer(setting, 2);
    KeptCursor keptCursor;
    // The cursor is hidden after keptCursor was made, so the visible cursor at column 3 is what
    // comes back at the end of the block.
    CursorHide();
    {
      Kept inner(setting, 3);
      EXPECT_EQ(setting, 3);
    }
    EXPECT_EQ(setting, 2);
  }
  EXPECT_EQ(setting, 1);
  EXPECT_TRUE(CurrentCursor().visible);
  EXPECT_EQ(CurrentCursor().col, 3);
}

// Too low for its window: the box still counts on the rows it was given.
TEST_F(ProgressTest, WithoutAWindowTheTextStillShows) {
  Window* outer = nullptr;
  ASSERT_TRUE(OpenWindow(outer, 1, 1, 10, 4, 0x07, 0x07, 0x07, ""));
  // The box would need rows 22 to 26 of a 25-row screen, so no window is made. Drawing then takes
  // its row from progress.top: the text goes to row 23 and the bar to row 24.
  Open(100, 22);
  EXPECT_EQ(w, nullptr);
  AdvanceProgress(w, 50);
  ShowProgressName(w, "FILE.TXT");
  EXPECT_EQ(ReadScreen(12, 23, 54), "Done :  50 %");
  EXPECT_EQ(ReadScreen(8, 23, 16), "FILE.TXT");
  EXPECT_EQ(ReadScreen(50, 24, 16), BarOf(25));
  CloseProgress(w);
  // Closing with a null w clears progress.active but must leave the unrelated window on the stack.
  EXPECT_EQ(TopWindow(), outer);
}

}  // namespace
