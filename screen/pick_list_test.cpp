/*
 * Runs the pick list to its end on a headless 25 by 80 screen and checks where the bar and the
 * scroll came to rest, how the list ended and what it drew. PickList returns only once a key ends
 * it, so input is queued first, and the checks then read choice, first, the two pickEnd globals
 * and the cells left on the screen. The fixture owns one window and the pair choice and first,
 * which carry over from one run to the next within a test. Tables of key sequences drive the
 * one-column and two-column moves.
 */
#include "screen/pick_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "screen/text.h"

namespace {

// The six values all differ, so a cell drawn in the wrong role's colour fails its check.
constexpr PickColors kColours{0x17, 0x1E, 0x1F, 0x70, 0x1C, 0x7C};

KeyWord Key(uint8_t scan) { return ExtendedKey(scan); }
const KeyWord kDown = Key(kScanDown), kUp = Key(kScanUp), kPgDn = Key(kScanPgDn),
              kPgUp = Key(kScanPgUp), kHome = Key(kScanHome), kEnd = Key(kScanEnd),
              kLeft = Key(kScanLeft), kRight = Key(kScanRight);

std::string NumberedItem(int i) { return "Item " + std::to_string(i); }

// Base of the other fixtures here. w must be the top window at teardown, because TearDown takes
// the top window off the screen and then frees w.
class PickListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessScreen(25, 80);
    // The reader is a global that some tests replace, so it is set back both before and after each
    // test.
    pickKeyReader = ReadKeyWord;
  }
  void TearDown() override {
    // Tests that call PickWindow leave w null, as that function makes and frees its own window.
    if (w != nullptr) {
      WindowRemoveTop();
      WindowFree(w);
    }
    pickKeyReader = ReadKeyWord;
  }
  // A window with rows inside rows, inner columns 2 .. width + 1.
  void MakeWindow(int rows, int width) {
    // The frame takes one cell on each side: 5 rows of 20 columns make a window of columns 1..22
    // and rows 1..7, with the inside at columns 2..21 and rows 2..6.
    ASSERT_TRUE(WindowCreate(w, 1, 1, width + 2, rows + 2, true, true, true,
                             kColours.window, kColours.frame, kColours.title, ""));
    WindowShow(w);
  }
  // The queued input must hold something that ends the list. Mouse events queued before the call
  // are read ahead of these keys.
  void Run(const std::vector<KeyWord>& keys, int count,
           const std::function<std::string(int)>& text = NumberedItem,
           const PickOptions& options = {}) {
    for (KeyWord k : keys) HeadlessQueueKey(k);
    PickList(w, text, count, kColours, choice, first, options);
  }
  // The text in the inside row r (from 1) of the window.
  std::string Row(int r, int width = 20, int col = 2) const {
    return ReadScreen(width, 1 + r, col);
  }

  Window* w = nullptr;
  // Passed to PickList by reference, so a second Run starts where the first one ended unless the
  // test sets them again.
  int choice = 1, first = 1;
};

struct MoveCase {
  const char* name;
  std::vector<KeyWord> keys;
  // Expected values once the list has ended.
  int choice, first;
};

class PickMoveTest : public PickListTest, public ::testing::WithParamInterface<MoveCase> {};

// Twenty items in five rows.
TEST_P(PickMoveTest, BarAndScroll) {
  MakeWindow(5, 20);
  std::vector<KeyWord> keys = GetParam().keys;
  // Enter ends the list without moving the bar, so the result is that of the case's own keys.
  keys.push_back(kKeyEnter);
  Run(keys, 20);
  EXPECT_EQ(pickEndCommand, kPickSelected);
  EXPECT_EQ(pickLastKey, kKeyEnter);
  EXPECT_EQ(choice, GetParam().choice);
  EXPECT_EQ(first, GetParam().first);
  // The shown rows are the items from first on; the bar is on choice.
  for (int r = 1; r <= 5; ++r) {
    const int item = first + r - 1;
    EXPECT_EQ(Row(r), PadRight(NumberedItem(item), 20));
    // The list draws before it reads each key, so after it returns the screen still shows the
    // state in which Enter was read.
    EXPECT_EQ(CellAt(1 + r, 2).attr, item == choice ? kColours.bar : kColours.window);
  }
}

// With 20 items in 5 rows the last possible first is 20 - 5 + 1 = 16. Five Downs reach item 6, one
// past the page, so first becomes 6 - 5 + 1 = 2. From the end, five Ups reach 15, above the page,
// and first follows it to 15. PgDn moves both bar and page by 5, and at the end they are held at
// 20 and 16.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickMoveTest,
    ::testing::Values(
        MoveCase{"enter_only", {}, 1, 1}, MoveCase{"down", {kDown}, 2, 1},
        MoveCase{"down_past_page", {kDown, kDown, kDown, kDown, kDown}, 6, 2},
        MoveCase{"up_at_top", {kUp}, 1, 1}, MoveCase{"pgdn", {kPgDn}, 6, 6},
        MoveCase{"pgdn_to_end", {kPgDn, kPgDn, kPgDn, kPgDn, kPgDn}, 20, 16},
        MoveCase{"end", {kEnd}, 20, 16}, MoveCase{"down_at_end", {kEnd, kDown}, 20, 16},
        MoveCase{"end_home", {kEnd, kHome}, 1, 1},
        MoveCase{"up_scrolls", {kEnd, kUp, kUp, kUp, kUp, kUp}, 15, 15},
        MoveCase{"pgup", {kDown, kDown, kDown, kPgUp}, 1, 1},
        MoveCase{"pgup_from_end", {kEnd, kPgUp}, 15, 11},
        // Left and Right are no moves in one column.
        MoveCase{"left_right_ignored", {kRight, kLeft, kDown}, 2, 1}),
    [](const auto& p) { return std::string(p.param.name); });

// A click puts the bar on the item in the cell, in one column or two and
// in a scrolled list; a click on the frame, on a row of no item or on the
// spare column does nothing.  The window's inside is rows 2..6, columns
// 2..21 (two columns: 2..11 and 12..21).
TEST_F(PickListTest, AClickPutsTheBarOnTheItemUnderIt) {
  // first is the starting value of both the bar and the scroll, so a case whose choice equals its
  // first expects the click to do nothing or to hit that same item. Scrolled by a column: cell (6,
  // 21) is slot row 4 of column (21 - 2) / 10 = 1, so item 6 + 5 + 4 = 15.
  struct Case {
    int columns, count, first, row, col, choice;
    const char* why;
  };
  const Case cases[] = {
      {1, 20, 1, 2, 2, 1, "the first cell of the first item"},
      {1, 20, 1, 4, 21, 3, "the last cell of the third row"},
      {1, 20, 9, 6, 10, 13, "scrolled: the fifth row shows item 13"},
      {1, 20, 1, 1, 5, 1, "the top frame"},
      {1, 20, 1, 7, 5, 1, "the bottom frame"},
      {1, 20, 1, 3, 22, 1, "the right frame"},
      {1, 3, 1, 5, 5, 1, "a row of no item"},
      {2, 20, 1, 3, 11, 2, "the first column's last cell"},
      {2, 20, 1, 3, 12, 7, "the second column's first cell"},
      {2, 20, 6, 6, 21, 15, "scrolled by a column"},
      {2, 7, 1, 4, 15, 1, "the second column past its last item"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case gets a fresh screen and window by calling the fixture's own steps.
    SetUp();
    MakeWindow(5, 20);
    choice = c.first;
    first = c.first;
    PickOptions options;
    options.columns = c.columns;
    HeadlessQueueMouse(MouseAction::kClick, c.row, c.col);
    // Esc ends the list but still hands back the bar's place, so the click's effect can be read
    // from choice.
    Run({kKeyEsc}, c.count, NumberedItem, options);
    EXPECT_EQ(pickEndCommand, kPickEscaped);
    EXPECT_EQ(choice, c.choice);
    TearDown();
    // The fixture's TearDown runs once more after the loop; a null w keeps it from freeing the
    // last window twice.
    w = nullptr;
  }
}

// A double click is Enter on the item, read through the list's reader as
// the key after it (the file window's reader gives Enter its command); the
// wheel moves the bar as the cursor keys do.
TEST_F(PickListTest, ADoubleClickIsEnterThereAndTheWheelMovesTheBar) {
  MakeWindow(5, 20);
  // Static because pickKeyReader is a plain function pointer: only a lambda without captures
  // converts to one, and it can still reach a static. It outlives the test, hence the clear.
  static std::vector<KeyWord> read;
  read.clear();
  pickKeyReader = [] {
    read.push_back(ReadKeyWord());
    return read.back();
  };
  HeadlessQueueMouse(MouseAction::kDoubleClick, 4, 8);
  // No keys are given: the Enter that ends the list is the one pushed by the double click. Row 4
  // is the third inside row, so item 3.
  Run({}, 20);
  EXPECT_EQ(pickEndCommand, kPickSelected);
  EXPECT_EQ(choice, 3);
  EXPECT_EQ(read, (std::vector<KeyWord>{kKeyMouse, kKeyEnter}));
  HeadlessQueueWheel(true);
  HeadlessQueueWheel(true);
  // Two notches down and one up leave one notch, kWheelRows items, below the 3 where the first run
  // ended.
  HeadlessQueueWheel(false);
  Run({kKeyEnter}, 20);
  EXPECT_EQ(choice, 3 + kWheelRows);
}

TEST_F(PickListTest, EscQuitsKeepingTheMove) {
  MakeWindow(5, 20);
  Run({kDown, kDown, kKeyEsc}, 20);
  EXPECT_EQ(pickEndCommand, kPickEscaped);
  EXPECT_EQ(pickLastKey, kKeyEsc);
  EXPECT_EQ(choice, 3);
  Run({kDown, kKeyCtrlC}, 20);  // Ctrl-C is the host's Esc
  EXPECT_EQ(pickEndCommand, kPickEscaped);
}

TEST_F(PickListTest, StartsWithTheChoiceShownAndClamped) {
  MakeWindow(5, 20);
  choice = 12;
  first = 1;
  // Item 12 lies below a page starting at 1, so the page moves just far enough to show it last: 12
  // - 5 + 1 = 8.
  Run({kKeyEnter}, 20);
  EXPECT_EQ(choice, 12);
  EXPECT_EQ(first, 8);
  choice = 99;
  first = 40;
  // Both values are out of range and are clamped separately, the bar to 20 and the page to 16,
  // which already shows item 20.
  Run({kKeyEnter}, 20);
  EXPECT_EQ(choice, 20);
  EXPECT_EQ(first, 16);
}

// An item longer than its column shows that it is cut ("~" last); blanks
// at an item's end are room, and an item that fits but for them is whole.
TEST_F(PickListTest, FewItemsLeaveBlankRowsAndLongOnesAreCut) {
  MakeWindow(5, 10);
  // Old text in the fourth inside row, which has no item: the list must blank it.
  WriteAt("xxxxxxxxxx", 5, 2, 0x07);
  // The second item is 11 characters with its last blank and 10 without it, exactly the column
  // width, so it gets no mark.
  const std::vector<std::string> items = {"A very long item", " C:\\WHOLE1 ", "B"};
  Run({kKeyEnter}, 3, [&](int i) { return items[static_cast<size_t>(i - 1)]; });
  EXPECT_EQ(Row(1, 10), "A very lo~");
  EXPECT_EQ(Row(2, 10), " C:\\WHOLE1");
  EXPECT_EQ(Row(3, 10), "B         ");
  EXPECT_EQ(Row(4, 10), "          ");
  // Column 12 is the right frame; it must survive the long item beside it.
  EXPECT_EQ(ReadScreen(1, 2, 12), "│");
}

TEST_F(PickListTest, EmptyListWaitsAndEndsWithoutSelection) {
  MakeWindow(3, 10);
  // Down has nowhere to go and x is ignored outside search mode, so the list keeps waiting until
  // Enter.
  Run({kDown, 'x', kKeyEnter}, 0);
  EXPECT_EQ(pickEndCommand, kPickEscaped);
  EXPECT_EQ(pickLastKey, kKeyEnter);
  EXPECT_EQ(Row(1, 10), "          ");
}

TEST_F(PickListTest, ItemHookSeesEveryMoveAndTheStart) {
  MakeWindow(5, 20);
  std::vector<int> seen;
  PickOptions options;
  options.itemHook = [&](int i) { seen.push_back(i); };
  Run({kDown, kDown, kEnd, kDown, kKeyEnter}, 8, NumberedItem, options);
  // The hook runs once before every key read, not only when the bar moves: the Down at item 8
  // reports 8 a second time.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 8, 8}));
}

TEST_F(PickListTest, MarkedItemsUseTheMarkedColours) {
  MakeWindow(5, 20);
  PickOptions options;
  options.isMarked = [](int i) { return i % 2 == 0; };
  // The bar ends on item 2, which is marked, so the combined colour shows there. Item i is on
  // screen row i + 1.
  Run({kDown, kKeyEnter}, 4, NumberedItem, options);
  EXPECT_EQ(CellAt(2, 2).attr, kColours.window);
  EXPECT_EQ(CellAt(3, 2).attr, kColours.markedBar);
  EXPECT_EQ(CellAt(5, 2).attr, kColours.marked);
}

// The key reader is replaceable: one that gives Esc ends the list.
TEST_F(PickListTest, KeyReaderEndsTheListWithEsc) {
  MakeWindow(5, 20);
  pickKeyReader = [] {
    const KeyWord k = ReadKeyWord();
    return KeyChar(k) == U'a' ? kKeyEsc : k;
  };
  Run({kDown, 'a', kKeyEnter}, 5);
  EXPECT_EQ(pickEndCommand, kPickEscaped);
  EXPECT_EQ(choice, 2);
  // The Enter after the a is still queued, which shows that the list stopped at the replaced key.
  // It is then read to empty the queue.
  ASSERT_TRUE(KeyWaiting());
  ReadKeyWord();
}

TEST_F(PickListTest, EndsListTakesTheCallersKeys) {
  MakeWindow(5, 20);
  PickOptions options;
  options.endsList = [](KeyWord k) { return KeyChar(k) == U'D' || k == AltKey('X'); };
  // The q is refused by endsList and ignored. Down never reaches endsList, as moving keys are
  // handled before it is asked.
  Run({'q', kDown, 'D'}, 5, NumberedItem, options);
  EXPECT_EQ(pickEndCommand, kPickOtherKey);
  EXPECT_EQ(pickLastKey, static_cast<KeyWord>('D'));
  EXPECT_EQ(choice, 2);
  Run({AltKey('X')}, 5, NumberedItem, options);
  EXPECT_EQ(pickEndCommand, kPickOtherKey);
  EXPECT_EQ(pickLastKey, AltKey('X'));
}

// A resize leaves the list as it is and waits for the screen's owner, unless
// the caller takes it.
TEST_F(PickListTest, AResizeIsPassedOnWhenTheListEnds) {
  MakeWindow(5, 20);
  Run({kKeyResize, kDown, kKeyEnter}, 5);
  EXPECT_EQ(pickEndCommand, kPickSelected);
  EXPECT_EQ(choice, 2);
  // The resize did not end the list; it was remembered and pushed back after the Enter, so the
  // caller finds it next.
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyWord(), kKeyResize);

  PickOptions options;
  options.endsList = [](KeyWord k) { return k == kKeyResize; };
  Run({kKeyResize}, 5, NumberedItem, options);
  EXPECT_EQ(pickEndCommand, kPickOtherKey);
  EXPECT_EQ(pickLastKey, kKeyResize);
  // A resize that endsList accepts is delivered through pickLastKey alone and is not queued again.
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(PickListTest, RestoresTheCallersCursor) {
  MakeWindow(5, 20);
  // CursorTo takes the column first, unlike WriteAt, which takes the row first.
  CursorTo(30, 12);
  Run({kDown, kKeyEnter}, 5);
  EXPECT_TRUE(CurrentCursor().visible);
  EXPECT_EQ(CurrentCursor().col, 30);
  EXPECT_EQ(CurrentCursor().row, 12);
}

// ---- Two columns: 12 items in 5 rows of two 20-column columns. -------------

struct TwoColumnCase {
  const char* name;
  std::vector<KeyWord> keys;
  int choice, first;
};

class PickTwoColumnTest : public PickListTest,
                          public ::testing::WithParamInterface<TwoColumnCase> {};

TEST_P(PickTwoColumnTest, MovesByColumns) {
  MakeWindow(5, 40);
  PickOptions options;
  options.columns = 2;
  std::vector<KeyWord> keys = GetParam().keys;
  keys.push_back(kKeyEnter);
  Run(keys, 12, NumberedItem, options);
  EXPECT_EQ(choice, GetParam().choice);
  EXPECT_EQ(first, GetParam().first);
}

// The columns hold items 1..5, 6..10 and 11..12, and the page shows two of them, so first can only
// be 1 or 6. From item 9, Right would give 14; since a further column exists, the bar goes to its
// last item, 12. Seven Ups from 12 reach 5, which is left of the page at 6, so the page returns to
// the start of item 5's column, 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickTwoColumnTest,
    ::testing::Values(
        TwoColumnCase{"right", {kRight}, 6, 1},
        TwoColumnCase{"right_right_scrolls_a_column", {kRight, kRight}, 11, 6},
        TwoColumnCase{"right_into_short_column", {kDown, kDown, kDown, kRight, kRight}, 12, 6},
        TwoColumnCase{"left", {kRight, kDown, kLeft}, 2, 1},
        TwoColumnCase{"left_at_first_column", {kLeft}, 1, 1},
        TwoColumnCase{"down_across_columns", {kDown, kDown, kDown, kDown, kDown}, 6, 1},
        TwoColumnCase{"end", {kEnd}, 12, 6}, TwoColumnCase{"end_up", {kEnd, kUp, kUp, kUp, kUp, kUp, kUp, kUp}, 5, 1},
        TwoColumnCase{"pgdn", {kPgDn}, 11, 6}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PickListTest, TwoColumnsFillColumnByColumn) {
  MakeWindow(5, 41);  // one spare column at the right
  PickOptions options;
  options.columns = 2;
  // The inside is columns 2..42 and two columns of 20 use 2..41. Column 42 belongs to neither and
  // must still be cleared.
  WriteAt("#", 3, 42, 0x07);
  Run({kKeyEnter}, 7, NumberedItem, options);
  EXPECT_EQ(Row(1, 20, 2), PadRight("Item 1", 20));
  EXPECT_EQ(Row(5, 20, 2), PadRight("Item 5", 20));
  EXPECT_EQ(Row(1, 20, 22), PadRight("Item 6", 20));
  EXPECT_EQ(Row(2, 20, 22), PadRight("Item 7", 20));
  EXPECT_EQ(Row(3, 20, 22), std::string(20, ' '));
  EXPECT_EQ(ReadScreen(1, 3, 42), " ");
}

// ---- Search mode -----------------------------------------------------------

class PickSearchTest : public PickListTest {
 protected:
  void SetUp() override {
    // The base comes first: the window has to be made on the new headless screen.
    PickListTest::SetUp();
    MakeWindow(5, 20);
    options.searchMode = true;
  }
  void Search(const std::vector<KeyWord>& keys) { Run(keys, 5, Names, options); }
  static std::string Names(int i) {
    // The leading blanks check that the search skips them in the item's text.
    static const char* const names[] = {" Alpha", " beta", " Bravo", " charlie", " Être"};
    return names[i - 1];
  }
  PickOptions options;
};

TEST_F(PickSearchTest, TypedTextFindsTheFirstItemBeginningWithIt) {
  struct Case {
    std::vector<KeyWord> keys;
    int choice;
  };
  const std::vector<Case> cases = {
      {{'b'}, 2},
      {{'B', 'r'}, 3},
      {{'b', 'r', 'x'}, 3},          // nothing begins with "brx": the bar stays
      {{'b', 'r', 'a', 'c'}, 4},     // "brac" fails, "c" alone is found
      {{'b', kDown, 'a'}, 1},        // a move starts the text again
      {{'C', 'H'}, 4},
      {{U'ê'}, 5},
  };
  for (const Case& c : cases) {
    // Without this reset, the bar left by one case could pass for a find in the next: the second
    // and third cases both expect item 3.
    choice = 1;
    first = 1;
    std::vector<KeyWord> keys = c.keys;
    keys.push_back(kKeyEnter);
    Search(keys);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(pickEndCommand, kPickSelected);
  }
}

TEST_F(PickSearchTest, SearchSelectsEndsAtTheFoundItem) {
  options.searchSelects = true;
  // Nothing begins with z, so the list goes on; c finds item 4 and ends it with no Enter.
  Search({'z', 'c'});
  EXPECT_EQ(pickEndCommand, kPickSelected);
  EXPECT_EQ(pickLastKey, static_cast<KeyWord>('c'));
  EXPECT_EQ(choice, 4);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(PickListTest, PickWindowShowsTheListAndGivesTheScreenBack) {
  WriteAt("underneath", 10, 31, 0x07);
  std::string shownTitle, shownItem;
  uint8_t titleAttr = 0;
  PickOptions options;
  // The window is gone when PickWindow returns, so the hook reads the screen while it is up. The
  // last call, after the Down, leaves the values checked below.
  options.itemHook = [&](int) {
    shownTitle = ReadScreen(13, 8, 31);
    // Column 39 is the D of the title: the corner is at 31, six frame cells follow, and the
    // title's own blank is at 38.
    titleAttr = CellAt(8, 39).attr;
    shownItem = ReadScreen(19, 10, 32);
  };
  HeadlessQueueKey(kDown);
  HeadlessQueueKey(kKeyEnter);
  EXPECT_TRUE(PickWindow(31, 8, 51, 12, " Disk ", NumberedItem, 3, kColours, choice, first,
                         options));
  EXPECT_EQ(pickEndCommand, kPickSelected);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(shownTitle, "╒══════ Disk ");
  EXPECT_EQ(shownItem, PadRight("Item 2", 19));
  EXPECT_EQ(titleAttr, kColours.title);
  EXPECT_EQ(ReadScreen(10, 10, 31), "underneath");
  EXPECT_EQ(TopWindow(), nullptr);
}

TEST_F(PickListTest, PickWindowThatCannotBeMadeEndsAsEsc) {
  HeadlessQueueKey('x');
  // Set to another value first, so that kPickEscaped can only come from the failed call.
  pickEndCommand = kPickSelected;
  // The right edge, 90, lies beyond the 80 columns. The x must stay queued, as no list ran to read
  // it.
  EXPECT_FALSE(PickWindow(70, 8, 90, 12, "", NumberedItem, 3, kColours, choice, first));
  EXPECT_EQ(pickEndCommand, kPickEscaped);
  EXPECT_TRUE(KeyWaiting());
  ReadKeyWord();
}

}  // namespace
