#include "treeview/jump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_reports.h"
#include "core/globals.h"
#include "core/settings.h"
#include "screen/screen.h"
#include "screen/wide_testing.h"
#include "treeview/tree_commands.h"
#include "treeview/view_testing.h"

namespace {

using view_testing::CursorAt;
using view_testing::Node;
using view_testing::TreeScreen;

TEST(ApproxMatchTest, OneCharacterMayDiffer) {
  struct Case {
    const char* text;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"ABC", "ABC", true},
      {"ABC", "AXC", true},          // the middle letter differs
      {"ABC", "XBX", false},         // two differ
      {"ABC", "ZZABXZZ", true},      // a run inside the name
      {"ABC", "AB", false},          // the name ends first
      {"ABC", "ab", false},
      {"abc", "ABC", true},          // case is ignored
      {"ÄBC", "äbd", true},
      {"ΑΒΓ", "αβδ", true},          // beyond the first 256 code points
      {"ΑΒΓ", "xxαεδ", false},
      {"AAA", "BAAB", true},
      {"A", "Z", true},              // a single character may always differ
      {"", "ANY", true},             // empty text matches every name
      {"", "", true},
      {"ABCDEFGH", "ABCDEFGX", true},   // eight characters
      {"ABCDEFGH", "XBCDEFGX", false},
      {"ABCDEFGHI", "ABCDEFGHI", false},  // nine characters match nothing
      {"CAF\xE9", "caf\xE9s", true},       // bytes that are no UTF-8, as they are
      {"\xE8\xE8", "a\xE9\xE9", false},     // two differ, though neither decodes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApproxMatch(c.text, c.name), c.matches) << c.text << " in " << c.name;
  }
}

// BIN, src (lib), Src, TOOLS (srcgen), DOCS.
const std::vector<std::string> kJumpTree = {"BIN", "src", " lib", "Src", "TOOLS", " srcgen",
                                            "DOCS"};

// After every key of the loop: jumpName, the cursor's path and the jump
// field as shown.
struct Step {
  std::string typed, cursor, shown;
};
std::vector<Step> steps;
TreeRedraw RecordStep(KeyWord key) {
  const TreeRedraw changed = BrowseKeys(key);
  DrawStatus();
  steps.push_back({session.jumpName, CursorAt(), ReadScreen(12, view.jumpRow, view.jumpCol)});
  return changed;
}

struct TypeAheadTest : ::testing::Test {
  TreeScreen screen{kJumpTree};
  TypeAheadTest() {
    steps.clear();
    view.treeKeyHandler = RecordStep;
  }
  void Keys(const std::vector<KeyWord>& keys) { screen.Run(keys); }
  void Text(std::string_view text) { screen.Type(text); }
};

TEST_F(TypeAheadTest, TypedNameGrowsOnlyWhileANameMatches) {
  Text("srcx");
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].cursor, "C:\\src");
  EXPECT_EQ(steps[2].typed, "SRC");
  EXPECT_EQ(steps[2].shown, "SRC         ");
  EXPECT_EQ(steps[3].typed, "SRC");  // no name begins with SRCX
  EXPECT_EQ(steps[3].cursor, "C:\\src");
  EXPECT_EQ(session.jumpName, "");  // emptied when the loop ends
}

TEST_F(TypeAheadTest, CtrlLGoesOnToTheNextMatchAndWraps) {
  HeadlessQueueText("SRC");
  Keys({CtrlKey('L'), CtrlKey('L'), CtrlKey('L')});
  ASSERT_EQ(steps.size(), 7u);
  EXPECT_EQ(steps[2].cursor, "C:\\src");
  EXPECT_EQ(steps[3].cursor, "C:\\Src");
  EXPECT_EQ(steps[4].cursor, "C:\\TOOLS\\srcgen");
  EXPECT_EQ(steps[5].cursor, "C:\\src");  // wrapped to the first match
  EXPECT_EQ(view.lastSearchKind, SearchKind::kName);
  EXPECT_FALSE(view.repeatSearch);
}

TEST_F(TypeAheadTest, BackspaceShortensAndJumpsAgain) {
  HeadlessQueueText("TO");
  Keys({kKeyBackspace, kKeyBackspace, kKeyBackspace});
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[1].typed, "TO");
  EXPECT_EQ(steps[2].typed, "T");
  EXPECT_EQ(steps[2].cursor, "C:\\TOOLS");
  EXPECT_EQ(steps[3].typed, "");
  EXPECT_EQ(steps[4].typed, "");
}

TEST_F(TypeAheadTest, CtrlLAfterACursorKeyDoesNothing) {
  HeadlessQueueText("S");
  Keys({ExtendedKey(kScanDown), CtrlKey('L')});
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[1].typed, "");
  EXPECT_EQ(steps[2].cursor, steps[1].cursor);
}

TEST_F(TypeAheadTest, StarAndQuestionMarkKinds) {
  Text("*GEN");
  EXPECT_EQ(steps[3].cursor, "C:\\TOOLS\\srcgen");
  EXPECT_EQ(steps[3].shown, "*GEN        ");
  steps.clear();
  screen.StartAt("");
  Text("?LIX");  // one letter differs from "lib"
  EXPECT_EQ(steps[3].cursor, "C:\\src\\lib");
  EXPECT_EQ(steps[3].typed, "?LIX");
  steps.clear();
  screen.StartAt("DOCS");
  Text("*");  // every name: the cursor's own first
  EXPECT_EQ(steps[0].cursor, "C:\\DOCS");
}

// Host names hold what DOS names could not: every character but the
// separators can be typed.
TEST(TypeAheadHostNamesTest, EveryNameCharacterCanBeTyped) {
  TreeScreen screen({"c++lib", "a,b=[1];x", "plain"});
  steps.clear();
  view.treeKeyHandler = RecordStep;
  screen.Type("c++");
  EXPECT_EQ(steps.back().cursor, "C:\\c++lib");
  EXPECT_EQ(steps.back().typed, "C++");
  steps.clear();
  screen.StartAt("");
  screen.Type("a,b=[1];");
  EXPECT_EQ(steps.back().cursor, "C:\\a,b=[1];x");
  EXPECT_EQ(steps.back().typed, "A,B=[1];");
}

// Names of a host whose names are Latin-1: a letter typed on such a
// terminal comes as its byte and matches exactly that byte, shown as a
// stand-in; Backspace takes back that one byte.
TEST(TypeAheadHostNamesTest, BytesThatAreNoUtf8AreTypedAndMatchedAsThemselves) {
  TreeScreen screen({"cafe", "caf\xE8", "caf\xE9s", "DOCS"});
  steps.clear();
  view.treeKeyHandler = RecordStep;
  screen.Type("caf\xE9");
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[3].typed, "CAF\xE9");
  EXPECT_EQ(steps[3].cursor, "C:\\caf\xE9s");
  EXPECT_EQ(steps[3].shown, PadRight("CAF\uFFFD", 12));
  steps.clear();
  screen.StartAt("");
  HeadlessQueueText("caf\xE9");
  screen.Run({kKeyBackspace});
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[4].typed, "CAF");
  steps.clear();
  screen.StartAt("");
  screen.Type("*\xE8");
  EXPECT_EQ(steps[1].cursor, "C:\\caf\xE8");
}

// Left at the root is a move like any other: the typed name goes.  ".."
// is how a typed name can leave the cursor on the root.
TEST(TypeAheadHostNamesTest, LeftAtTheRootClearsTheTypedName) {
  TreeScreen screen({".config", " sub"});
  steps.clear();
  view.treeKeyHandler = RecordStep;
  screen.StartAt(".config\\sub");
  HeadlessQueueText("..");
  screen.Run({ExtendedKey(kScanLeft)});
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[1].typed, "..");
  EXPECT_EQ(steps[1].cursor, "C:\\");
  EXPECT_EQ(steps[2].typed, "");
  EXPECT_EQ(steps[2].shown, std::string(12, ' '));
}

// The file layer repeats its own search: its Ctrl-L, installed above the
// view's, takes the key over in the browse mode only.
TEST_F(TypeAheadTest, ALayerAboveTakesCtrlLOver) {
  static int repeats = 0;
  static constexpr TreeCommand kRepeat[] = {{CtrlKey('L'), kBrowse, [] {
                                                ++repeats;
                                                return kRedrawNothing;
                                              }}};
  InstallTreeCommands(kRepeat);
  view.lastSearchKind = SearchKind::kFile;
  view.treeKeyHandler = BrowseKeys;
  Keys({CtrlKey('L')});
  EXPECT_EQ(repeats, 1);
  EXPECT_EQ(FindTreeCommand(kTreeTarget, CtrlKey('L'))->run, RepeatNameSearch);
}

// ---- The jump mode --------------------------------------------------------

// What the last jump returned for the run mode to change to.
DirNode* changedTo = nullptr;

// The rows of the choice window before each key it read.
constexpr int kChoiceTop = (25 - 11) / 2 + 1;
std::vector<std::vector<std::string>> windowShots;
std::vector<int> matchCounts;
KeyWord ShootWindow() {
  std::vector<std::string> rows;
  for (int r = kChoiceTop; r <= kChoiceTop + 10; ++r) rows.push_back(ReadScreen(screenCols, r, 1));
  windowShots.push_back(rows);
  matchCounts.push_back(view.matchCount);
  return PickerKeyHook();
}

struct JumpModeTest : ::testing::Test {
  TreeScreen screen;
  explicit JumpModeTest(const std::vector<std::string>& outline = kJumpTree) : screen(outline) {
    // The jump of the command line.
    reporter = kConsoleReporter;
    view.onTreeScreen = false;
    changedTo = nullptr;
    view.choiceKeyReader = ShootWindow;
    windowShots.clear();
    matchCounts.clear();
    UseHeadlessScreen(25, 80);
    tree.cursorNode = tree.treeRoot;
    // As scanned in this run: the disk has nothing more to offer, so a miss
    // stands (the rescan of a tree from the file is tested apart).
    tree.treeFromFile = false;
  }
  std::string Jump(const std::string& name) {
    session.jumpName = name;
    changedTo = JumpToName(session.jumpName);
    return changedTo ? PathOfNode(changedTo) : std::string("none");
  }
  // Row r of the choice window (0: its top frame row) in shot i, cut to
  // its first count characters.
  static std::string ShotRow(size_t i, int r, size_t count = 80) {
    return TextLeft(windowShots.at(i).at(static_cast<size_t>(r)), count);
  }
  // Entry r (from 1) of the choice window in shot i, without the frame and
  // the blanks.
  static std::string ShotEntry(size_t i, int r) {
    const std::u32string row = DecodeUtf8(ShotRow(i, r));
    return Trim(EncodeUtf8(row.substr(1, row.size() - 2)));
  }
};

TEST_F(JumpModeTest, OneMatchChangesAtOnce) {
  EXPECT_EQ(Jump("LIB"), "C:\\src\\lib");
  EXPECT_TRUE(windowShots.empty());
}

TEST_F(JumpModeTest, DotsBackslashAndALeadingBackslash) {
  tree.cursorNode = Node("src\\lib");
  EXPECT_EQ(Jump(".."), "C:\\src");
  EXPECT_EQ(Jump("\\"), "C:\\");
  EXPECT_EQ(Jump("\\TOOLS"), "C:\\TOOLS");
  EXPECT_EQ(session.jumpName, "TOOLS");
}

TEST_F(JumpModeTest, NoMatchIsToldWithTheDiagnosticAndFailsTheRun) {
  EXPECT_EQ(ExitCodeOf([&] { EXPECT_EQ(Jump("NOPE"), "none"); }), -1);
  EXPECT_TRUE(session.runFailed);
  EXPECT_EQ(session.chdirSite, kSiteJump);
  EXPECT_NE(screen.errors.find("DIR ==> NOPE"), std::string::npos);
  EXPECT_NE(screen.errors.find("Unable to change directory"), std::string::npos);
  EXPECT_EQ(changedTo, nullptr);
}

TEST_F(JumpModeTest, SeveralMatchesAreOfferedAndRefinedByTyping) {
  // S matches src, Src and srcgen; G would match none and is dropped.
  HeadlessQueueText("GRCG");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_EQ(Jump("S"), "C:\\TOOLS\\srcgen");
  ASSERT_EQ(windowShots.size(), 5u);
  EXPECT_NE(ShotRow(0, 0).find(" Orvex Change Directory "), std::string::npos);
  EXPECT_EQ(ShotRow(0, 0, 1), "╒");
  EXPECT_EQ(ShotRow(0, 1), "│" + PadRight(" C:\\src ", 78) + "│");
  EXPECT_EQ(ShotRow(0, 2, 9), "│ C:\\Src ");
  EXPECT_EQ(ShotRow(0, 3, 18), "│ C:\\TOOLS\\srcgen ");
  EXPECT_EQ(ShotRow(0, 4), "│" + std::string(78, ' ') + "│");
  EXPECT_EQ(ShotRow(0, 10, 16), "╘═[S           ]");
  EXPECT_EQ(TextRight(ShotRow(0, 10), 11), "[F2 Scan]═╛");
  EXPECT_EQ(matchCounts[1], 3);  // after G was dropped
  EXPECT_EQ(ShotRow(1, 10, 16), "╘═[S           ]");
  EXPECT_EQ(ShotRow(4, 10, 16), "╘═[SRCG        ]");
  EXPECT_EQ(ShotRow(4, 1, 18), "│ C:\\TOOLS\\srcgen ");
  EXPECT_EQ(matchCounts[4], 1);
  EXPECT_FALSE(ScreenActive());  // the screen is given back before the change
}

// A click in the choice window puts the bar on the match in its row (src,
// Src and srcgen on rows 9 to 11); a double click chooses it; a click on
// the frame or a row of no match leaves the bar where it was.
TEST_F(JumpModeTest, AClickInTheChoiceWindowPutsTheBarOnTheMatch) {
  struct Case {
    MouseAction action;
    int row, col;
    bool enter;
    const char* chosen;
  };
  const Case cases[] = {
      {MouseAction::kClick, 10, 2, true, "C:\\Src"},
      {MouseAction::kDoubleClick, 11, 79, false, "C:\\TOOLS\\srcgen"},
      {MouseAction::kClick, 8, 5, true, "C:\\src"},
      {MouseAction::kClick, 12, 5, true, "C:\\src"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    HeadlessQueueMouse(c.action, c.row, c.col);
    if (c.enter) HeadlessQueueKey(kKeyEnter);
    EXPECT_EQ(Jump("S"), c.chosen);
  }
}

TEST_F(JumpModeTest, EscWithoutTypingEndsWithoutAChange) {
  HeadlessQueueKey(kKeyEsc);
  EXPECT_EQ(ExitCodeOf([&] { Jump("S"); }), -1);
  EXPECT_EQ(changedTo, nullptr);
  EXPECT_TRUE(screen.console.find("Unable") == std::string::npos);
}

TEST_F(JumpModeTest, BackspaceToNothingListsEveryDirectory) {
  HeadlessQueueKey(kKeyBackspace);
  HeadlessQueueKey(kKeyEsc);
  Jump("S");
  ASSERT_EQ(windowShots.size(), 2u);
  EXPECT_EQ(matchCounts[1], 7);
  EXPECT_EQ(ShotRow(1, 10, 16), "╘═[   <none>   ]");
}

struct LatinNamesTest : JumpModeTest {
  LatinNamesTest() : JumpModeTest({"cafe", "caf\xE8", "caf\xE9"}) {}
};

TEST_F(LatinNamesTest, ATypedByteThatIsNoUtf8NarrowsTheChoiceToThatByte) {
  HeadlessQueueText("\xE9");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_EQ(Jump("CAF"), "C:\\caf\xE9");
  ASSERT_EQ(windowShots.size(), 2u);
  EXPECT_EQ(matchCounts[1], 1);
  EXPECT_EQ(ShotRow(1, 10, 16), "╘═[CAF\uFFFD        ]");
}

struct ManyMatchesTest : JumpModeTest {
  static std::vector<std::string> Tree() {
    std::vector<std::string> rows;
    for (int i = 1; i <= 150; ++i) rows.push_back("X" + std::to_string(1000 + i));
    return rows;
  }
  ManyMatchesTest() : JumpModeTest(Tree()) {}
};

TEST_F(ManyMatchesTest, OnlyTheFirstHundredAreOffered) {
  HeadlessQueueKey(ExtendedKey(kScanEnd));
  HeadlessQueueKey(kKeyEnter);
  EXPECT_EQ(Jump("X"), "C:\\X1100");
  EXPECT_EQ(matchCounts[0], 100);
}

// Past a hundred matches the frame says how many there are; once typing
// has narrowed them to a hundred it is plain again.
TEST_F(ManyMatchesTest, TheFrameSaysHowManyWereFound) {
  HeadlessQueueText("11");
  HeadlessQueueKey(kKeyEsc);
  Jump("X");
  ASSERT_EQ(windowShots.size(), 3u);
  EXPECT_EQ(ShotRow(0, 10), "╘═[X           ]" + CharString(9, U'═') + " 100 of 150 — type to narrow " +
                                CharString(15, U'═') + "[F2 Scan]═╛");
  EXPECT_NE(ShotRow(1, 10).find(" 100 of 150 — type to narrow "), std::string::npos);
  EXPECT_EQ(matchCounts[2], 51);
  EXPECT_EQ(ShotRow(2, 10), "╘═[X11         ]" + CharString(53, U'═') + "[F2 Scan]═╛");
}

// Several words: the last names the directory, each earlier one begins a
// component above it, in order; typing refines the last.
struct JumpWordsTest : JumpModeTest {
  JumpWordsTest()
      : JumpModeTest({"src", " project", "  server", "   api", "   apix", "api", " project", "proj", " api"}) {
    session.jumpWords = {"proj"};
  }
};

TEST_F(JumpWordsTest, EarlierWordsMustBeginComponentsAboveTheName) {
  HeadlessQueueText("x");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_EQ(Jump("API"), "C:\\src\\project\\server\\apix");
  ASSERT_EQ(windowShots.size(), 2u);
  EXPECT_EQ(matchCounts[0], 3);
  EXPECT_EQ(ShotEntry(0, 1), "C:\\src\\project\\server\\api");
  EXPECT_EQ(ShotEntry(0, 2), "C:\\src\\project\\server\\apix");
  EXPECT_EQ(ShotEntry(0, 3), "C:\\proj\\api");
  EXPECT_EQ(matchCounts[1], 1);
  session.jumpWords = {"server", "src"};  // out of order
  EXPECT_EQ(Jump("API"), "none");
  EXPECT_TRUE(session.runFailed);
}

// O:R: exact names first, the case typed before folded case, fewer levels
// before more; the bar starts on the first.  In tree order it starts on the
// first match below the cursor.
struct RankedChoiceTest : JumpModeTest {
  RankedChoiceTest() : JumpModeTest({"abcd", "x", " abcx", "ABC", "y", " z", "  abc"}) {}
};

TEST_F(RankedChoiceTest, TheBestMatchComesFirstWithTheBarOnIt) {
  settings.choiceOrder = ChoiceOrder::kRanked;
  session.jumpCased = "abc";
  HeadlessQueueKey(kKeyEnter);
  EXPECT_EQ(Jump("ABC"), "C:\\y\\z\\abc");
  ASSERT_EQ(windowShots.size(), 1u);
  const char* order[] = {"C:\\y\\z\\abc", "C:\\ABC", "C:\\abcd", "C:\\x\\abcx"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ShotEntry(0, i + 1), order[i]);
  settings.choiceOrder = ChoiceOrder::kTree;
  HeadlessQueueKey(kKeyEnter);
  EXPECT_EQ(Jump("ABC"), "C:\\x\\abcx");
  EXPECT_EQ(ShotEntry(1, 1), "C:\\abcd");
}

// Paths longer than the 80-column window: it grows with the terminal, up
// to the longest path it lists, and what still does not fit keeps its end,
// where the name is, with "~" at the left.
struct LongPathsTest : JumpModeTest {
  static std::vector<std::string> Tree() {
    return {"src-" + std::string(50, 'x'), " src-" + std::string(50, 'y'), "src"};
  }
  LongPathsTest() : JumpModeTest(Tree()) {}
};

TEST_F(LongPathsTest, TheChoiceWindowGrowsWithTheTerminal) {
  const std::string deep = "C:\\src-" + std::string(50, 'x') + "\\src-" + std::string(50, 'y');
  ASSERT_EQ(deep.size(), 112u);
  struct Case {
    int cols;
    size_t left, width;  // of the window, frame included
  } cases[] = {{80, 1, 80}, {120, 3, 116}, {200, 43, 116}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cols);
    UseHeadlessScreen(25, c.cols);
    windowShots.clear();
    HeadlessQueueKey(kKeyEsc);
    Jump("SRC");
    ASSERT_EQ(windowShots.size(), 1u);
    const std::u32string top = DecodeUtf8(ShotRow(0, 0, 1000));
    EXPECT_EQ(top[c.left - 1], U'╒');
    EXPECT_EQ(top[c.left + c.width - 2], U'╕');
    const std::u32string row = DecodeUtf8(ShotRow(0, 2, 1000));
    const std::u32string inside = row.substr(c.left, c.width - 2);
    if (c.width == 80) {
      EXPECT_EQ(EncodeUtf8(inside), " ~" + TextRight(deep, 75) + " ");
    } else {
      EXPECT_EQ(EncodeUtf8(inside), " " + deep + " ");
    }
  }
}

TEST(MatchItemTextTest, APathTooLongForItsLineKeepsItsEnd) {
  TreeScreen screen({"some_long_start", " and_yet_another", "  target"});
  view.onTreeScreen = false;
  CollectMatches("TARGET", false, tree.treeRoot->firstChild, nullptr);
  ASSERT_EQ(view.matchCount, 1);
  const Kept cells(view.choiceItemCells, 26);
  EXPECT_EQ(MatchItemText(1), " ~\\and_yet_another\\target ");
  view.choiceItemCells = 43;
  EXPECT_EQ(MatchItemText(1), " C:\\some_long_start\\and_yet_another\\target ");
}

TEST(MatchItemTextTest, PathsBetweenBlanks) {
  TreeScreen screen(kJumpTree);
  view.onTreeScreen = false;  // every match, as the choice window lists them
  CollectMatches("*S", false, tree.treeRoot->firstChild, nullptr);
  ASSERT_EQ(view.matchCount, 5);
  EXPECT_EQ(MatchItemText(1), " C:\\src ");
  EXPECT_EQ(MatchItemText(5), " C:\\DOCS ");
}

}  // namespace

namespace {

// The choice window cuts a path at its left in columns; a wide character
// the cut would halve goes whole, and the item is a column short.
TEST(MatchItemTextTest, AWideCharacterAtTheCutGoesWhole) {
  const wide_testing::Utf8Widths utf8;
  TreeScreen screen({"日本語日本語", " target"});
  view.onTreeScreen = false;
  CollectMatches("TARGET", false, tree.treeRoot->firstChild, nullptr);
  ASSERT_EQ(view.matchCount, 1);
  const struct {
    int cells;
    std::string item;
  } cases[] = {
      {24, " C:\\日本語日本語\\target "},
      {20, " ~本語日本語\\target "},
      {19, " ~語日本語\\target "},
  };
  for (const auto& c : cases) {
    const Kept cells(view.choiceItemCells, c.cells);
    EXPECT_EQ(MatchItemText(1), c.item) << c.cells;
  }
}

}  // namespace
