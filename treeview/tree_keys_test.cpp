#include "treeview/tree_keys.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen/dialogs.h"
#include "screen/screen.h"
#include "treeview/help.h"
#include "treeview/tree_commands.h"
#include "treeview/view_testing.h"

namespace {

using view_testing::CursorAt;
using view_testing::Node;
using view_testing::Row;
using view_testing::TreeScreen;

// Cousins (A2 and B1, A1X and B1X), a deeper previous subtree (B's, above
// C01) and more than a page of lines below C.
std::vector<std::string> NavigationTree() {
  std::vector<std::string> rows = {"A", " A1", "  A1X", " A2", "B", " B1", "  B1X",
                                   "  B1Y", " B2", "C"};
  for (int i = 1; i <= 25; ++i) rows.push_back(std::string(" C") + (i < 10 ? "0" : "") +
                                               std::to_string(i));
  rows.push_back("E");
  return rows;
}

const KeyWord kDown = ExtendedKey(kScanDown), kUp = ExtendedKey(kScanUp),
              kLeft = ExtendedKey(kScanLeft), kRight = ExtendedKey(kScanRight),
              kPgUp = ExtendedKey(kScanPgUp), kPgDn = ExtendedKey(kScanPgDn),
              kHome = ExtendedKey(kScanHome), kEnd = ExtendedKey(kScanEnd),
              kCtrlHome = ExtendedKey(kScanCtrlHome);

struct MoveCase {
  const char* from;  // "" for the root
  KeyWord key;
  const char* to;
  const char* why;
};

TEST(TreeKeysTest, CursorMoves) {
  const MoveCase cases[] = {
      {"", kDown, "A", "Down at the root goes to its first child"},
      {"", kUp, "", "Up at the root does nothing"},
      {"", kLeft, "", "Left at the root does nothing"},
      {"A", kDown, "B", "next sibling"},
      {"A\\A2", kDown, "B\\B1", "the cousin further down"},
      {"A\\A1\\A1X", kDown, "B\\B1\\B1X", "the cousin at level 3"},
      {"B\\B1\\B1Y", kDown, "B\\B2", "no cousin: further down in a column to the left"},
      {"E", kDown, "E", "nothing below"},
      {"A", kUp, "", "the root above"},
      {"A\\A2", kUp, "A\\A1", "the previous sibling, over its subtree"},
      {"C\\C01", kUp, "B\\B2", "into the deeper previous subtree"},
      {"B\\B1\\B1X", kUp, "A\\A1\\A1X", "the previous node of the level"},
      {"A\\A1", kUp, "A", "a first child on line 1: its parent"},
      {"A\\A1\\A1X", kUp, "A", "line 1: the search goes on to the first level"},
      {"C\\C02", kUp, "C\\C01", "a childless previous sibling"},
      {"B", kLeft, "A", "Left on a child of the root acts as Up"},
      {"A\\A1\\A1X", kLeft, "A\\A1", "the parent"},
      {"A", kRight, "A\\A1", "the first child"},
      {"A\\A2", kRight, "B", "the node that starts the next line"},
      {"E", kRight, "E", "the last node"},
      {"C\\C05", kHome, "", "Home"},
      {"A", kEnd, "E", "End"},
      {"E", kCtrlHome, "B\\B1", "the start directory"},
      {"C\\C01", kPgDn, "C\\C18", "a page down in the same column"},
      {"A\\A1\\A1X", kPgDn, "C\\C13", "as deep as the target line reaches"},
      {"C\\C10", kPgDn, "E", "fewer lines than a page below: the last line"},
      {"C\\C25", kPgUp, "C\\C08", "a page up in the same column"},
      {"B", kPgUp, "A", "line 1 climbed up to the cursor's column"},
      {"B\\B1\\B1Y", kPgUp, "A\\A1\\A1X", "line 1 at the cursor's level"},
  };
  TreeScreen screen(NavigationTree());
  session.startDir = "C:\\B\\B1";
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ": " + c.why);
    screen.StartAt(c.from);
    screen.Run({c.key});
    EXPECT_EQ(CursorAt(), std::string("C:\\") + c.to);
    int row = 0, col = 0;
    EXPECT_TRUE(NodeNamePosition(tree.cursorNode, row, col));
    EXPECT_EQ(CellAt(row, col).attr, colors[kColorCursorBar]);
  }
}

// A click puts the cursor on the directory whose slot holds the cell: its
// connector, its name, and its line on to its first child.  Line 1 is
// screen row 3: "C:\─┬─A─────────────A1────────────A1X"; a level takes 15
// columns from column 5.  Clicks beside every directory leave the cursor
// on B1Y.
TEST(TreeMouseTest, AClickPutsTheCursorOnTheDirectoryUnderIt) {
  struct Case {
    int row, col;
    const char* to;  // nullptr: the cursor stays
    const char* why;
  };
  const Case cases[] = {
      {3, 1, "", "the root's name"},
      {3, 4, "", "the root's line to its first child"},
      {3, 5, "A", "A's connector"},
      {3, 7, "A", "A's name"},
      {3, 19, "A", "A's line on to A1"},
      {3, 20, "A\\A1", "A1's connector"},
      {3, 36, "A\\A1\\A1X", "a third level"},
      {4, 24, "A\\A2", "the second line"},
      {7, 22, "B\\B2", "a line of its own"},
      {3, 50, nullptr, "beyond the deepest directory of the line"},
      {4, 5, nullptr, "the line down to A's next sibling"},
      {2, 7, nullptr, "the frame above"},
      {20, 7, nullptr, "the frame below"},
      {22, 7, nullptr, "the path row"},
  };
  TreeScreen screen(NavigationTree());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    screen.StartAt("B\\B1\\B1Y");
    HeadlessQueueMouse(MouseAction::kClick, c.row, c.col);
    EXPECT_EQ(screen.Run({}), U'\x1B');
    EXPECT_EQ(CursorAt(), c.to ? std::string("C:\\") + c.to : "C:\\B\\B1\\B1Y");
    int row = 0, col = 0;
    EXPECT_TRUE(NodeNamePosition(tree.cursorNode, row, col));
    EXPECT_EQ(CellAt(row, col).attr, colors[kColorCursorBar]);
  }
}

// The view scrolled down and right (a narrow view of a deep tree): the
// click is on what the screen shows there.
TEST(TreeMouseTest, AClickInAScrolledViewFindsTheShownDirectory) {
  TreeScreen screen(NavigationTree());
  screen.StartAt("E");
  int row = 0, col = 0;
  ASSERT_TRUE(NodeNamePosition(Node("C\\C20"), row, col));
  HeadlessQueueMouse(MouseAction::kClick, row, col + 3);
  screen.Run({});
  EXPECT_EQ(CursorAt(), "C:\\C\\C20");

  TreeScreen deep({"D1", " D2", "  D3", "   D4", "    D5", "     D6", "      D7"});
  deep.StartAt("D1\\D2\\D3\\D4\\D5\\D6\\D7");
  ASSERT_GT(view.firstCol, 1);
  ASSERT_TRUE(NodeNamePosition(Node("D1\\D2\\D3\\D4\\D5"), row, col));
  HeadlessQueueMouse(MouseAction::kClick, row, col);
  deep.Run({});
  EXPECT_EQ(CursorAt(), "C:\\D1\\D2\\D3\\D4\\D5");
}

// A double click is Enter on the directory; the wheel moves the cursor as
// Up and Down do, kWheelRows a notch.
TEST(TreeMouseTest, ADoubleClickIsEnterThereAndTheWheelMovesAsTheCursorKeys) {
  TreeScreen screen(NavigationTree());
  HeadlessQueueMouse(MouseAction::kDoubleClick, 4, 24);
  EXPECT_EQ(TreeKeyLoop(), U'\r');
  EXPECT_EQ(session.workPath, "C:\\A\\A2");

  screen.StartAt("");
  HeadlessQueueWheel(true);
  screen.Run({});
  EXPECT_EQ(CursorAt(), "C:\\C");
  HeadlessQueueWheel(false);
  screen.Run({});
  EXPECT_EQ(CursorAt(), "C:\\");
}

TEST(TreeKeysTest, PageKeysOnTheRootAlone) {
  TreeScreen screen({});
  screen.Run({kPgDn, kPgUp, kDown, kRight, kEnd});
  EXPECT_EQ(tree.cursorNode, tree.treeRoot);
}

std::vector<KeyWord> seenKeys;
TreeRedraw RecordKey(KeyWord key) {
  seenKeys.push_back(key);
  return kRedrawNothing;
}
std::vector<KeyWord> movedKeys;
void RecordMove(KeyWord key) { movedKeys.push_back(key); }

TEST(TreeKeysTest, EveryKeyReachesTheHandlerAndMovesAreReported) {
  TreeScreen screen(NavigationTree());
  seenKeys.clear();
  movedKeys.clear();
  view.treeKeyHandler = RecordKey;
  view.cursorMovedHandler = RecordMove;
  EXPECT_EQ(screen.Run({kUp, kDown, ExtendedKey(kScanF4)}), U'\x1B');
  EXPECT_EQ(seenKeys, (std::vector<KeyWord>{kUp, kDown, ExtendedKey(kScanF4), kKeyEsc}));
  EXPECT_EQ(movedKeys, std::vector<KeyWord>{kDown});
  HeadlessQueueKey(kKeyEnter);
  EXPECT_EQ(TreeKeyLoop(), U'\r');
  EXPECT_EQ(session.workPath, "C:\\A");
}

TEST(TreeKeysTest, AltXEndsTheLoopAndEveryEnclosingMode) {
  TreeScreen screen(NavigationTree());
  seenKeys.clear();
  view.treeKeyHandler = RecordKey;
  HeadlessQueueKey(AltKey('X'));
  EXPECT_EQ(TreeKeyLoop(), U'\x1B');
  EXPECT_TRUE(seenKeys.empty());  // the handler never sees it
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyWord(), AltKey('X'));
}

int commandRuns = 0;
TreeRedraw CountCommand() {
  ++commandRuns;
  return kRedrawNothing;
}

TEST(TreeKeysTest, CommandsComeFromTheTablesOfTheMode) {
  TreeScreen screen(NavigationTree());
  commandRuns = 0;
  static constexpr TreeCommand kCounted[] = {
      {ExtendedKey(kScanF3), kBrowse, CountCommand},
      {CtrlKey('D'), kBrowse, CountCommand},
      {ExtendedKey(kScanF8), kBrowse, CountCommand},
      {CtrlKey('K'), kTarget, CountCommand},
  };
  InstallTreeCommands(kCounted);
  // F4 has no command yet; Ctrl-D is looked up by its character, so Alt-D
  // or a key with Ctrl-D's scan code and another character is something else.
  screen.Run({ExtendedKey(kScanF3), ExtendedKey(kScanF4), CtrlKey('D'), CtrlKey('K'),
              MakeKey(KeyScan(CtrlKey('D')), U'd'), AltKey('D'), kKeyTab});
  EXPECT_EQ(commandRuns, 3);  // F3, Ctrl-D, and Tab as F8

  commandRuns = 0;
  view.treeKeyHandler = TargetKeys;
  screen.Run({ExtendedKey(kScanF3), CtrlKey('K'), kKeyTab});
  EXPECT_EQ(commandRuns, 1);
  view.treeKeyHandler = TrackKeys;
  screen.Run({CtrlKey('K'), ExtendedKey(kScanF2)});
  EXPECT_EQ(commandRuns, 1);
}

// A command changes the tree and the header without drawing, and says what
// changed; the loop draws that and no more.
TreeRedraw said = kRedrawNothing;
TreeRedraw RenameUndrawn() {
  EXPECT_TRUE(SetNodeName(Node("B"), "BX"));  // the cursor's line
  EXPECT_TRUE(SetNodeName(Node("C"), "CX"));  // a line below it
  WriteAt("scribbled", 1, 1, colors[kColorText]);
  return said;
}

TEST(TreeKeysTest, TheLoopRedrawsWhatTheCommandSaysChanged) {
  struct Case {
    TreeRedraw changed;
    bool cursorLine, lineBelow, header;
  };
  const Case cases[] = {
      {kRedrawNothing, false, false, false},
      {kRedrawCursorLine, true, false, false},
      {kRedrawOutline, true, true, false},
      {kRedrawFrame, true, true, true},
  };
  static constexpr TreeCommand kUndrawn[] = {{ExtendedKey(kScanF3), kBrowse, RenameUndrawn}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.changed));
    TreeScreen screen({"A", "B", "C"});
    InstallTreeCommands(kUndrawn);
    screen.StartAt("B");
    said = c.changed;
    screen.Run({ExtendedKey(kScanF3)});
    EXPECT_EQ(Row(4).find("BX") != std::string::npos, c.cursorLine) << Row(4);
    EXPECT_EQ(Row(5).find("CX") != std::string::npos, c.lineBelow) << Row(5);
    EXPECT_EQ(Row(1).find("scribbled") == std::string::npos, c.header) << Row(1);
    int row = 0, col = 0;
    EXPECT_TRUE(NodeNamePosition(tree.cursorNode, row, col));
    EXPECT_EQ(CellAt(row, col).attr, colors[kColorCursorBar]);
  }
}

TEST(TreeKeysTest, F1ShowsTheHelpOfTheMode) {
  TreeScreen screen(NavigationTree());
  const std::string before = ScreenText();
  // The key that closes the help does nothing else (Down does not move).
  HeadlessQueueKey(ExtendedKey(kScanF1));
  HeadlessQueueKey(kDown);
  HeadlessQueueKeyAt(kKeyEsc, NowMs() + 1000);
  TreeKeyLoop();
  EXPECT_EQ(tree.cursorNode, tree.treeRoot);
  EXPECT_EQ(ScreenText(), before);
}

TEST(TreeKeysTest, ResizeLaysTheScreenOutAgain) {
  TreeScreen screen(NavigationTree());
  screen.StartAt("C\\C20");
  HeadlessResize(30, 100);
  screen.Run({});
  EXPECT_EQ(screenRows, 30);
  EXPECT_EQ(view.pageRows, 22);
  EXPECT_EQ(view.viewWidth, 100);
  EXPECT_EQ(Row(26), CharString(100, U'─'));
  EXPECT_EQ(ReadScreen(10, 30, 12), "F1 Help F2");
  int row = 0, col = 0;
  EXPECT_TRUE(NodeNamePosition(tree.cursorNode, row, col));
  EXPECT_EQ(CellAt(row, col).attr, colors[kColorCursorBar]);
}

// The terminal grows while a box of a command is up: once the box is gone
// the screen is laid out for the new size.
TEST(TreeKeysTest, AResizeDuringABoxLaysTheScreenOutAfterIt) {
  struct Case {
    const char* name;
    void (*command)();
  };
  // Each box is ended by the key queued after the resize; Esc then ends
  // the loop (queued later, so no flush takes it).
  const Case cases[] = {
      {"message", [] { ShowMessage("Hello"); }},
      {"question", [] { AskYesNo("Go on"); }},
      {"help", [] { ShowHelp(helpBrowse); }},
  };
  static void (*box)() = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeScreen screen(NavigationTree());
    box = c.command;
    static constexpr TreeCommand kBoxCommand[] = {{ExtendedKey(kScanF3), kBrowse, [] {
                                                      HeadlessResize(30, 100);
                                                      HeadlessQueueKey('n');
                                                      box();
                                                      HeadlessQueueKey(kKeyEsc);
                                                      return kRedrawNothing;
                                                    }}};
    InstallTreeCommands(kBoxCommand);
    HeadlessQueueKey(ExtendedKey(kScanF3));
    TreeKeyLoop();
    EXPECT_EQ(view.pageRows, 22);
    EXPECT_EQ(Row(26), CharString(100, U'─'));
    EXPECT_EQ(ReadScreen(10, 30, 12), "F1 Help F2");
  }
}

TEST(TreeKeysTest, RescanKeepsTheCursorOnItsDirectoryOrAnAncestor) {
  TreeScreen screen({"DOS", "UTIL", " A", " B", "WIN"});
  screen.MakeDirs({"DOS", "UTIL/A", "UTIL/B", "NEW"});
  screen.StartAt("UTIL\\B");
  screen.Run({ExtendedKey(kScanF2)});
  EXPECT_EQ(CursorAt(), "C:\\UTIL\\B");
  EXPECT_NE(Node("NEW"), nullptr);
  EXPECT_EQ(Node("WIN"), nullptr);

  std::filesystem::remove(screen.HostPath("UTIL/B"));
  std::filesystem::remove(screen.HostPath("UTIL/A"));
  screen.Run({ExtendedKey(kScanF2)});
  EXPECT_EQ(CursorAt(), "C:\\UTIL");
  EXPECT_EQ(tree.nodeCount, 4);
}

// The browse lists the directory the cursor comes to rest on when it
// changed on disk; keys typed ahead pass over directories without a look.
TEST(TreeKeysTest, TheDirectoryTheCursorRestsOnIsBroughtUpToDate) {
  TreeScreen screen({});
  screen.MakeDirs({"A", "B", "C"});
  ASSERT_TRUE(BuildTree(false));
  PlaceCursorAt("C:\\");
  screen.MakeDirs({"A/NEW", "B/NEW"});
  for (const char* dir : {"A", "B"}) {  // long listed, whatever the clock's tick
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, screen.HostPath(dir).c_str(), old, 0), 0);
    FindNode(std::string("C:\\") + dir)->listedTime = int64_t{1000000000} * 1000000000;
  }
  screen.MakeDirs({"A/NEW2", "B/NEW2"});
  screen.Run({kDown, kDown});  // over A to B, Esc waiting all along
  EXPECT_EQ(Node("A")->firstChild, nullptr);
  EXPECT_EQ(Node("B")->firstChild, nullptr);
  HeadlessQueueKeyAt(kEnd, NowMs() + 500);  // B rests first
  HeadlessQueueKey(kKeyEsc);
  TreeKeyLoop();
  EXPECT_EQ(Node("A")->firstChild, nullptr) << "passed over";
  ASSERT_NE(Node("B\\NEW"), nullptr);
  ASSERT_NE(Node("B\\NEW2"), nullptr);
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_NE(ScreenText().find("NEW2"), std::string::npos) << "drawn";
  EXPECT_NE(Row(23).find("Directories :    6"), std::string::npos);
  EXPECT_FALSE(tree.treeSaved);
}

}  // namespace
