// F6, Ctrl-K and copies at the bottom of a chain of long names whose paths
// come near the host's limit (about 4,000 bytes): each acts on the whole
// path, never on a cut one, which would name an ancestor or a neighbour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "files/copy_move.h"
#include "files/files_testing.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using files_testing::FileScreen;
using files_testing::HostExists;
using files_testing::ReadHost;

constexpr KeyWord kF6 = ExtendedKey(kScanF6), kCtrlK = CtrlKey('K');

struct LongPathsTest : ::testing::Test {
  FileScreen s{{"DST"}};
  std::string chain;  // the chain's host path relative to the root

  // Levels of 190-byte names, each holding a file and a neighbour whose
  // name the level's own starts with, down to about 3,800 bytes; below
  // the last, BOTTOM with EMPTY, and FULL with a file and SUB.
  void SetUp() override {
    for (char letter = 'a'; chain.size() < 3700; ++letter) {
      const std::string name(190, letter);
      s.MakeFile(Joined(chain, name + "-neighbour/keep"), "neighbour");
      chain = Joined(chain, name);
      s.MakeFile(chain + "/keep", "ancestor");
    }
    s.MakeDirs({chain + "/BOTTOM/EMPTY", chain + "/BOTTOM/FULL/SUB"});
    s.MakeFile(chain + "/BOTTOM/FULL/" + std::string(120, 'f'), "deep file");
    s.Rescan();
    ASSERT_NE(FindNode(Dos(chain + "/BOTTOM/FULL/SUB")), nullptr);
    ASSERT_GT(Dos(chain + "/BOTTOM/FULL/" + std::string(120, 'f')).size(), 3900u);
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
};

TEST_F(LongPathsTest, EnterAtTheBottomChangesToExactlyIt) {
  CursorOn(chain + "/BOTTOM/FULL/SUB");
  HeadlessQueueKey(kKeyEnter);
  ASSERT_EQ(TreeKeyLoop(), U'\r');
  ASSERT_EQ(DosChangeDir(session.workPath), kDosOk);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(cwd, fs::canonical(s.HostPath(chain + "/BOTTOM/FULL/SUB")).string());
}

TEST_F(LongPathsTest, F6RemovesExactlyTheDeepDirectory) {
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

TEST_F(LongPathsTest, CtrlKTakesExactlyTheDeepSubtree) {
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

TEST_F(LongPathsTest, CopiesReachTheBottomAndComeBackWhole) {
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
