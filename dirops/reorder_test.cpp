#include "dirops/reorder.h"

#include <gtest/gtest.h>

#include <string>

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
