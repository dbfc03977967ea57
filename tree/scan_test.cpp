/*
 * Makes real directories below a test drive's root, builds the tree from them or from the saved
 * structure file, and compares the outline that comes out: names, lines, columns and node counts.
 * The directories are laid out first, since BuildTree searches the drive during the call. Tests of
 * the file source need the structure file written beforehand, because BuildTree(true) scans the
 * drive when that file cannot be read. Results are read from the global tree, which the next
 * BuildTree frees, so node pointers hold only until then.
 */
#include "tree/scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/error_reports.h"
#include "core/screen_modes.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tree/tree_edits.h"
#include "tree/tree_testing.h"

using namespace tree_testing;

namespace {

// GoogleTest constructs a new fixture for each test, so drive exists before the body runs and
// outlives the body's locals, such as a Chain built below drive.root.
struct Scan : ::testing::Test {
  TreeDrive drive;
};

TEST_F(Scan, OutlineExample) {
  drive.MakeDirs({"DOS", "UTIL/A", "UTIL/B", "WIN"});
  drive.MakeFile("UTIL/README.TXT", "not a directory");
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_EQ(Describe(), "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 B 3,20 WIN 4,5");
  // Finishing the leaf WIN takes the running count to 5; BuildTree then sets it back to the last
  // node's line, 4.
  EXPECT_EQ(tree.lineCount, 4);
  EXPECT_EQ(tree.nodeCount, 6);
  EXPECT_EQ(tree.builtNodeCount, 6);
  EXPECT_FALSE(tree.treeFromFile);
  EXPECT_FALSE(tree.treeSaved) << "a scanned tree does not match a file";
  EXPECT_EQ(tree.treeRoot->firstChild->attr & kAttrDirectory, kAttrDirectory);
  EXPECT_EQ(tree.treeRoot->color, colors[kColorText]);
  EXPECT_FALSE(TreeFileExists()) << "a scan without /B writes no file";
  EXPECT_NE(drive.console.find("Reading structure on disk C:"), std::string::npos);
}

TEST_F(Scan, DiskWithoutSubdirectories) {
  drive.MakeFile("FILE.TXT");
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_EQ(Names(), "C:\\");
  EXPECT_EQ(tree.nodeCount, 1);
  EXPECT_EQ(tree.lineCount, 1);
}

TEST_F(Scan, DotDirectoriesAppearDotAndDotDotNever) {
  drive.MakeDirs({".config/zav", "Src", ".git"});
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_NE(FindNode("C:\\.config\\zav"), nullptr);
  EXPECT_NE(FindNode("C:\\.git"), nullptr);
  EXPECT_NE(FindNode("C:\\Src"), nullptr);
  // The root, .config, zav, .git and Src. A name on the skip list, as .git is when ZAV_SKIP is
  // unset, still gets its node; only its contents are left out.
  EXPECT_EQ(tree.nodeCount, 5);
  for (const DirNode* n = tree.treeRoot->next; n; n = n->next) {
    EXPECT_NE(NodeName(n), ".");
    EXPECT_NE(NodeName(n), "..");
  }
}

TEST_F(Scan, SymlinkToDirectoryIsNotEntered) {
  drive.MakeDirs({"REAL/SUB"});
  ASSERT_EQ(::symlink(drive.HostPath("REAL").c_str(), drive.HostPath("LINK").c_str()), 0);
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(CheckLayout(), "");
  // LINK is expected to be absent altogether, not kept as a leaf.
  EXPECT_EQ(Names(), "C:\\ REAL SUB");
}

// A bind mount is another volume: listed, never scanned into, so the
// tree never reaches folders outside the drive through it.
TEST_F(Scan, ABindMountIsNotEntered) {
  drive.MakeDirs({"REAL/SUB", "MOUNT"});
  BindMount bind(drive.HostPath("REAL"), drive.HostPath("MOUNT"));
  if (!bind.made) GTEST_SKIP() << BindMount::kNotMade;
  DosSetDriveMap("C=" + drive.root);  // the root's mount as the new namespace numbers it
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(CheckLayout(), "");
  // MOUNT stays as a leaf because no listing is made for a directory on another volume. Entering
  // it would show SUB twice.
  EXPECT_EQ(Names(), "C:\\ MOUNT REAL SUB");
}

TEST_F(Scan, UnreadableDirectoryGetsNoChildren) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  drive.MakeDirs({"LOCKED/INSIDE", "OPEN/INSIDE"});
  ASSERT_EQ(::chmod(drive.HostPath("LOCKED").c_str(), 0), 0);
  EXPECT_TRUE(BuildTree(false));
  ::chmod(drive.HostPath("LOCKED").c_str(), 0700);
  EXPECT_EQ(CheckLayout(), "");
  // A failed search leaves the listing of LOCKED empty without marking it out of memory, so the
  // scan goes on and LOCKED becomes a leaf. The one INSIDE is the child of OPEN.
  EXPECT_EQ(Names(), "C:\\ LOCKED OPEN INSIDE");
}

TEST_F(Scan, LongAndUtf8Names) {
  std::string longName(255, 'L');
  // The literal is split after \x9C because a hex escape takes in every hex digit that follows,
  // and the "be" of the next word would be read as part of it.
  std::string utf8 = "\xC3\x9C" "bersicht \xE6\x97\xA5\xE6\x9C\xAC";
  drive.MakeDirs({longName + "/" + utf8});
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(CheckLayout(), "");
  DirNode* found = FindNode("C:\\" + longName + "\\" + utf8);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, tree.lastNode);
}

// Builds a chain of depth directories named name below the drive's root by
// walking down relatively, so that the chain may be deeper than any host
// path can reach; removes it the same way.
struct Chain {
  std::string top;
  int depth;
  std::string name;

  Chain(const std::string& root, int levels, const std::string& dirName)
      : top(root), depth(levels), name(dirName) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    // Only the current level's descriptor is kept open on the way down; a failed open ends the
    // chain early.
    for (int i = 0; i < depth && fd >= 0; ++i) {
      ::mkdirat(fd, name.c_str(), 0700);
      int below = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = below;
    }
    if (fd >= 0) ::close(fd);
  }
  ~Chain() {
    // Remove from the bottom up: open every level, then unlink in reverse.
    std::vector<int> fds{::open(top.c_str(), O_RDONLY | O_DIRECTORY)};
    while (fds.back() >= 0) fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    // The last entry is the failed open that ended the loop, not a directory.
    fds.pop_back();
    // A directory must be empty to be removed, hence the deepest first. The deepest level has no
    // child, so its own unlinkat fails without effect.
    for (size_t i = fds.size(); i-- > 0;) {
      ::unlinkat(fds[i], name.c_str(), AT_REMOVEDIR);
      ::close(fds[i]);
    }
  }
};

TEST_F(Scan, DeepChain) {
  Chain chain(drive.root, 300, "level");
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_EQ(tree.nodeCount, 301);
  EXPECT_EQ(tree.lineCount, 1) << "a chain of first children is one line";
  EXPECT_EQ(tree.lastNode->level, 300);
  // 15 columns for each level below the first, which starts at column 5: level 300 is at 4490.
  EXPECT_EQ(NodeColumn(tree.lastNode), 15 * 299 + 5);
}

// A jump or a file search keeps the tree it scanned; the next one reads it
// from the file, 300 levels and all, and finds the same outline and bottom.
TEST_F(Scan, ADeepChainComesBackFromTheFileAsItWasScanned) {
  Chain chain(drive.root, 300, "level");
  std::string above;  // the host path of levels 1 to 99, then to 199, to 299
  for (int level = 1; level < 300; ++level) {
    above += "level/";
    // True at levels 99, 199 and 299, so each of these gets a side directory next to the following
    // level of the chain.
    if (level % 100 == 99) drive.MakeDirs({above + "side"});
  }
  session.startDir = "C:";
  for (int level = 1; level <= 300; ++level) session.startDir += "\\level";
  std::string scanned;
  // fromFile is only the expected source: LoadTree is called alike both times, so the first pass
  // must leave the file that the second one reads.
  for (const bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "read from the file" : "scanned");
    ASSERT_TRUE(LoadTree(nullptr));
    EXPECT_EQ(tree.treeFromFile, fromFile);
    EXPECT_TRUE(tree.treeSaved);
    EXPECT_EQ(CheckLayout(), "");
    // The root, 300 levels and 3 side directories. The chain fills one line and the three further
    // leaves add one each, which makes 4 lines.
    EXPECT_EQ(tree.nodeCount, 304);
    EXPECT_EQ(tree.lineCount, 4);
    EXPECT_EQ(tree.cursorNode->level, 300);
    EXPECT_EQ(PathOfNode(tree.cursorNode), session.startDir);
    if (!fromFile) scanned = Describe();
  }
  EXPECT_EQ(Describe(), scanned);
  EXPECT_EQ(drive.console.find("Smart update"), std::string::npos);
}

TEST_F(Scan, ChainBeyondThePathLimitEndsWithoutCrash) {
  Chain chain(drive.root, 2100, "d");  // "C:" + 2100 * "\d" is 4202 bytes
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_GT(tree.nodeCount, 100);
  // The whole chain with its root would be 2101 nodes; IsSubdirEntry drops the first directory
  // whose path would pass kMaxPathBytes, and nothing below it is reached.
  EXPECT_LT(tree.nodeCount, 2101);
  EXPECT_LE(PathOfNode(tree.lastNode).size(), kMaxPathBytes);
}

TEST_F(Scan, ABackslashInAHostNameIsShownSavedAndChangedTo) {
  drive.MakeDirs({"back\\slash/below", "plain"});
  const std::string shown = "C:\\back\xE2\xA7\xB5slash\\below";  // "⧵" for the backslash
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(Names(), "C:\\ back\xE2\xA7\xB5slash below plain");
  // Without forceScan a scan does not write the structure file, so the read that follows needs
  // this save.
  SaveTree();
  EXPECT_TRUE(BuildTree(true));
  EXPECT_TRUE(tree.treeFromFile);
  EXPECT_EQ(Names(), "C:\\ back\xE2\xA7\xB5slash below plain");
  const DirNode* below = FindNode(shown);
  ASSERT_NE(below, nullptr);
  ASSERT_EQ(DosChangeDir(PathOfNode(below)), kDosOk);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The expected ending is 16 bytes long and holds the host's real backslash, not the character
  // shown in the tree.
  EXPECT_EQ(std::string(cwd).substr(std::string(cwd).size() - 16), "back\\slash/below");
  // The working directory belongs to the process and would otherwise stay inside this test's
  // directories.
  DosChangeDir("C:\\");
}

TEST_F(Scan, TheLongestPathsOfADeepRootStayReachable) {
  // Below a root whose own host path is long, the DOS paths are shorter
  // than the host's: a directory is kept only when both can reach it.
  Chain chain(drive.root, 2100, "d");
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(CheckLayout(), "");
  std::string host;
  ASSERT_EQ(DosToHostPath(PathOfNode(tree.lastNode), host), kDosOk);
  EXPECT_LE(host.size(), kMaxPathBytes);
  EXPECT_EQ(DosChangeDir(PathOfNode(tree.lastNode)), kDosOk);
  DosChangeDir("C:\\");
}

// ScanProgress is a plain function pointer and can carry no state, so the names are gathered here.
// The vector outlives a test and is cleared before each use. It needs no lock, as the traversal
// makes the calls on its own thread.
std::vector<std::string> reached;
void RecordReached(const DirNode* node) {
  reached.push_back(node ? std::string(NodeName(node)) : std::string("done"));
}

TEST_F(Scan, ProgressTellsEachDirectoryReachedThenTheEnd) {
  drive.MakeDirs({"UTIL/A", "WIN"});
  reached.clear();
  ASSERT_TRUE(BuildTree(false, RecordReached));
  // The root comes first with an empty name because BuildTree names it only after the scan is
  // complete.
  EXPECT_EQ(reached, (std::vector<std::string>{"", "UTIL", "A", "WIN", "done"}));
}

TEST_F(Scan, NoProgressFromTheFile) {
  drive.MakeDirs({"UTIL"});
  ASSERT_TRUE(BuildTree(false));
  SaveTree();
  reached.clear();
  ASSERT_TRUE(BuildTree(true, RecordReached));
  // BuildFromFile is not given the callback; a fallback to scanning the drive would have left
  // names here.
  EXPECT_TRUE(reached.empty());
}

TEST_F(Scan, ForceScanWritesTheFile) {
  drive.MakeDirs({"DOS", "UTIL/A", "UTIL/B", "WIN"});
  session.forceScan = true;
  EXPECT_TRUE(BuildTree(false));
  EXPECT_TRUE(tree.treeSaved);
  ASSERT_TRUE(TreeFileExists());
  EXPECT_TRUE(BuildTree(true));
  EXPECT_EQ(Describe(), "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 B 3,20 WIN 4,5");
}

TEST_F(Scan, OutOfMemoryIsToldAndFailsTheRun) {
  struct Case {
    const char* what;
    bool browse;
    bool withB;
  } cases[] = {{"outside the browse", false, false},
               {"during the browse", true, false},
               {"with /B", false, true}};
  drive.MakeDirs({"DOS", "UTIL/A", "UTIL/B", "WIN"});
  for (const auto& c : cases) {
    reporter = c.browse ? kScreenBoxes : kConsoleReporter;
    // These settings and the gathered errors carry over from one case to the next, so each pass
    // sets them afresh.
    session.runFailed = false;
    session.forceScan = c.withB;
    drive.errors.clear();
    int beeps = HeadlessBeeps();
    // The outline needs six nodes, so memory runs out during the traversal, with part of the tree
    // already linked.
    SetNodeLimit(4);
    EXPECT_EQ(ExitCodeOf([] { if (!BuildTree(false)) ReportLackOfMemory(); }), -1) << c.what;
    EXPECT_TRUE(session.runFailed) << c.what;
    SetNodeLimit(0);
    // BuildTree returns before its save when memory runs out, so even forceScan writes no partial
    // tree.
    EXPECT_FALSE(TreeFileExists()) << c.what;
    if (c.browse) {
      // A message window with a beep, no usage note.
      EXPECT_GT(HeadlessBeeps(), beeps) << c.what;
      EXPECT_EQ(drive.errors.find("Usage:"), std::string::npos) << c.what;
    } else {
      EXPECT_NE(drive.errors.find("Not enough memory"), std::string::npos) << c.what;
      EXPECT_NE(drive.errors.find("Usage:"), std::string::npos) << c.what;
    }
    EXPECT_FALSE(FullScreenActive()) << c.what;
  }
}

}  // namespace
