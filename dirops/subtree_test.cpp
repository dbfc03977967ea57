#include "dirops/subtree.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "dirops/dirops_testing.h"
#include "dirops/disk_usage.h"
#include "screen/text.h"
#include "tests/support/test_support.h"

namespace {

using dirops_testing::CommandOutput;
using dirops_testing::DiskScreen;
using dirops_testing::HostExists;
using dirops_testing::Node;
using dirops_testing::ShellWord;
namespace fs = std::filesystem;

constexpr KeyWord kCtrlK = CtrlKey('K'), kCtrlS = CtrlKey('S');

// C:\ with DOS, UTIL (A with A1, B) and WIN; outside the drive a folder
// that links point to.
struct SubtreeTest : ::testing::Test {
  SubtreeTest() : screen({"DOS", "UTIL/A/A1", "UTIL/B", "WIN"}) {
    fs::create_directories(Outside());
    std::ofstream(Outside() + "/keep.txt") << "keep";
  }
  std::string Host(const std::string& relative) const { return screen.root + "/" + relative; }
  std::string Outside() const { return screen.base + "/outside"; }
  void File(const std::string& relative, size_t size) const {
    screen.MakeFile(relative, std::string(size, 'x'));
  }
  // The bytes of the blocks the entries take on the disk, as lstat gives them.
  uint64_t Blocks(const std::vector<std::string>& relatives) const {
    uint64_t bytes = 0;
    for (const std::string& relative : relatives) {
      struct stat st;
      EXPECT_EQ(lstat(Host(relative).c_str(), &st), 0) << relative;
      bytes += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    return bytes;
  }
  // Ctrl-K at the directory, answered first then second.
  void Kill(const std::string& at, const char* answers) {
    screen.StartAt(at);
    HeadlessQueueKey(kCtrlK);
    HeadlessQueueText(answers);
    screen.Run({});
  }
  // UTIL\BIG with kBigDirs directories of one file each, in the tree.
  void MakeBigSubtree() {
    for (int i = 0; i < kBigDirs; ++i) File("UTIL/BIG/D" + std::to_string(i) + "/f", 1);
    ASSERT_TRUE(BuildTree(false));
  }
  // The directories of UTIL\BIG left on disk; each one still has its node
  // and the gone ones have none.
  int BigDirsLeft() const {
    int left = 0;
    for (int i = 0; i < kBigDirs; ++i) {
      const std::string name = "UTIL/BIG/D" + std::to_string(i);
      const bool there = HostExists(Host(name));
      EXPECT_EQ(Node("UTIL\\BIG\\D" + std::to_string(i)) != nullptr, there) << name;
      left += there;
    }
    return left;
  }
  static constexpr int kBigDirs = 200;
  DiskScreen screen;
};

// ---- Ctrl-S --------------------------------------------------------------------

TEST_F(SubtreeTest, FilesCountTheirBlocksAcrossTheSubtree) {
  File("UTIL/small", 100);
  File("UTIL/A/exact", 4096);
  File("UTIL/A/A1/over", 4097);
  File("UTIL/A/A1/.hidden", 1);
  File("UTIL/empty", 0);
  File("DOS/elsewhere", 9999);
  screen.MakeDirs({"UTIL/NOTINTREE"});
  File("UTIL/NOTINTREE/unseen", 5000);
  const uint64_t blocks =
      Blocks({"UTIL/small", "UTIL/A/exact", "UTIL/A/A1/over", "UTIL/A/A1/.hidden", "UTIL/empty"});
  EXPECT_GE(blocks, 100u + 4096 + 4097 + 1);
  EXPECT_EQ(SubtreeBytes(Node("UTIL")), blocks);
  EXPECT_EQ(SubtreeBytes(Node("WIN")), 0u);
}

TEST_F(SubtreeTest, ALinkCountsItsOwnBlocksAndIsNotFollowed) {
  File("big", 100000);
  fs::create_symlink(Host("big"), Host("WIN/tobig"));
  fs::create_directory_symlink(Outside(), Host("WIN/toout"));
  EXPECT_EQ(SubtreeBytes(Node("WIN")), Blocks({"WIN/tobig", "WIN/toout"}));
}

// As du -x counts the files: what find -xdev lists below UTIL that is no
// directory, each file once, in the blocks the file system gives it; a
// bind mount (which find enters, its device being the same) pruned.
TEST_F(SubtreeTest, CountsAsDuOnlyTheVolumesOwnBlocksEachFileOnce) {
  std::ofstream(Host("UTIL/sparse")).close();
  fs::resize_file(Host("UTIL/sparse"), 64 << 20);  // a hole with one written block
  std::fstream(Host("UTIL/sparse"), std::ios::in | std::ios::out).seekp(32 << 20) << "data";
  File("UTIL/A/linked", 100000);
  fs::create_hard_link(Host("UTIL/A/linked"), Host("UTIL/B/linked"));
  fs::create_hard_link(Host("UTIL/A/linked"), Host("WIN/linked"));  // a name outside too
  fs::create_symlink(std::string(200, 'x'), Host("UTIL/A/A1/long-link"));  // takes a block
  screen.MakeDirs({"UTIL/TMP", "UTIL/B/BIND"});
  fs::create_directories(screen.base + "/bound");
  std::ofstream(screen.base + "/bound/bound.bin") << std::string(300000, 'b');
  TmpfsMount tmpfs(Host("UTIL/TMP"), "4m");
  BindMount bind(screen.base + "/bound", Host("UTIL/B/BIND"));
  if (tmpfs.made) std::ofstream(Host("UTIL/TMP/on-tmpfs")) << std::string(500000, 't');
  DosSetDriveMap("C=" + screen.root);  // the root's mount as a new namespace numbers it
  ASSERT_TRUE(BuildTree(false));
  std::string listed;
  const std::string find = "find " + ShellWord(Host("UTIL")) + " -xdev -path " +
                           ShellWord(Host("UTIL/B/BIND")) +
                           " -prune -o ! -type d -printf '%D %i %b\\n'";
  ASSERT_TRUE(CommandOutput(find, listed)) << "find is needed";
  std::set<std::string> seen;
  uint64_t expected = 0;
  std::istringstream lines(listed);
  for (std::string device, inode, blocks; lines >> device >> inode >> blocks;)
    if (seen.insert(device + " " + inode).second) expected += std::stoull(blocks) * 512;
  EXPECT_GT(expected, 0u);
  EXPECT_EQ(SubtreeBytes(Node("UTIL")), expected);
  if (!tmpfs.made || !bind.made) GTEST_SKIP() << "the mounts inside did not run: no mounts here";
  EXPECT_EQ(SubtreeBytes(Node("UTIL\\TMP")), Blocks({"UTIL/TMP/on-tmpfs"}));  // its own volume
}

TEST_F(SubtreeTest, CtrlSShowsTheSumAndWaitsForAKey) {
  File("UTIL/B/f", 10);
  const uint64_t blocks = Blocks({"UTIL/B/f"});
  screen.StartAt("UTIL\\B");
  HeadlessQueueKey(kCtrlS);
  HeadlessQueueKeyAt('x', NowMs() + 300);
  screen.Run({});
  EXPECT_TRUE(DiskScreen::Saw(" Cumulated directory size: " + Trim(FormatBytes(blocks)) + " bytes"))
      << DiskScreen::Seen();
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL\\B");
}

TEST_F(SubtreeTest, AnEmptyDirectoryIsZeroAndTheRootIsTheDrivesUsedSpace) {
  screen.StartAt("WIN");
  HeadlessQueueKey(kCtrlS);
  screen.Run({});
  EXPECT_TRUE(DiskScreen::Saw(" Cumulated directory size: 0 bytes"));
  // Other programs write meanwhile: the root's figure lies near the drive's.
  const uint64_t before = ReadDiskUsage('C').used;
  screen.StartAt("");
  HeadlessQueueKey(kCtrlS);
  screen.Run({});
  const uint64_t after = ReadDiskUsage('C').used;
  bool near = false;
  for (const std::string& s : HeadlessRecordedScreens()) {
    const size_t at = s.find("Cumulated directory size: ");
    if (at == std::string::npos) continue;
    std::string digits;
    for (size_t i = at + 26; i < s.size() && s[i] != ' '; ++i)
      if (s[i] != ',') digits += s[i];
    const uint64_t shown = std::stoull(digits);
    const uint64_t slack = 256ull << 20;
    near = shown + slack >= std::min(before, after) && shown <= std::max(before, after) + slack;
  }
  EXPECT_TRUE(near) << DiskScreen::Seen();
}

// ---- Ctrl-K --------------------------------------------------------------------

TEST_F(SubtreeTest, OnlyYesThenNoDeletes) {
  for (const char* answers : {"n", "yy", "xqyy"}) {
    Kill("UTIL", answers);
    EXPECT_TRUE(HostExists(Host("UTIL/A/A1"))) << answers;
    EXPECT_EQ(tree.nodeCount, 7);
  }
  Kill("UTIL", "xyzn");  // other keys are ignored
  EXPECT_FALSE(HostExists(Host("UTIL")));
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS WIN");
}

TEST_F(SubtreeTest, EverythingGoesButNothingOutside) {
  File("UTIL/A/A1/ro", 10);
  fs::permissions(Host("UTIL/A/A1/ro"), fs::perms::owner_read);
  File("UTIL/.hidden", 10);
  screen.MakeDirs({"UTIL/.config/deep"});
  fs::create_directory_symlink(Outside(), Host("UTIL/B/toout"));
  fs::create_directory_symlink(Host("UTIL"), Host("UTIL/A/loop"));
  fs::create_symlink(Outside() + "/keep.txt", Host("UTIL/keeplink"));
  File("x1", 1);  // names a wildcard would reach
  File("x2", 1);
  screen.MakeDirs({"UTIL/x*", "UTIL/?"});
  File("UTIL/x*/*.*", 1);
  Kill("UTIL", "yn");
  EXPECT_FALSE(DiskScreen::Saw("could not")) << DiskScreen::Seen();
  EXPECT_FALSE(HostExists(Host("UTIL")));
  EXPECT_TRUE(HostExists(Outside() + "/keep.txt"));
  EXPECT_TRUE(HostExists(Host("x1")) && HostExists(Host("x2")));
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS WIN");
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\DOS");  // the previous sibling
  EXPECT_FALSE(tree.treeSaved);
  EXPECT_EQ(CheckLayout(), "");
}

TEST_F(SubtreeTest, CtrlCAtEitherQuestionDeletesNothing) {
  for (KeyWord second : {kKeyCtrlC, kKeyEsc, kKeyEnter}) {
    screen.StartAt("UTIL");
    HeadlessQueueKey(kCtrlK);
    HeadlessQueueKey('y');
    HeadlessQueueKey(second);
    if (second != kKeyCtrlC) HeadlessQueueKey(kKeyCtrlC);  // ignored, then abandons
    screen.Run({});
    EXPECT_TRUE(HostExists(Host("UTIL/A/A1")));
  }
  screen.StartAt("UTIL");
  HeadlessQueueKey(kCtrlK);
  HeadlessQueueKey(kKeyCtrlC);
  screen.Run({});
  EXPECT_TRUE(HostExists(Host("UTIL/A/A1")));
  EXPECT_EQ(tree.nodeCount, 7);
}

TEST_F(SubtreeTest, AFirstChildLeavesTheCursorOnItsParent) {
  Kill("UTIL\\A", "yn");
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS UTIL B WIN");
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL");
  EXPECT_EQ(CheckLayout(), "");
}

TEST_F(SubtreeTest, TheStartDirectoryInsideBecomesTheCursorsDirectory) {
  screen.StartAt("UTIL\\A\\A1");
  HeadlessQueueKey(ExtendedKey(kScanLeft));
  HeadlessQueueKey(ExtendedKey(kScanLeft));  // on UTIL
  HeadlessQueueKey(kCtrlK);
  HeadlessQueueText("yn");
  screen.Run({});
  EXPECT_FALSE(HostExists(Host("UTIL")));
  EXPECT_EQ(session.startDir, "C:\\DOS");
  EXPECT_EQ(session.entryDir, "C:\\DOS");
  EXPECT_EQ(Node("DOS")->color, colors[kColorStartDir]);
  std::string current;
  DosGetCurrentDir(0, current);
  EXPECT_EQ(current, "C:\\DOS");
}

TEST_F(SubtreeTest, TheLastSubtreeLeavesEndOnTheNewLastNode) {
  Kill("WIN", "yn");
  EXPECT_EQ(tree.lastNode, Node("UTIL\\B"));
  HeadlessQueueKey(ExtendedKey(kScanEnd));
  screen.Run({});
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL\\B");
}

TEST_F(SubtreeTest, TheRootIsEmptiedAndStays) {
  File("rootfile", 5);
  File(".hidden", 5);
  Kill("", "yn");
  EXPECT_TRUE(fs::is_empty(screen.root));
  EXPECT_EQ(tree_testing::Names(), "C:\\");
  EXPECT_EQ(tree.nodeCount, 1);
  EXPECT_EQ(session.startDir, "C:\\");
  SaveTreeOnExit();  // a tree of the root alone is not saved
  EXPECT_FALSE(TreeFileExists());
}

TEST_F(SubtreeTest, TheHostsOwnRootIsRefused) {
  DosSetDriveMap("C=/;D=" + screen.root);
  EXPECT_TRUE(KillRefused(tree.treeRoot, 'C'));
  EXPECT_FALSE(KillRefused(tree.treeRoot, 'D'));
  EXPECT_FALSE(KillRefused(Node("UTIL"), 'C'));
  // Through the key: refused before either question (were it asked, "n"
  // would still decline it).
  Kill("", "nn");
  EXPECT_TRUE(DiskScreen::Saw("Unable to delete directory")) << DiskScreen::Seen();
  EXPECT_FALSE(DiskScreen::Saw("Kill tree at this point")) << DiskScreen::Seen();
}

TEST_F(SubtreeTest, WhatCannotGoStaysInTheTreeWithItsAncestors) {
  File("UTIL/A/A1/real\xE2\xA7\xB5", 3);  // a name the DOS side cannot reach (a real "⧵")
  File("UTIL/B/gone", 3);
  Kill("UTIL", "yn");
  EXPECT_TRUE(DiskScreen::Saw("Some entries could not be deleted (no DOS name)"))
      << DiskScreen::Seen();
  EXPECT_TRUE(HostExists(Host("UTIL/A/A1/real\xE2\xA7\xB5")));
  EXPECT_FALSE(HostExists(Host("UTIL/B")));
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS UTIL A A1 WIN");
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL");
  EXPECT_EQ(CheckLayout(), "");
}

// Hundreds of siblings go at once while every seventh stays (a name the
// DOS side cannot reach keeps it): the tree keeps exactly those, in their
// order, with their ancestors, and the lines below are renumbered.
TEST_F(SubtreeTest, ManySiblingsGoAndTheOnesThatStayKeepTheirOrder) {
  constexpr int kSiblings = 400;
  for (int i = 0; i < kSiblings; ++i) {
    const std::string dir = "UTIL/MANY/D" + std::to_string(i);
    File(dir + (i % 7 == 3 ? "/in/real\xE2\xA7\xB5" : "/in/f"), 1);
  }
  ASSERT_TRUE(BuildTree(false));
  std::vector<std::string> kept;
  for (const DirNode* c = Node("UTIL\\MANY")->firstChild; c; c = c->nextSibling)
    if (std::stoi(std::string(NodeName(c)).substr(1)) % 7 == 3) kept.emplace_back(NodeName(c));
  Kill("UTIL", "yn");
  EXPECT_TRUE(DiskScreen::Saw("Some entries could not be deleted (no DOS name)"))
      << DiskScreen::Seen();
  EXPECT_EQ(CheckLayout(), "");
  std::vector<std::string> left;
  for (const DirNode* c = Node("UTIL\\MANY")->firstChild; c; c = c->nextSibling) {
    left.emplace_back(NodeName(c));
    EXPECT_NE(c->firstChild, nullptr) << NodeName(c) << " keeps what stays inside";
  }
  EXPECT_EQ(left, kept);
  EXPECT_EQ(Node("UTIL\\A"), nullptr);
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL");
  EXPECT_EQ(tree.lastNode, Node("WIN"));
}

// Esc during the deletion asks; Y stops it between two entries, and the
// tree keeps exactly what is left on disk; N lets it go on to the end.
TEST_F(SubtreeTest, EscAsksWhetherToStopAndStoppingKeepsTheRest) {
  for (const char answer : {'y', 'n'}) {
    MakeBigSubtree();
    screen.StartAt("UTIL");
    HeadlessQueueKey(kCtrlK);
    HeadlessQueueText("yn");
    HeadlessQueueKey(kKeyEsc);  // typed while the deletion runs
    HeadlessQueueKey(answer);
    screen.Run({});
    EXPECT_TRUE(DiskScreen::Saw("Press <Esc> for interrupt")) << DiskScreen::Seen();
    EXPECT_TRUE(DiskScreen::Saw("Stop deleting the tree [Y/N] ?")) << DiskScreen::Seen();
    EXPECT_FALSE(DiskScreen::Saw("could not")) << DiskScreen::Seen();
    EXPECT_EQ(CheckLayout(), "");
    if (answer == 'n') {
      EXPECT_FALSE(HostExists(Host("UTIL")));
      EXPECT_EQ(tree_testing::Names(), "C:\\ DOS WIN");
      continue;
    }
    const int left = BigDirsLeft();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, kBigDirs);
    EXPECT_TRUE(HostExists(Host("UTIL/BIG")));
    EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL");  // what stays keeps the cursor
  }
}

// The entries left when a signal to end is noted mid-deletion (-1: none yet).
int bigDirsAtSignal = -1;
SubtreeTest* signalledTest = nullptr;

void SignalOnceSomeHaveGone() {
  if (bigDirsAtSignal >= 0) return;
  int left = 0;
  for (int i = 0; i < SubtreeTest::kBigDirs; ++i)
    left += HostExists(signalledTest->Host("UTIL/BIG/D" + std::to_string(i)));
  if (left == SubtreeTest::kBigDirs) return;  // not under way yet
  bigDirsAtSignal = left;
  std::raise(SIGTERM);
}

TEST_F(SubtreeTest, ASignalToEndStopsTheDeletionBetweenTwoEntries) {
  MakeBigSubtree();
  signalledTest = this;
  DosCatchEndSignals();
  HeadlessWatchKeyPolls(SignalOnceSomeHaveGone);
  Kill("UTIL", "yn");
  HeadlessWatchKeyPolls(nullptr);
  DosReleaseEndSignals();
  DosForgetEndSignal();
  ASSERT_GT(bigDirsAtSignal, 0);
  EXPECT_EQ(BigDirsLeft(), bigDirsAtSignal);  // nothing more went after it
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL");
  EXPECT_EQ(CheckLayout(), "");
}

TEST_F(SubtreeTest, ADirectoryGoneMeanwhileJustLeavesTheTree) {
  screen.StartAt("UTIL");
  fs::remove_all(Host("UTIL/A"));
  HeadlessQueueKey(ExtendedKey(kScanRight));  // on A
  HeadlessQueueKey(kCtrlK);
  HeadlessQueueText("yn");
  screen.Run({});
  EXPECT_FALSE(DiskScreen::Saw("could not"));
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS UTIL B WIN");
}

TEST_F(SubtreeTest, AnotherFileSystemInsideIsNeverEntered) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  if (mount("zavtest", Host("UTIL/A/A1").c_str(), "tmpfs", 0, nullptr) != 0)
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  File("UTIL/A/A1/inside", 3);
  EXPECT_TRUE(BuildTree(false));
  Kill("UTIL", "yn");
  const bool inside = HostExists(Host("UTIL/A/A1/inside"));
  umount(Host("UTIL/A/A1").c_str());
  EXPECT_TRUE(inside);
  EXPECT_TRUE(DiskScreen::Saw("Some entries could not be deleted (other volume)"));
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS UTIL A A1 WIN");
}

}  // namespace
