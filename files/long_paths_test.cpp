// Enter, the jump by name, F6, Ctrl-K and copies at the bottom of a chain
// of long names whose paths come near the host's limit (about 4,000
// bytes), and of one 300 levels deep: each acts on the whole path, never
// on a cut one, which would name an ancestor or a neighbour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "files/copy_move.h"
#include "files/files_testing.h"
#include "tests/support/test_support.h"
#include "treeview/jump.h"

namespace {

namespace fs = std::filesystem;
using files_testing::FileScreen;
using files_testing::HostExists;
using files_testing::ReadHost;

constexpr KeyWord kF6 = ExtendedKey(kScanF6), kCtrlK = CtrlKey('K');

struct ChainShape {
  const char* what;
  int levels;
  size_t nameBytes;
  size_t deepFileBytes;  // the DOS path of the file at the bottom is longer
};
const ChainShape kShapes[] = {
    {"PathsNear4000Bytes", 20, 190, 3900},
    {"ThreeHundredLevels", 297, 4, 1600},  // SUB, the deepest, on level 300
};

struct LongPathsTest : ::testing::TestWithParam<ChainShape> {
  FileScreen s{{"DST"}};
  std::string chain;  // the chain's host path relative to the root

  // The shape's levels, each holding a file and a neighbour whose name the
  // level's own starts with; below the last, BOTTOM with EMPTY, and FULL
  // with a file and SUB.
  void SetUp() override {
    const ChainShape& shape = GetParam();
    for (int level = 1; level <= shape.levels; ++level) {
      std::string name = "L" + std::to_string(level);
      name.resize(shape.nameBytes, static_cast<char>('a' + level % 26));
      s.MakeFile(Joined(chain, name + "-neighbour/keep"), "neighbour");
      chain = Joined(chain, name);
      s.MakeFile(chain + "/keep", "ancestor");
    }
    s.MakeDirs({chain + "/BOTTOM/EMPTY", chain + "/BOTTOM/FULL/SUB"});
    s.MakeFile(chain + "/BOTTOM/FULL/" + std::string(120, 'f'), "deep file");
    s.Rescan();
    const DirNode* sub = FindNode(Dos(chain + "/BOTTOM/FULL/SUB"));
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->level, shape.levels + 3);
    ASSERT_GT(Dos(chain + "/BOTTOM/FULL/" + std::string(120, 'f')).size(), shape.deepFileBytes);
  }
  void TearDown() override { DosChangeDir("C:\\"); }

  static std::string Joined(const std::string& a, const std::string& b) {
    return a.empty() ? b : a + "/" + b;
  }
  // The DOS path of a host path relative to the root.
  static std::string Dos(std::string relative) {
    for (char& c : relative) c = c == '/' ? '\\' : c;
    return "C:\\" + relative;
  }
  // Everything but the chosen entries (host paths relative to the root).
  FolderDigest Around(const std::vector<std::string>& chosen) const {
    std::vector<std::string> skipped{s.cache};
    for (const std::string& c : chosen) skipped.push_back(s.HostPath(c));
    return DigestFolder(s.base, skipped);
  }
  void CursorOn(const std::string& relative) {
    s.StartAt("DST");
    PlaceCursorAt(Dos(relative));
    CursorPath();
  }
  // Changes to the DOS path and tells whether the host then stands in
  // exactly the folder relative.
  void ExpectChangeReaches(const std::string& path, const std::string& relative) const {
    ASSERT_EQ(DosChangeDir(path), kDosOk);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(cwd, fs::canonical(s.HostPath(relative)).string());
  }
};

INSTANTIATE_TEST_SUITE_P(Chains, LongPathsTest, ::testing::ValuesIn(kShapes),
                         [](const auto& shape) { return std::string(shape.param.what); });

TEST_P(LongPathsTest, EnterAtTheBottomChangesToExactlyIt) {
  CursorOn(chain + "/BOTTOM/FULL/SUB");
  HeadlessQueueKey(kKeyEnter);
  ASSERT_EQ(TreeKeyLoop(), U'\r');
  ExpectChangeReaches(session.workPath, chain + "/BOTTOM/FULL/SUB");
}

// On the tree screen the cursor goes there; the jump mode changes to it.
TEST_P(LongPathsTest, AJumpByNameReachesExactlyTheBottom) {
  const std::string sub = chain + "/BOTTOM/FULL/SUB";
  for (const bool onTheTree : {true, false}) {
    SCOPED_TRACE(onTheTree ? "on the tree screen" : "the jump mode");
    CursorOn("DST");
    const Kept<bool> mode(view.onTreeScreen, onTheTree);
    session.jumpName = "sub";
    const DirNode* found = JumpToName(session.jumpName);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(PathOfNode(found), Dos(sub));
    if (onTheTree) {
      EXPECT_EQ(tree.cursorNode, found);
    }
    ExpectChangeReaches(PathOfNode(found), sub);
  }
}

TEST_P(LongPathsTest, F6RemovesExactlyTheDeepDirectory) {
  const std::string empty = chain + "/BOTTOM/EMPTY";
  const FolderDigest before = Around({empty});
  CursorOn(empty);
  s.Run({kF6});
  EXPECT_FALSE(HostExists(s.HostPath(empty))) << s.Seen();
  EXPECT_EQ(FindNode(Dos(empty)), nullptr);
  EXPECT_EQ(DigestChanges(before, Around({empty})), "");
  // A directory that is not empty stays, with the message.
  CursorOn(chain + "/BOTTOM/FULL");
  s.Run({kF6});
  EXPECT_TRUE(s.Saw("Unable to delete directory"));
  EXPECT_EQ(DigestChanges(before, Around({empty})), "");
  EXPECT_EQ(CheckLayout(), "");
}

TEST_P(LongPathsTest, CtrlKTakesExactlyTheDeepSubtree) {
  const std::string full = chain + "/BOTTOM/FULL";
  const FolderDigest before = Around({full});
  CursorOn(full);
  HeadlessQueueKey(kCtrlK);
  HeadlessQueueText("yn");
  s.Run({});
  EXPECT_FALSE(s.Saw("could not")) << s.Seen();
  EXPECT_FALSE(HostExists(s.HostPath(full)));
  EXPECT_EQ(FindNode(Dos(full)), nullptr);
  EXPECT_EQ(DigestChanges(before, Around({full})), "");
  EXPECT_EQ(PathOfNode(tree.cursorNode), Dos(chain + "/BOTTOM/EMPTY"));  // the previous sibling
  EXPECT_EQ(CheckLayout(), "");
}

TEST_P(LongPathsTest, CopiesReachTheBottomAndComeBackWhole) {
  const std::string name(120, 'f');
  const std::string full = chain + "/BOTTOM/FULL";
  // Up from the bottom to DST.
  FolderDigest before = Around({"DST"});
  s.ListDir(Dos(full).substr(3));
  FileScreen::Tag({name});
  HeadlessQueueKey(ExtendedKey(kScanHome));
  HeadlessQueueText("DST");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('C', 1, static_cast<int>(FileCount())));
  EXPECT_EQ(ReadHost(s.HostPath("DST/" + name)), "deep file") << s.Seen();
  EXPECT_EQ(DigestChanges(before, Around({"DST"})), "");
  // Down from DST to the neighbour of the bottom, then moved there.
  const std::string empty = chain + "/BOTTOM/EMPTY";
  before = Around({empty, "DST/" + name});
  s.ListDir("DST");
  FileScreen::Tag({name});
  HeadlessQueueKey(ExtendedKey(kScanHome));
  HeadlessQueueText("EMPTY");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('M', 1, static_cast<int>(FileCount())));
  EXPECT_EQ(ReadHost(s.HostPath(empty + "/" + name)), "deep file") << s.Seen();
  EXPECT_FALSE(HostExists(s.HostPath("DST/" + name)));
  EXPECT_EQ(DigestChanges(before, Around({empty, "DST/" + name})), "");
}

}  // namespace
