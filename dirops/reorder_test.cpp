#include "dirops/reorder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dirops/dirops_testing.h"
#include "tree/tree_edits.h"

namespace {

using dirops_testing::DiskScreen;
using dirops_testing::Node;

constexpr KeyWord kF7 = ExtendedKey(kScanF7), kUp = ExtendedKey(kScanUp),
                  kDown = ExtendedKey(kScanDown);

// C:\ with P (X, Y with Y1 and Y2) and Q (Q1): P is followed by Q.
struct ReorderTest : ::testing::Test {
  ReorderTest() : screen({"P/X", "P/Y/Y1", "P/Y/Y2", "Q/Q1"}) {}
  void Reorder(const std::string& at, std::initializer_list<KeyWord> keys, KeyWord end) {
    screen.StartAt(at);
    HeadlessQueueKey(kF7);
    for (KeyWord k : keys) HeadlessQueueKey(k);
    HeadlessQueueKey(end);
    screen.Run({});
  }
  // The tree built again from what the structure file would hold.
  static std::string NamesThroughTheFile() {
    tree_testing::BuildFromBytes(SerializeTree());
    return tree_testing::Names();
  }
  DiskScreen screen;
};

TEST_F(ReorderTest, UpMovesASecondChildOntoItsParentsLine) {
  Reorder("P\\Y", {kUp}, kKeyEnter);
  EXPECT_EQ(tree_testing::Names(), "C:\\ P Y Y1 Y2 X Q Q1");
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_EQ(Node("P\\Y")->line, Node("P")->line);
  EXPECT_EQ(Node("P\\X")->line, Node("P\\Y\\Y2")->line + 1);
  EXPECT_EQ(tree.cursorNode, Node("P\\Y"));
  EXPECT_FALSE(tree.treeSaved);
}

TEST_F(ReorderTest, DownPastALastChildWithSubdirectoriesKeepsTheRestReachable) {
  Reorder("P\\X", {kDown}, kKeyEnter);
  EXPECT_EQ(tree_testing::Names(), "C:\\ P Y Y1 Y2 X Q Q1");
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_EQ(tree.lastNode, Node("Q\\Q1"));
  HeadlessQueueKey(ExtendedKey(kScanEnd));
  screen.Run({});
  EXPECT_EQ(tree.cursorNode, Node("Q\\Q1"));
  EXPECT_EQ(NamesThroughTheFile(), "C:\\ P Y Y1 Y2 X Q Q1");
}

TEST_F(ReorderTest, ImpossibleMovesOnlyBeep) {
  const int beeps = HeadlessBeeps();
  Reorder("P\\X", {kUp}, kKeyEnter);      // a first child
  Reorder("P\\Y", {kDown}, kKeyEnter);    // a last child
  Reorder("", {kUp, kDown}, kKeyEnter);   // the root
  EXPECT_EQ(HeadlessBeeps() - beeps, 4);
  EXPECT_EQ(tree_testing::Names(), "C:\\ P X Y Y1 Y2 Q Q1");
  EXPECT_TRUE(tree.treeSaved);
}

TEST_F(ReorderTest, TheBarGetsItsOwnColourBackAfterTheMode) {
  const uint8_t bar = colors[kColorCursorBar];
  Reorder("P\\Y", {kUp, kDown}, kKeyEnter);
  int row = 0, col = 0;
  ASSERT_TRUE(NodeNamePosition(Node("P\\Y"), row, col));
  EXPECT_EQ(colors[kColorCursorBar], bar);
  EXPECT_EQ(CellAt(row, col).attr, bar);
}

TEST_F(ReorderTest, EscLoadsTheTreeAsLastSaved) {
  SaveTree();
  Reorder("Q", {kUp}, kKeyEsc);
  EXPECT_EQ(tree_testing::Names(), "C:\\ P X Y Y1 Y2 Q Q1");
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\Q");  // the start directory
  EXPECT_TRUE(tree.treeSaved);
  EXPECT_EQ(CheckLayout(), "");
}

// Esc after several moves of Q, the tree read from the structure file
// (which holds Q before P) or scanned when there is none.
struct EscCase {
  const char* name;
  bool fromFile;
  const char* loaded;  // the tree as loaded
  std::vector<KeyWord> moves;
  friend void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }
};

struct ReorderEscTest : ReorderTest, ::testing::WithParamInterface<EscCase> {};

// Every move since the tree was loaded is gone, the earlier ones kept with
// Enter too; the cursor is on the start directory, not on the moved node.
TEST_P(ReorderEscTest, SeveralMovesThenEscBringBackTheTreeAsLoaded) {
  const EscCase& c = GetParam();
  if (c.fromFile) {
    Reorder("Q", {kUp}, kKeyEnter);
    SaveTree();
  }
  ASSERT_EQ(tree_testing::Names(), c.loaded);
  Reorder("P\\Y", {kUp}, kKeyEnter);  // kept with Enter, never saved
  screen.StartAt("P\\X");
  PlaceCursorAt("C:\\Q");
  CursorPath();
  const int beeps = HeadlessBeeps();
  HeadlessQueueKey(kF7);
  for (KeyWord k : c.moves) HeadlessQueueKey(k);
  HeadlessQueueKey(kKeyEsc);
  screen.Run({});
  EXPECT_EQ(HeadlessBeeps(), beeps);  // every move was made
  EXPECT_EQ(tree_testing::Names(), c.loaded);
  EXPECT_EQ(tree.cursorNode, Node("P\\X"));
  EXPECT_EQ(tree.cursorNode->color, colors[kColorStartDir]);
  EXPECT_EQ(tree.treeSaved, c.fromFile);    // a scanned tree is not in the file yet
  EXPECT_EQ(TreeFileExists(), c.fromFile);  // Esc writes no file
  EXPECT_EQ(CheckLayout(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Loads, ReorderEscTest,
    ::testing::Values(EscCase{"FromTheFile", true, "C:\\ Q Q1 P X Y Y1 Y2", {kDown, kUp, kDown}},
                      EscCase{"ByAScan", false, "C:\\ P X Y Y1 Y2 Q Q1", {kUp, kDown, kUp}}),
    [](const auto& loads) { return std::string(loads.param.name); });

TEST_F(ReorderTest, TheNewOrderLastsThroughTheFileAndTheSmartUpdate) {
  Reorder("Q", {kUp}, kKeyEnter);
  HeadlessQueueKey(kF7);
  HeadlessQueueKey(kDown);  // Q back below P, then up again
  HeadlessQueueKey(kUp);
  HeadlessQueueKey(kKeyEnter);
  screen.Run({});
  SaveTree();
  screen.MakeDirs({"P/Y/NEW"});
  session.startDir = "C:\\P\\Y\\NEW";  // the next start, in a directory the file lacks
  EXPECT_TRUE(LoadTree(nullptr));
  EXPECT_EQ(tree_testing::Names(), "C:\\ Q Q1 P X Y Y1 Y2 NEW");
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\P\\Y\\NEW");
  EXPECT_EQ(CheckLayout(), "");
}

}  // namespace
