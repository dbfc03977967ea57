// FindNode gives the first node in outline order whose path is the path,
// also where siblings share a name, and nothing for paths not in the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/tree_testing.h"

using namespace tree_testing;

namespace {

// The walk over the whole outline, comparing every node's path.
DirNode* FirstByOutline(const std::string& path) {
  for (DirNode* n = tree.treeRoot; n; n = n->next)
    if (PathOfNode(n) == path) return n;
  return nullptr;
}

struct FindNodeByPath : ::testing::Test {
  TreeDrive drive;
};

TEST_F(FindNodeByPath, GivesTheFirstNodeInOutlineOrder) {
  // Siblings named alike: only the second A has B\C, only the first has B\D.
  BuildOutline({"A", " B", "  D", "A", " B", "  C", " X", "AB", " C", "Z", " A", "  B"});
  ASSERT_EQ(CheckLayout(), "");
  const char* paths[] = {
      "C:\\",     "C:\\A",       "C:\\A\\B",   "C:\\A\\B\\C", "C:\\A\\B\\D", "C:\\A\\X",
      "C:\\AB",   "C:\\AB\\C",   "C:\\Z\\A\\B", "C:\\Z\\B",    "C:\\A\\",    "C:\\\\A",
      "C:\\A\\\\B", "C:\\a",     "C:\\A\\B\\C\\D", "D:\\A",   "C:",         "",
      "C:\\ A",   "C:\\A\\B\\", "C:\\Z",
  };
  for (const char* path : paths) {
    EXPECT_EQ(FindNode(path), FirstByOutline(path)) << '"' << path << '"';
  }
  EXPECT_EQ(FindNode("C:\\A\\B\\C"), tree.treeRoot->firstChild->nextSibling->firstChild->firstChild);
}

TEST_F(FindNodeByPath, EveryNodeOfAScannedTreeIsFoundByItsPath) {
  drive.MakeDirs({"DOS", "UTIL/A", "UTIL/B/DEEP/DEEPER", "WIN/UTIL/A", ".hidden/x", "sp ace/é"});
  EXPECT_TRUE(BuildTree(false));
  ASSERT_EQ(CheckLayout(), "");
  for (DirNode* n = tree.treeRoot; n; n = n->next) EXPECT_EQ(FindNode(PathOfNode(n)), n);
}

TEST_F(FindNodeByPath, WithoutATree) {
  FreeTree();
  EXPECT_EQ(FindNode("C:\\"), nullptr);
  EXPECT_EQ(FindNode("C:\\A"), nullptr);
}

}  // namespace
