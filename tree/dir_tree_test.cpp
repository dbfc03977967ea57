/*
 * Checks the path string helpers on plain strings, then the directory tree on small trees built in
 * memory. The tree tests describe a tree as outline rows, where each leading space puts a name one
 * level deeper, and then walk the global tree by its links. CheckLayout returns an empty string
 * for a consistent tree, so tests assert that before they rely on the links. The last test breaks
 * those links and counts on purpose to show that CheckLayout notices.
 */
#include "tree/dir_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "tree/tree_testing.h"

using namespace tree_testing;

namespace {

struct PathCase {
  const char* what;
  std::string path;
  std::string expected;
};

TEST(PathOperations, CutLastComponent) {
  const PathCase cases[] = {
      {"two levels", "C:\\DOS\\UTIL", "C:\\DOS"},
      {"one level", "C:\\DOS", "C:\\"},
      {"the root stays", "C:\\", "C:\\"},
      {"drive-relative", "\\UTIL\\A", "\\UTIL"},
      {"drive-relative top", "\\UTIL", ""},
      {"no backslash", "UTIL", ""},
      {"long name kept whole", "C:\\" + std::string(255, 'x') + "\\y", "C:\\" + std::string(255, 'x')},
  };
  for (const auto& c : cases) {
    // The helper edits its argument in place, so each case works on a copy.
    std::string path = c.path;
    CutLastComponent(path);
    EXPECT_EQ(path, c.expected) << c.what;
  }
}

TEST(PathOperations, AppendName) {
  const PathCase cases[] = {
      {"to the root, no double backslash", "C:\\", "C:\\DOS"},
      {"to a directory", "C:\\UTIL", "C:\\UTIL\\DOS"},
      {"to an empty path", "", "\\DOS"},
  };
  for (const auto& c : cases) {
    std::string path = c.path;
    AppendName(path, "DOS");
    EXPECT_EQ(path, c.expected) << c.what;
  }
}

struct TreeModel : ::testing::Test {
  // GoogleTest makes a new fixture object for each test, so every test gets its own TreeDrive.
  TreeDrive drive;
};

TEST_F(TreeModel, PathOfNodeAndFindNode) {
  // Two directories named A in different places.
  BuildOutline({"DOS", "UTIL", " A", " B", "  A", "WIN"});
  ASSERT_EQ(CheckLayout(), "");
  // The root's first child is DOS, so its next sibling is UTIL.
  DirNode* util = tree.treeRoot->firstChild->nextSibling;
  DirNode* utilA = util->firstChild;
  DirNode* utilBA = utilA->nextSibling->firstChild;
  struct Case {
    const DirNode* node;
    std::string path;
  } cases[] = {
      {tree.treeRoot, "C:\\"},
      {tree.treeRoot->firstChild, "C:\\DOS"},
      {utilA, "C:\\UTIL\\A"},
      {utilBA, "C:\\UTIL\\B\\A"},
      {tree.lastNode, "C:\\WIN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathOfNode(c.node), c.path);
    // The round trip must return the same node, not just one with the same name: the two A
    // directories differ only by path.
    EXPECT_EQ(FindNode(c.path), c.node) << c.path;
  }
  // A exists only below UTIL and B, so a match on the name alone would wrongly succeed here.
  EXPECT_EQ(FindNode("C:\\A"), nullptr);
  EXPECT_EQ(FindNode("C:\\UTIL\\"), nullptr);  // only a root ends in a backslash
  EXPECT_EQ(FindNode("C:\\util"), nullptr);    // byte for byte
  EXPECT_EQ(FindNode("D:\\DOS"), nullptr);
}

TEST_F(TreeModel, NextInOutlineKeepsThePath) {
  BuildOutline({"DOS", "UTIL", " A", "  DEEP", " B", "WIN"});
  std::string path = "C:\\";
  std::string seen;
  // NextInOutline advances node and path together. From C:\UTIL\A\DEEP to C:\UTIL\B it has to drop
  // two components and add one.
  for (DirNode* node = tree.treeRoot; node; NextInOutline(node, path)) {
    EXPECT_EQ(path, PathOfNode(node));
    seen += path + " ";
  }
  EXPECT_EQ(seen, "C:\\ C:\\DOS C:\\UTIL C:\\UTIL\\A C:\\UTIL\\A\\DEEP C:\\UTIL\\B C:\\WIN ");
}

TEST_F(TreeModel, RootAlone) {
  // A single zero byte is an empty list of subdirectories for the root.
  BuildFromBytes({0});
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_EQ(tree.nodeCount, 1);
  EXPECT_EQ(tree.lineCount, 1);
  EXPECT_EQ(NodeName(tree.treeRoot), "C:\\");
  EXPECT_EQ(FindNode("C:\\"), tree.treeRoot);
  EXPECT_EQ(FindNode("C:\\DOS"), nullptr);
}

TEST_F(TreeModel, LongPathsAreNeverCut) {
  std::vector<std::string> rows;
  std::string expected = "C:";
  for (int depth = 0; depth < 40; ++depth) {
    std::string name(60, static_cast<char>('a' + depth % 26));
    rows.push_back(std::string(depth, ' ') + name);
    // Starting from "C:" without a backslash lets every level add exactly one; the full path is 2
    // + 40 * 61 = 2442 bytes.
    expected += "\\" + name;
  }
  BuildOutline(rows);
  ASSERT_EQ(CheckLayout(), "");
  EXPECT_EQ(PathOfNode(tree.lastNode), expected);
  EXPECT_EQ(FindNode(expected), tree.lastNode);
  EXPECT_EQ(tree.lastNode->level, 40);
  // Level 40 lies 39 levels past the first, at 15 columns each, plus 5: column 590.
  EXPECT_EQ(NodeColumn(tree.lastNode), 15 * 39 + 5);
}

TEST_F(TreeModel, SetNodeColorAndCursorPath) {
  BuildOutline({"DOS", "UTIL", " A"});
  SetNodeColor("C:\\UTIL\\A", 0x4F);
  SetNodeColor("C:\\NONE", 0x4F);  // nothing happens
  EXPECT_EQ(tree.lastNode->color, 0x4F);
  EXPECT_EQ(tree.treeRoot->firstChild->color, tree.templateColor);
  tree.cursorNode = tree.lastNode;
  // Puts the path of tree.cursorNode into session.workPath, so the cursor must be set first.
  CursorPath();
  EXPECT_EQ(session.workPath, "C:\\UTIL\\A");
  EXPECT_EQ(LastInSubtree(tree.treeRoot), tree.lastNode);
  EXPECT_EQ(LastInSubtree(tree.treeRoot->firstChild), tree.treeRoot->firstChild);
}

TEST_F(TreeModel, NodeMemory) {
  SetNodeLimit(2);
  DirNode* a = AllocateNode();
  DirNode* b = AllocateNode();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(AllocateNode(), nullptr) << "the limit counts live nodes";
  // Freeing one node makes room under the limit of 2, so the next allocation succeeds.
  FreeNode(a);
  DirNode* again = AllocateNode();
  EXPECT_EQ(again, a) << "a freed node is used again";
  EXPECT_EQ(again->parent, nullptr);
  EXPECT_EQ(again->color, tree.templateColor);

  std::string longName(255, 'n');
  ASSERT_TRUE(SetNodeName(b, longName));
  EXPECT_EQ(NodeName(b), longName);
  // Longer than a name can be: cut at 255 bytes, never inside a character.
  std::string tooLong = std::string(254, 'x') + "\xC3\xA9";
  // The name is 254 + 2 = 256 bytes. A plain cut at 255 would keep only the first byte of the
  // two-byte character, so the whole character goes and 254 bytes remain.
  ASSERT_TRUE(SetNodeName(b, tooLong));
  EXPECT_EQ(NodeName(b), std::string(254, 'x'));
  EXPECT_GE(TreeMemoryBytes(), 2 * sizeof(DirNode));
  FreeTree();
  EXPECT_EQ(TreeMemoryBytes(), 0u);
  EXPECT_EQ(tree.treeRoot, nullptr);
}

TEST(DirNodeRecord, IsSixtyFourBytes) { EXPECT_LE(sizeof(DirNode), 64u); }

TEST_F(TreeModel, CheckLayoutFindsBrokenInvariants) {
  struct Break {
    const char* what;
    // Lambdas without captures convert to plain function pointers; they can reach tree because it
    // is global.
    void (*apply)();
  } breaks[] = {
      {"line", [] { tree.lastNode->line += 1; }},
      {"count", [] { tree.nodeCount += 1; }},
      {"lineCount", [] { tree.lineCount += 1; }},
      {"chain", [] { tree.treeRoot->next = tree.treeRoot->firstChild->nextSibling; }},
      {"prev", [] { tree.lastNode->prev = tree.treeRoot; }},
      {"lastNode", [] { tree.lastNode = tree.treeRoot; }},
  };
  for (const auto& b : breaks) {
    // Rebuilt for each case, so that damage from the previous one cannot cause the failure
    // expected here.
    BuildOutline({"DOS", "UTIL", " A", " B", "WIN"});
    ASSERT_EQ(CheckLayout(), "");
    b.apply();
    EXPECT_NE(CheckLayout(), "") << b.what;
  }
}

}  // namespace
