#include "treeview/tree_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/screen_modes.h"
#include "core/version.h"
#include "tree/dir_times.h"
#include "tree/tree_edits.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "screen/wide_testing.h"
#include "treeview/view_testing.h"

namespace {

// The header row's text: the version in its field of 24, then the title.
std::string Header() {
  return PadRight("Version " + std::string(kVersion), 24) + "│  Orvex Change Directory  │";
}

using view_testing::Node;
using view_testing::Row;
using view_testing::TreeScreen;

std::string Spaces(size_t n) { return std::string(n, ' '); }
std::string Lines(size_t n) { return CharString(n, U'─'); }
std::string Padded(const std::string& text, size_t width = 80) { return PadRight(text, width); }

// C:\ with DOS, UTIL (A, B) and WIN.
const std::vector<std::string> kSmallTree = {"DOS", "UTIL", " A", " B", "WIN"};

// D01 .. D40 below the root: one line each.
std::vector<std::string> ManyLines(int count, const std::string& prefix = "D") {
  std::vector<std::string> rows;
  for (int i = 1; i <= count; ++i) {
    std::string number = std::to_string(i);
    rows.push_back(prefix + std::string(2 - std::min<size_t>(2, number.size()), '0') + number);
  }
  return rows;
}

TEST(TreeDrawTest, SmallTreeScreen) {
  TreeScreen screen(kSmallTree);
  EXPECT_EQ(Row(1), Spaces(14) + Header() +
                        Spaces(14));
  EXPECT_EQ(Row(2), Spaces(80));
  EXPECT_EQ(Row(3), Padded("C:\\─┬─DOS"));
  EXPECT_EQ(Row(4), Padded("    ├─UTIL" + Lines(9) + "┬─A"));
  EXPECT_EQ(Row(5), Padded("    │" + Spaces(14) + "└─B"));
  EXPECT_EQ(Row(6), Padded("    └─WIN"));
  EXPECT_EQ(Row(7), Spaces(80));
  EXPECT_EQ(Row(20), Spaces(80));
  EXPECT_EQ(Row(21), Lines(80));
  EXPECT_EQ(Row(22), Padded(" C:\\"));
  EXPECT_EQ(Row(23), Padded(" Jump to") .substr(0, 24) + "Level:  0   Filter: " +
                         Padded("*.*", 12) + Spaces(5) + "Directories :    6 ");
  EXPECT_EQ(Row(24), Lines(80));
  EXPECT_EQ(Row(25),
            Padded(" F1 Help F2 Scan F3 Disk F4 Ren F5 MD F6 RD F7 Order F8 View F9 "
                   "Search F10 Zoom"));

  // Colours: the bar on the root, connectors in the tree colour, key names
  // in the key colour.
  EXPECT_EQ(CellAt(3, 1).attr, colors[kColorCursorBar]);
  EXPECT_EQ(CellAt(3, 5).attr, colors[kColorText]);
  EXPECT_EQ(CellAt(3, 7).attr, Node("DOS")->color);
  EXPECT_EQ(CellAt(25, 2).attr, colors[kColorKeyName]);  // "F1"
  EXPECT_EQ(CellAt(25, 4).attr, colors[kColorKeyBar]);  // " Help "
  EXPECT_EQ(CellAt(23, 10).attr, colors[kColorTypeAhead]);
  EXPECT_EQ(CellAt(22, 2).attr, colors[kColorStartDir]);
}

// A bar's text: each key between markers, a one-letter key inside its word
// when the word holds it, entries gap apart.
TEST(TreeDrawTest, KeyBarTextMarksEachKey) {
  const KeyBarEntry named[] = {{"F1", "Help"}, {"Q", "Quit"}, {"X", "eXecute"}, {"Z", "Go"}};
  const KeyBarEntry bare[] = {{"↑", ""}, {"◄┘", ""}};
  const KeyBarEntry plain[] = {{"", " Press any key "}};
  const struct {
    KeyBar bar;
    std::string_view text;
  } cases[] = {
      {{named}, "\x01" "F1" "\x01" " Help " "\x01" "Q" "\x01" "uit e" "\x01" "X" "\x01" "ecute "
                "\x01" "Z" "\x01" " Go"},
      {{bare, "  "}, "\x01" "↑" "\x01" "  " "\x01" "◄┘" "\x01"},
      {{plain}, " Press any key "},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyBarText(c.bar), c.text);
}

TEST(TreeDrawTest, KeyNamesAsTheBarsShowThem) {
  const struct {
    KeyWord key;
    std::string_view name;
  } cases[] = {{ExtendedKey(kScanF1), "F1"}, {ExtendedKey(kScanF10), "F10"},
               {CtrlKey('D'), "^D"},         {kKeyEnter, "◄┘"},
               {U'S', "S"},                  {AltKey('X'), ""}};
  for (const auto& c : cases) EXPECT_EQ(KeyName(c.key), c.name) << c.name;
}

// An old tree from the file tells its age in the line below the status
// row, under the directory count; the status row keeps its fields.
// The first column where the bottom row shows text; 0 where it does not.
int BarColumnOf(const std::string& text) {
  const int cells = static_cast<int>(TextWidth(text));
  for (int col = 1; col + cells - 1 <= screenCols; ++col)
    if (ReadScreen(cells, screenRows, col) == text) return col;
  return 0;
}

// A click on any cell of a bar's word reads as its key, on every bar and
// width the bar is centred in; a click between words or on a word of no
// single key reads as the click it is.
TEST(TreeDrawTest, AClickOnAKeyBarWordIsItsKey) {
  struct Word {
    std::string text;
    KeyWord key;  // kKeyMouse: no key
  };
  struct Case {
    const KeyBar* bar;
    int cols;
    std::vector<Word> words;
  };
  const KeyWord F1 = ExtendedKey(kScanF1), F9 = ExtendedKey(kScanF9), F10 = ExtendedKey(kScanF10);
  const Case cases[] = {
      {&kBrowseBar, 80, {{"F1 Help", F1}, {"F9 Search", F9}, {"F10 Zoom", F10}}},
      {&kBrowseBar, 132, {{"F1 Help", F1}, {"F10 Zoom", F10}}},
      {&kCursorKeysBar, 80,
       {{"↑", ExtendedKey(kScanUp)}, {"PgDn", ExtendedKey(kScanPgDn)},
        {"^Home", ExtendedKey(kScanCtrlHome)}, {"◄┘", kKeyEnter}}},
      {&kTrackBar, 80, {{"All cursor keys Walk the tree", kKeyMouse}, {"◄┘ View", kKeyEnter},
                        {"Esc Exit", kKeyEsc}}},
      {&kHelpBar, 80, {{"Press any key", kKeyMouse}}},
  };
  for (const Case& c : cases) {
    UseHeadlessScreen(25, c.cols);
    view.keyBar = c.bar;
    DrawKeyBar();
    for (const Word& word : c.words) {
      SCOPED_TRACE(word.text + " at " + std::to_string(c.cols));
      const int left = BarColumnOf(word.text);
      ASSERT_NE(left, 0) << ReadScreen(c.cols, 25, 1);
      const int right = left + static_cast<int>(TextWidth(word.text)) - 1;
      for (int col : {left, right}) {
        HeadlessQueueMouse(MouseAction::kClick, 25, col);
        EXPECT_EQ(ReadKeyWord(), word.key) << col;
      }
      HeadlessQueueMouse(MouseAction::kClick, 25, left - 1);  // the blank before it
      EXPECT_EQ(ReadKeyWord(), kKeyMouse);
    }
  }
  view = {};
}

// Each name a bar shows names its key again.
TEST(TreeDrawTest, KeyNamesGiveTheirKeysBack) {
  for (const KeyWord key : {ExtendedKey(kScanF1), ExtendedKey(kScanF10), CtrlKey('D'), kKeyEnter,
                            MakeKey(LetterScanCode('S'), U'S'), MakeKey(LetterScanCode('X'), U'X')})
    EXPECT_EQ(KeyOfName(KeyName(key)), key) << KeyName(key);
  for (const char* none : {"", "All cursor keys", "F11", "^", "s", "^Ü"})
    EXPECT_EQ(KeyOfName(none), 0u) << none;
}

TEST(TreeDrawTest, TheAgeOfAnOldTreeFromTheFile) {
  TreeScreen screen(kSmallTree);
  const std::string status = Row(23);
  constexpr int64_t kDay = int64_t{86400} * 1000000000;
  tree.scannedAt = NowNanoseconds() - 3 * kDay - 60 * int64_t{1000000000};
  DrawStatus();
  EXPECT_EQ(Row(24), Lines(59) + Lines(4) + " Tree of 3 days " + Lines(1));
  EXPECT_EQ(Row(23), status);
  tree.scannedAt = NowNanoseconds() - kDay / 2;
  DrawStatus();
  EXPECT_EQ(Row(24), Lines(80)) << "a day old or less: nothing";
  tree.scannedAt = NowNanoseconds() - 9 * kDay;
  tree.treeFromFile = false;  // as after F2
  DrawStatus();
  EXPECT_EQ(Row(24), Lines(80));
}

TEST(TreeDrawTest, RootAloneShowsTheDriveOnly) {
  TreeScreen screen({});
  EXPECT_EQ(Row(3), Padded("C:\\"));
  EXPECT_EQ(Row(4), Spaces(80));
  EXPECT_EQ(ReadScreen(4, 23, 30), ":  0");
  EXPECT_EQ(ReadScreen(4, 23, 76), "   1");
}

TEST(TreeDrawTest, ScrollMarksFollowLinesOutOfTheView) {
  // A chain of seven levels on line 1; G on line 2; X with its child Y on
  // line 3.
  TreeScreen screen({"A", " B", "  C", "   D", "    E", "     F", "      FF", "     G",
                     "X", " Y"});
  // Levels 1 to 5 fit: the chain goes on beyond the right edge.
  EXPECT_EQ(ReadScreen(3, 3, 78), "──►");
  EXPECT_EQ(ReadScreen(8, 3, 1), "C:\\─┬─A─");

  // Level 6 is shown when the cursor goes there: the view moves 15 columns.
  MoveCursorTo(Node("A\\B\\C\\D\\E\\F"));
  EXPECT_EQ(view.firstCol, 16);
  EXPECT_EQ(view.lastCol, 95);
  EXPECT_EQ(Row(3), "    ──B" + Lines(12) + "──C" + Lines(12) + "──D" + Lines(12) + "──E" +
                        Lines(12) + "┬─F" + Spaces(11) + "─►");
  EXPECT_EQ(CellAt(3, 67).attr, colors[kColorCursorBar]);
  EXPECT_EQ(Row(4), Padded(Spaces(64) + "└─G"));
  EXPECT_EQ(Row(5), Padded("   ◄──Y"));  // Y's parent lies left of the view

  // Back to the root: the view moves back and the marks go.
  MoveCursorTo(tree.treeRoot);
  EXPECT_EQ(view.firstCol, 1);
  EXPECT_EQ(Row(5), Padded("    └─X" + Lines(12) + "──Y"));
}

TEST(TreeDrawTest, VerticalMarksShowLinesGoingOnAboveAndBelow) {
  TreeScreen screen(ManyLines(40));
  EXPECT_EQ(Row(2), Spaces(80));  // line 1 starts with "┬─"
  EXPECT_EQ(Row(20), Padded("    ▼"));
  MoveCursorTo(Node("D20"));
  EXPECT_EQ(Row(2), Padded("    ▲"));
  MoveCursorTo(Node("D40"));
  EXPECT_EQ(Row(2), Padded("    ▲"));
  EXPECT_EQ(Row(20), Spaces(80));  // nothing goes on below the last line
}

// The screen after a partial redraw must be the one a full redraw gives.
void ExpectSameAsFullRedraw() {
  const std::string partial = ScreenText();
  RedrawTree();
  DrawCursorNode(true);
  EXPECT_EQ(partial, ScreenText());
}

TEST(TreeDrawTest, OneLineBelowScrollsOneRow) {
  TreeScreen screen(ManyLines(40));
  MoveCursorTo(Node("D17"));
  EXPECT_EQ(view.firstLine, 1);
  MoveCursorTo(Node("D18"));
  EXPECT_EQ(view.firstLine, 2);
  EXPECT_EQ(view.lastLine, 18);
  EXPECT_FALSE(view.viewDirty);
  EXPECT_EQ(ReadScreen(12, 3, 1), "    ├─D02   ");
  EXPECT_EQ(ReadScreen(3, 19, 7), "D18");
  ExpectSameAsFullRedraw();
  MoveCursorTo(Node("D01"));
  EXPECT_EQ(view.firstLine, 1);
  ExpectSameAsFullRedraw();
}

TEST(TreeDrawTest, TenLinesBelowJumpsAPage) {
  TreeScreen screen(ManyLines(40));
  MoveCursorTo(Node("D27"));
  EXPECT_EQ(view.firstLine, 18);
  EXPECT_EQ(view.lastLine, 34);
  EXPECT_EQ(ReadScreen(3, 3, 7), "D18");
  EXPECT_EQ(CellAt(12, 7).attr, colors[kColorCursorBar]);  // D27 on row 3 + 9
  ExpectSameAsFullRedraw();
  MoveCursorTo(Node("D05"));  // 13 lines above: a page back
  EXPECT_EQ(view.firstLine, 1);
}

// A line count that lags behind the nodes (a tree edit not yet renumbered)
// stops the paging at the last page it knows instead of looping.
TEST(TreeDrawTest, PagingDownStopsAtTheLastKnownPage) {
  TreeScreen screen(ManyLines(40));
  tree.lineCount = 20;
  MoveCursorTo(Node("D40"));
  EXPECT_EQ(view.firstLine, 18);
  tree.lineCount = 40;
}

TEST(TreeDrawTest, SidewaysAndDownAtOnceRedrawsTheWholeView) {
  std::vector<std::string> rows = ManyLines(16, "P");
  for (const char* r : {"Q", " Q2", "  Q3", "   Q4", "    Q5", "     Q6a", "     Q6b"})
    rows.push_back(r);
  TreeScreen screen(rows);
  MoveCursorTo(Node("Q\\Q2\\Q3\\Q4\\Q5"));
  EXPECT_EQ(view.firstCol, 1);
  EXPECT_EQ(view.lastLine, 17);
  MoveCursorTo(Node("Q\\Q2\\Q3\\Q4\\Q5\\Q6b"));
  EXPECT_EQ(view.firstCol, 16);
  EXPECT_EQ(view.firstLine, 2);
  EXPECT_EQ(Row(3), Spaces(80));  // P02 lies left of the view now
  ExpectSameAsFullRedraw();
}

TEST(TreeDrawTest, TakingTheBarOffRestoresFillOrBlanks) {
  TreeScreen screen(kSmallTree);
  MoveCursorTo(Node("UTIL"));
  EXPECT_EQ(ReadScreen(12, 4, 7), "UTIL        ");
  EXPECT_EQ(CellAt(4, 18).attr, colors[kColorCursorBar]);
  MoveCursorTo(Node("DOS"));
  EXPECT_EQ(ReadScreen(13, 4, 7), "UTIL" + Lines(9));
  EXPECT_EQ(CellAt(4, 18).attr, colors[kColorText]);
  EXPECT_EQ(CellAt(4, 7).attr, Node("UTIL")->color);
  MoveCursorTo(Node("WIN"));
  EXPECT_EQ(ReadScreen(12, 3, 7), "DOS         ");
  EXPECT_EQ(CellAt(3, 10).attr, colors[kColorText]);
  EXPECT_EQ(Row(3), Padded("C:\\─┬─DOS"));
}

// A name longer than its twelve columns shows that it is cut: "~" is its
// last shown character.  One of exactly twelve is shown whole.
TEST(TreeDrawTest, LongNamesAreCutToTwelveColumnsWithAMark) {
  TreeScreen screen({"ABCDEFGHIJKLMNOP", " SUB", "ÄÖÜäöüßéèêëÿ€€€", "TWELVE_CHARS"});
  EXPECT_EQ(Row(3), Padded("C:\\─┬─ABCDEFGHIJK~───SUB"));
  EXPECT_EQ(Row(4), Padded("    ├─ÄÖÜäöüßéèêë~"));
  EXPECT_EQ(Row(5), Padded("    └─TWELVE_CHARS"));
  MoveCursorTo(Node("ABCDEFGHIJKLMNOP"));
  EXPECT_EQ(ReadScreen(13, 3, 7), "ABCDEFGHIJK~─");
  CursorPath();
  DrawStatus();
  EXPECT_EQ(ReadScreen(76, 22, 2), PadRight("C:\\ABCDEFGHIJKLMNOP", 76)) << "the path row has it whole";
  EXPECT_EQ(CellAt(3, 18).attr, colors[kColorCursorBar]);
  EXPECT_EQ(CellAt(3, 19).attr, colors[kColorText]);
}

// The outline laid out again at a level width of width (the ZAV item W:).
void UseLevelWidth(int width) {
  tree.levelWidth = static_cast<uint8_t>(width);
  SetTreeView(1, 2, screenCols, screenRows - 5, true);
  PlaceCursorAt("C:\\");
}

// At a wider level the names get width - 3 columns, cut with "~" beyond;
// the lines, the cursor bar and its tail follow the slot.
TEST(TreeDrawTest, AWiderLevelShowsLongerNames) {
  TreeScreen screen({"a-rather-long-directory-name", " child", "  grandchild", "short"}, 25, 120);
  UseLevelWidth(25);
  EXPECT_EQ(Row(3), Padded("C:\\─┬─a-rather-long-directo~───child" + CharString(20, U'─') + "grandchild", 120));
  EXPECT_EQ(Row(4), Padded("    └─short", 120));
  MoveCursorTo(Node("a-rather-long-directory-name\\child"));
  int row = 0, col = 0;
  ASSERT_TRUE(NodeNamePosition(tree.cursorNode, row, col));
  EXPECT_EQ(col, 32);
  EXPECT_EQ(ReadScreen(23, 3, 32), "child                 ─");
  EXPECT_EQ(CellAt(3, 53).attr, colors[kColorCursorBar]);
  EXPECT_EQ(CellAt(3, 54).attr, colors[kColorText]);
  MoveCursorTo(Node("short"));
  EXPECT_EQ(ReadScreen(23, 3, 32), "child" + CharString(18, U'─'));
  UseLevelWidth(15);
  EXPECT_EQ(Row(3), Padded("C:\\─┬─a-rather-lo~───child──────────grandchild", 120));
}

// Sideways scrolling goes by whole levels of the width in force, and the
// moves do not depend on it.
TEST(TreeDrawTest, SidewaysScrollingGoesByTheLevelWidth) {
  std::vector<std::string> rows;
  for (int level = 1; level <= 4; ++level)
    rows.push_back(Spaces(static_cast<size_t>(level - 1)) + "level" + std::to_string(level));
  rows.push_back("next");
  TreeScreen screen(rows, 25, 120);
  UseLevelWidth(40);
  EXPECT_EQ(view.lastJoinCol, 84);  // two levels of 40 beside the root
  screen.Run({ExtendedKey(kScanRight), ExtendedKey(kScanRight)});
  EXPECT_EQ(view_testing::CursorAt(), "C:\\level1\\level2");
  EXPECT_EQ(view.firstCol, 1);
  screen.Run({ExtendedKey(kScanRight)});
  EXPECT_EQ(view_testing::CursorAt(), "C:\\level1\\level2\\level3");
  EXPECT_EQ(view.firstCol, 41);  // one level of 40 to the right
  int row = 0, col = 0;
  ASSERT_TRUE(NodeNamePosition(tree.cursorNode, row, col));
  EXPECT_EQ(ReadScreen(6, row, col), "level3");
  EXPECT_EQ(ReadScreen(8, row, 5), "──level2");
  screen.Run({ExtendedKey(kScanDown), ExtendedKey(kScanLeft)});
  EXPECT_EQ(view_testing::CursorAt(), "C:\\level1\\level2\\level3");
  EXPECT_EQ(view.firstCol, 81);  // level 4 took the view one more level right
  screen.Run({ExtendedKey(kScanHome)});
  EXPECT_EQ(view.firstCol, 1);
}

TEST(TreeDrawTest, DeepTreesKeepTheirVerticalLines) {
  // N1 .. N45 on line 1; N38 and N39 have next siblings below.
  std::vector<std::string> rows;
  for (int level = 1; level <= 45; ++level)
    rows.push_back(Spaces(static_cast<size_t>(level - 1)) + "N" + std::to_string(level));
  rows.push_back(Spaces(38) + "M39");
  rows.push_back(Spaces(37) + "M38");
  TreeScreen screen(rows);
  ASSERT_EQ(tree.lineCount, 3);
  DirNode* m39 = tree.lastNode->prev;
  ASSERT_EQ(NodeName(m39), "M39");
  MoveCursorTo(m39);
  EXPECT_EQ(view.firstCol, 511);  // levels 35 to 39 are shown
  EXPECT_EQ(ReadScreen(3, 3, 50), "┬─N");
  EXPECT_EQ(ReadScreen(3, 3, 65), "┬─N");
  EXPECT_EQ(ReadScreen(1, 4, 50), "│");
  EXPECT_EQ(ReadScreen(5, 4, 65), "└─M39");
  EXPECT_EQ(ReadScreen(5, 5, 50), "└─M38");
  ExpectSameAsFullRedraw();
  MoveCursorTo(tree.treeRoot);
  EXPECT_EQ(view.firstCol, 1);
}

// Whether the cursor's name is on the screen where the drawing says, and a
// full redraw would show the same.
void ExpectCursorShown(const std::string& after) {
  SCOPED_TRACE(after);
  int row = 0, col = 0;
  ASSERT_TRUE(NodeNamePosition(tree.cursorNode, row, col));
  EXPECT_EQ(ReadScreen(static_cast<int>(NodeName(tree.cursorNode).size()), row, col),
            NodeName(tree.cursorNode));
  ExpectSameAsFullRedraw();
}

TEST(TreeDrawTest, ATreeThreeHundredLevelsDeepIsWalkedSideways) {
  // L1 .. L300 on line 1, with a sibling below every hundredth level.
  std::vector<std::string> rows;
  for (int level = 1; level <= 300; ++level) {
    rows.push_back(Spaces(static_cast<size_t>(level - 1)) + "L" + std::to_string(level));
  }
  for (int level : {300, 200, 100}) rows.push_back(Spaces(static_cast<size_t>(level - 1)) + "S" + std::to_string(level));
  TreeScreen screen(rows);
  ASSERT_EQ(tree.lastNode->level, 100);
  ExpectCursorShown("the start");
  screen.Run({ExtendedKey(kScanEnd)});
  EXPECT_EQ(NodeName(tree.cursorNode), "S100");
  ExpectCursorShown("End");
  // Down the chain to its end, one level at a time, and back.
  screen.StartAt("");
  for (int level = 1; level <= 300; ++level) {
    screen.Run({ExtendedKey(kScanRight)});
    ASSERT_EQ(tree.cursorNode->level, level);
    if (level % 25 == 0) ExpectCursorShown("Right to level " + std::to_string(level));
  }
  ExpectCursorShown("the deepest");
  EXPECT_GT(view.firstCol, 4000);
  EXPECT_EQ(ReadScreen(76, 22, 2), "~" + TextRight(session.workPath, 75));  // its path's end
  screen.Run({ExtendedKey(kScanDown)});
  EXPECT_EQ(NodeName(tree.cursorNode), "S300");
  ExpectCursorShown("Down to S300");
  for (int step = 0; step < 320; ++step) screen.Run({ExtendedKey(kScanLeft)});
  EXPECT_EQ(tree.cursorNode, tree.treeRoot);
  ExpectCursorShown("Left to the top");
  const std::pair<uint8_t, const char*> moves[] = {
      {kScanRight, "Right"}, {kScanPgDn, "PgDn"}, {kScanPgUp, "PgUp"}, {kScanEnd, "End"},
      {kScanUp, "Up"},       {kScanUp, "Up"},     {kScanDown, "Down"}, {kScanPgUp, "PgUp"}};
  for (const auto& [scan, name] : moves) {
    screen.Run({ExtendedKey(scan)});
    ExpectCursorShown(name);
  }
  screen.Run({ExtendedKey(kScanHome)});
  EXPECT_EQ(view.firstCol, 1);
  EXPECT_EQ(CheckLayout(), "");
}

TEST(TreeDrawTest, StatusFieldsKeepTheirWidths) {
  TreeScreen screen(kSmallTree);
  MoveCursorTo(Node("UTIL\\A"));
  session.workPath = "C:\\" + std::string(40, 'x') + "\\" + std::string(31, 'y') + "é\\zzz";
  session.jumpName = "ABCDEFGHIJKLMNOPQ";
  view.selectFilter = "*.VERYLONGEXTENSION";
  DrawStatus();
  // A path longer than its 76 columns: "~" and its end, which tells it apart.
  EXPECT_EQ(ReadScreen(76, 22, 2), "~" + TextRight(session.workPath, 75));
  EXPECT_EQ(ReadScreen(1, 22, 78), " ");
  // The jump field shows what was typed last; the text cursor stands behind.
  EXPECT_EQ(ReadScreen(12, 23, 10), "FGHIJKLMNOPQ");
  EXPECT_EQ(CurrentCursor().col, 22);
  EXPECT_EQ(CurrentCursor().row, 23);
  EXPECT_EQ(ReadScreen(12, 23, 25), "Level:  2   ");
  EXPECT_EQ(ReadScreen(12, 23, 45), "*.VERYLONGEX");
  EXPECT_EQ(ReadScreen(5, 23, 57), "     ");
  session.jumpName.clear();
}

// The file window names a file in a path longer than the tree's 76
// columns; the tree's status leaves nothing of it behind.
TEST(TreeDrawTest, ThePathRowIsBlankToItsEnd) {
  TreeScreen screen(kSmallTree);
  WriteAt(std::string(79, 'x'), 22, 2, colors[kColorStartDir]);
  session.workPath = "C:\\UTIL";
  DrawStatus();
  EXPECT_EQ(ReadScreen(80, 22, 1), Padded(" C:\\UTIL"));
}

TEST(TreeDrawTest, LargeCountsWidenTheirFieldToTheLeft) {
  TreeScreen screen(kSmallTree);
  const int32_t realCount = tree.nodeCount;
  tree.nodeCount = 1234567;
  DrawStatus();
  EXPECT_EQ(ReadScreen(22, 23, 58), " Directories : 1234567");
  tree.nodeCount = 12345;
  DrawStatus();
  EXPECT_EQ(ReadScreen(22, 23, 58), "   Directories : 12345");
  tree.nodeCount = realCount;
  DrawStatus();
  EXPECT_EQ(ReadScreen(23, 23, 57), "     Directories :    6");
}

TEST(TreeDrawTest, AWideTerminalShowsMoreLevels) {
  TreeScreen screen({"L1", " L2", "  L3", "   L4", "    L5", "     L6", "      L7",
                     "       L8", "        L9"},
                    30, 132);
  EXPECT_EQ(Row(1), Spaces(40) + Header() +
                        Spaces(40));
  EXPECT_EQ(Row(26), Lines(132));
  EXPECT_EQ(view.lastJoinCol, 124);
  EXPECT_EQ(ReadScreen(4, 3, 110), "──L8");  // eight levels fit in 132 columns
  EXPECT_EQ(ReadScreen(2, 3, 124), "─►");
  EXPECT_EQ(Row(30), Center(" F1 Help F2 Scan F3 Disk F4 Ren F5 MD F6 RD F7 Order F8 View "
                            "F9 Search F10 Zoom",
                            132));
  // The status row keeps its columns.
  EXPECT_EQ(ReadScreen(14, 28, 62), "Directories : ");
}

TEST(TreeDrawTest, NarrowViewShowsTwoLevelsBesideTheRoot) {
  TreeScreen screen(kSmallTree);
  RelayoutReset(1, 2, 35, 20, true);
  EXPECT_EQ(view.lastJoinCol, 34);
  EXPECT_EQ(ReadScreen(36, 4, 1), "    ├─UTIL" + Lines(9) + "┬─A" + Spaces(14));
  MoveCursorTo(Node("UTIL\\A"));
  EXPECT_EQ(view.firstCol, 1);
  RelayoutReset(1, 2, 80, 20, true);
  EXPECT_EQ(view.lastJoinCol, 79);
}

TEST(TreeDrawTest, RelayoutKeepKeepsTheScrollPosition) {
  TreeScreen screen(ManyLines(40));
  MoveCursorTo(Node("D27"));
  ASSERT_EQ(view.firstLine, 18);
  RelayoutKeep(1, 2, 80, 15, true);  // a shorter view
  EXPECT_EQ(view.pageRows, 12);
  EXPECT_EQ(view.firstLine, 18);
  EXPECT_EQ(view.lastLine, 29);
  EXPECT_EQ(ReadScreen(3, 3, 7), "D18");
}

TEST(TreeDrawTest, PlaceCursorAtCentresTheView) {
  TreeScreen screen(ManyLines(40));
  PlaceCursorAt("C:\\D30");
  EXPECT_EQ(view.firstLine, 22);
  EXPECT_EQ(CellAt(3 + 8, 7).attr, colors[kColorCursorBar]);
  PlaceCursorAt("C:\\D03");
  EXPECT_EQ(view.firstLine, 1);
}

TEST(TreeDrawTest, ARemovalIsShownByTheRedrawAfterIt) {
  TreeScreen screen(kSmallTree);
  tree.cursorNode = Node("UTIL\\B");
  RemoveCursorNode();
  RedrawAfterEdit();
  EXPECT_EQ(Row(5), Padded("    └─WIN"));
  EXPECT_EQ(Row(4), Padded("    ├─UTIL" + Lines(9) + "──A"));
}

TEST(TreeDrawTest, ToggleLinesSwitchesBetween25AndTheFullHeight) {
  TreeScreen screen(ManyLines(40), 50, 80);
  EXPECT_EQ(view.pageRows, 42);
  MoveCursorTo(Node("D40"));
  EXPECT_EQ(view.firstLine, 1);
  RedrawAfterCommand(ToggleLines());
  EXPECT_EQ(screenRows, 25);
  EXPECT_EQ(view.pageRows, 17);
  EXPECT_EQ(Row(21), Lines(80));
  EXPECT_EQ(Row(24), Lines(80));
  int row = 0, col = 0;
  EXPECT_TRUE(NodeNamePosition(tree.cursorNode, row, col));
  EXPECT_EQ(CellAt(row, col).attr, colors[kColorCursorBar]);
  RedrawAfterCommand(ToggleLines());
  EXPECT_EQ(screenRows, 50);
  EXPECT_EQ(view.pageRows, 42);
  EXPECT_EQ(Row(46), Lines(80));
  EXPECT_EQ(ReadScreen(3, 50, 1), " F1");
}

TEST(TreeDrawTest, ToggleLinesDoesNothingOnA25LineTerminal) {
  TreeScreen screen(kSmallTree);
  const std::string before = ScreenText();
  EXPECT_EQ(ToggleLines(), kRedrawNothing);
  EXPECT_EQ(screenRows, 25);
  EXPECT_EQ(ScreenText(), before);
}

// 80 x 24, the smallest terminal: every row counts from the bottom, and F10
// has no other height to switch to.
TEST(TreeDrawTest, TheFrameFitsA24LineTerminal) {
  TreeScreen screen(ManyLines(30), 24, 80);
  EXPECT_EQ(view.pageRows, 16);
  EXPECT_EQ(ReadScreen(3, 24, 1), " F1");
  EXPECT_EQ(Row(20), Lines(80));
  MoveCursorTo(Node("D30"));
  int row = 0, col = 0;
  ASSERT_TRUE(NodeNamePosition(tree.cursorNode, row, col));
  EXPECT_LE(row, 19);
  const std::string before = ScreenText();
  EXPECT_EQ(ToggleLines(), kRedrawNothing);
  EXPECT_EQ(screenRows, 24);
  EXPECT_EQ(ScreenText(), before);
}

}  // namespace

namespace {

// The scan names each directory it reaches on the path row, without the
// drive; the last one stays there, cut to the row's 76 cells.
TEST(TreeDrawTest, ScanProgressOnThePathRow) {
  TreeScreen screen({});
  const int row = screenRows - 3;
  const std::string longName = "\xC3\xA9" + std::string(100, 'e');
  struct Case {
    std::vector<std::string> dirs;
    std::string shown;
  } cases[] = {{{}, ""}, {{"UTIL/A"}, "\\UTIL\\A"}, {{longName}, "\\" + longName}};
  for (const Case& c : cases) {
    screen.MakeDirs(c.dirs);
    WriteAt(std::string(80, 'x'), row, 1, 0x07);
    EXPECT_TRUE(BuildTree(false, ShowScanProgress));
    const std::string shown = TextLength(c.shown) > 76 ? "~" + TextRight(c.shown, 75) : c.shown;
    EXPECT_EQ(ReadScreen(77, row, 1), "x" + PadRight(shown, 76)) << c.shown;
    EXPECT_EQ(CellAt(row, 2).attr, colors[kColorStartDir]);
    EXPECT_EQ(CellAt(row, 78).ch, U'x');
  }
}

}  // namespace

namespace {

// Each name in the outline's level as the terminal shows it: cut in
// columns, never halving a wide character ("~" takes the freed column),
// and the next level's connector in its own column on every line.
TEST(TreeDrawTest, NamesOfEveryWidthKeepTheLevelColumns) {
  const wide_testing::Utf8Widths utf8;
  struct Case {
    std::string name, shown;
  };
  const Case cases[] = {
      {wide_testing::kCjk, "日本語"},
      {wide_testing::kEmoji, "emoji😀"},
      {wide_testing::kCombining, "e\u0301te"},
      {wide_testing::kJoined, "a\u200Db"},
      {"一二三四五六", "一二三四五六"},      // exactly the level's 12 columns
      {"一二三四五六七", "一二三四五~"},    // the 6th would be halved
      {"x一二三四五六七", "x一二三四五~"},  // "~" in the last column
  };
  std::vector<std::string> outline = {"A"};
  for (const Case& c : cases) outline.insert(outline.end(), {c.name, " C"});
  outline.push_back("Z");
  TreeScreen screen(outline);
  int row = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t fill = 13 - TextWidth(c.shown);
    EXPECT_EQ(Row(row++), Padded("    ├─" + c.shown + Lines(fill) + "──C"));
  }
  screen.StartAt(cases[5].name + "\\C");
  EXPECT_EQ(Row(22), Padded(" C:\\" + cases[5].name + "\\C"));
  screen.StartAt(cases[5].name);  // the bar covers the level's name columns
  EXPECT_EQ(Row(9), Padded("    ├─一二三四五~ " + Lines(1) + "──C"));
}

// The path row keeps the end of a long path; the wide character it would
// halve at the front goes, and "~" takes its place.
TEST(TreeDrawTest, PathRowCutsAWideCharacterAtItsEdgeWhole) {
  const wide_testing::Utf8Widths utf8;
  std::string name;
  for (int i = 0; i < 38; ++i) name += "日";
  TreeScreen screen({name});
  screen.StartAt(name);
  EXPECT_EQ(Row(22), Padded(" ~" + name.substr(3)));
}

}  // namespace
