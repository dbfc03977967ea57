#include "tree/freshness.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error_reports.h"
#include "tree/dir_times.h"
#include "tree/time_check.h"
#include "tree/tree_edits.h"
#include "tree/tree_testing.h"

using namespace tree_testing;

namespace {

constexpr int64_t kDay = int64_t{86400} * 1000000000;

// ZAV_SKIP as a test sets it (nullopt: unset), put back at the end.
class SkipVariable {
 public:
  explicit SkipVariable(std::optional<std::string> value) {
    if (const char* old = getenv("ZAV_SKIP")) old_ = old;
    if (value) {
      setenv("ZAV_SKIP", value->c_str(), 1);
    } else {
      unsetenv("ZAV_SKIP");
    }
  }
  ~SkipVariable() {
    if (old_) {
      setenv("ZAV_SKIP", old_->c_str(), 1);
    } else {
      unsetenv("ZAV_SKIP");
    }
    ReadSkipList();
  }

 private:
  std::optional<std::string> old_;
};

// A host directory's modification time set to a fixed moment long ago, so
// that the next change shows however fast the test runs.
void AgeDirectory(const std::string& host) {
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0) << host;
}

struct Freshness : ::testing::Test {
  TreeDrive drive;
  SkipVariable skip{std::nullopt};

  // Every directory of the drive aged, then scanned and saved, then read
  // back from the file as a later start would.
  void SaveAndRestart() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.root))
      if (entry.is_directory() && !entry.is_symlink()) AgeDirectory(entry.path());
    AgeDirectory(drive.root);
    ASSERT_TRUE(BuildTree(false));
    SaveTree();
    ASSERT_TRUE(BuildTree(true));
    ASSERT_TRUE(tree.treeFromFile);
  }
  std::string TimesHost() const { return TimesFilePath(); }
  // The same without the times file: the times are unknown.
  void SaveAndRestartWithoutTimes() {
    SaveAndRestart();
    std::filesystem::remove(TimesHost());
    ASSERT_TRUE(BuildTree(true));
    ASSERT_FALSE(TreeTimesKnown());
  }
};

TEST(SkipList, Parsing) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"", {}},
      {".git", {".git"}},
      {".git:node_modules", {".git", "node_modules"}},
      {"we\\:ird:x", {"we:ird", "x"}},
      {"::a::", {"a"}},
      {"back\\slash", {"back\\slash"}},
      {"End\\:", {"End:"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSkipList(c.text), c.names) << c.text;
}

TEST_F(Freshness, SkipListDecidesWhichContentsAScanEnters) {
  drive.MakeDirs({"repo/.git/objects/info", "repo/src", "web/node_modules/pkg", "we:ird/in", ".Git/x"});
  struct Case {
    std::optional<std::string> value;
    std::string names;
  };
  const Case cases[] = {
      {std::nullopt, "C:\\ .Git x repo .git src we:ird in web node_modules pkg"},
      {"", "C:\\ .Git x repo .git objects info src we:ird in web node_modules pkg"},
      {".git:node_modules", "C:\\ .Git x repo .git src we:ird in web node_modules"},
      {"we\\:ird", "C:\\ .Git x repo .git objects info src we:ird web node_modules pkg"},
  };
  for (const Case& c : cases) {
    SkipVariable set(c.value);
    ASSERT_TRUE(BuildTree(false));
    EXPECT_EQ(CheckLayout(), "");
    EXPECT_EQ(Names(), c.names) << (c.value ? *c.value : "unset");
  }
}

TEST_F(Freshness, StartInsideASkippedDirectoryIsAddedToTheScannedTree) {
  drive.MakeDirs({"repo/.git/hooks", "repo/src"});
  session.startDir = "C:\\repo\\.git\\hooks";
  ASSERT_TRUE(LoadTree(nullptr));
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\repo\\.git\\hooks");
  EXPECT_EQ(CheckLayout(), "");
}

TEST_F(Freshness, TimesGoBesideTheStructureFileAndComeBack) {
  drive.MakeDirs({"DOS", "UTIL/A", "UTIL/B", "WIN"});
  SaveAndRestart();
  const std::vector<uint8_t> structure = FileBytes();
  EXPECT_EQ(structure, SerializeTree()) << "the structure file keeps its format";
  for (const DirNode* n = tree.treeRoot; n; n = n->next)
    EXPECT_EQ(n->listedTime, int64_t{1000000000} * 1000000000) << NodeName(n);
  EXPECT_GT(tree.scannedAt, NowNanoseconds() - kDay);
}

TEST_F(Freshness, MissingOrDamagedTimesLeaveTheTreeAsItIs) {
  drive.MakeDirs({"DOS", "UTIL/A", "UTIL/B", "WIN"});
  SaveAndRestart();
  const std::string tree1 = Describe();
  std::ifstream in(TimesHost(), std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  const std::string damages[] = {
      "",                                 // missing (below: removed)
      good.substr(0, 20),                 // cut in the header
      good.substr(0, good.size() - 8),    // one time short
      "ZAVTIMES" + std::string(200, 'x'), // garbage after the mark
      std::string(good.size(), '\xff'),   // garbage
  };
  for (const std::string& damaged : damages) {
    if (damaged.empty()) {
      std::filesystem::remove(TimesHost());
    } else {
      std::ofstream(TimesHost(), std::ios::binary | std::ios::trunc) << damaged;
    }
    ASSERT_TRUE(BuildTree(true));
    EXPECT_EQ(Describe(), tree1);
    for (const DirNode* n = tree.treeRoot; n; n = n->next) EXPECT_EQ(n->listedTime, kTimeUnknown);
    // Unknown: the first look records the time without listing.
    drive.MakeDirs({"UTIL/NEW"});
    EXPECT_FALSE(BringUpToDate(FindNode("C:\\UTIL")));
    EXPECT_EQ(FindNode("C:\\UTIL\\NEW"), nullptr);
    std::filesystem::remove(drive.HostPath("UTIL/NEW"));
  }
}

TEST_F(Freshness, TimesOfAnotherStructureFileAreNotTaken) {
  drive.MakeDirs({"DOS", "UTIL/A"});
  SaveAndRestart();
  // Another program writes the structure file anew, same length, no times
  // (at another moment: within one clock tick the two could not be told
  // apart).
  WriteFileBytes(FileBytes());
  const timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, HostFilePath().c_str(), later, 0), 0);
  ASSERT_TRUE(BuildTree(true));
  for (const DirNode* n = tree.treeRoot; n; n = n->next) EXPECT_EQ(n->listedTime, kTimeUnknown);
}

TEST_F(Freshness, AChangedDirectoryIsListedAgainAndNothingElse) {
  drive.MakeDirs({"DOS", "UTIL/A", "UTIL/B/DEEP", "UTIL/C", "WIN"});
  SaveAndRestart();
  drive.MakeDirs({"UTIL/NEW", "UTIL/A/ALSO", "WIN/ELSEWHERE"});
  std::filesystem::remove_all(drive.HostPath("UTIL/B"));

  EXPECT_FALSE(BringUpToDate(FindNode("C:\\DOS"))) << "unchanged: one stat, no listing";
  tree.cursorNode = FindNode("C:\\UTIL\\B\\DEEP");
  ASSERT_TRUE(BringUpToDate(FindNode("C:\\UTIL")));
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_EQ(Names(), "C:\\ DOS UTIL A C NEW WIN") << "new ones last; only UTIL was listed";
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL") << "the cursor leaves what went";
  EXPECT_EQ(tree.nodeCount, 7);
  EXPECT_FALSE(tree.treeSaved);
  EXPECT_FALSE(BringUpToDate(FindNode("C:\\UTIL"))) << "listed now: the time is recorded";

  // A new directory was never listed: its first visit lists it.
  drive.MakeDirs({"UTIL/NEW/IN"});
  EXPECT_TRUE(BringUpToDate(FindNode("C:\\UTIL\\NEW")));
  EXPECT_NE(FindNode("C:\\UTIL\\NEW\\IN"), nullptr);

  // The next structure file and the next start show it.
  SaveTree();
  ASSERT_TRUE(BuildTree(true));
  EXPECT_EQ(Names(), "C:\\ DOS UTIL A C NEW IN WIN");
  EXPECT_EQ(CheckLayout(), "");
}

// A directory moved into place with its contents comes into the tree with
// its whole subtree, as a scan gives it (a skipped directory's contents
// and a link stay out), wherever it is met: no level waits for a visit.
TEST_F(Freshness, ADirectoryNewToTheTreeComesWithItsWholeSubtree) {
  drive.MakeDirs({"UTIL/ALPHA", "WIN"});
  SaveAndRestart();
  const std::string outside = drive.base + "/outside/MOVED";
  struct Case {
    const char* where;
    std::function<void()> meet;
  } cases[] = {
      {"the look at a changed directory", [] { EXPECT_TRUE(BringUpToDate(FindNode("C:\\UTIL"))); }},
      {"a path placed in the tree", [] { EXPECT_NE(PlacePath("C:\\UTIL\\MOVED\\B"), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_TRUE(BuildTree(true));
    std::filesystem::create_directories(outside + "/A/DEEP/ER");
    std::filesystem::create_directories(outside + "/B");
    std::filesystem::create_directories(outside + "/.git/objects");
    std::filesystem::create_directory_symlink(outside + "/A", outside + "/LINK");
    std::filesystem::rename(outside, drive.HostPath("UTIL/MOVED"));
    c.meet();
    EXPECT_EQ(CheckLayout(), "");
    const std::string met = Describe();
    EXPECT_EQ(Names(), "C:\\ UTIL ALPHA MOVED .git A DEEP ER B WIN");
    ASSERT_TRUE(BuildTree(false));
    EXPECT_EQ(met, Describe()) << "as a scan lays it out";
    std::filesystem::remove_all(drive.HostPath("UTIL/MOVED"));
  }
}

TEST_F(Freshness, SkippedAndVanishedDirectoriesAreNotListed) {
  drive.MakeDirs({"repo/.git", "GONE"});
  SaveAndRestart();
  drive.MakeDirs({"repo/.git/objects"});
  EXPECT_FALSE(BringUpToDate(FindNode("C:\\repo\\.git")));
  EXPECT_EQ(FindNode("C:\\repo\\.git\\objects"), nullptr);
  std::filesystem::remove(drive.HostPath("GONE"));
  EXPECT_FALSE(BringUpToDate(FindNode("C:\\GONE"))) << "its parent's listing takes it out";
  EXPECT_TRUE(BringUpToDate(tree.treeRoot));
  EXPECT_EQ(FindNode("C:\\GONE"), nullptr);
}

// The skip list is this start's, also for a tree read from the file.
TEST_F(Freshness, ATreeFromTheFileFollowsTheSkipListOfThisStart) {
  drive.MakeDirs({"web/node_modules", "repo/.git"});
  SaveAndRestart();
  SkipVariable set(std::string("node_modules"));
  ASSERT_TRUE(BuildTree(true));
  drive.MakeDirs({"web/node_modules/newpkg", "repo/.git/objects"});
  BringUpToDate(FindNode("C:\\web\\node_modules"));
  BringUpToDate(FindNode("C:\\repo\\.git"));
  EXPECT_EQ(FindNode("C:\\web\\node_modules\\newpkg"), nullptr);
  EXPECT_NE(FindNode("C:\\repo\\.git\\objects"), nullptr);
}

TEST_F(Freshness, SavedTimesAloneWhenOnlyTheyChanged) {
  drive.MakeDirs({"DOS", "UTIL"});
  SaveAndRestart();
  drive.MakeFile("DOS/FILE.TXT");  // the time changes, the subdirectories do not
  EXPECT_FALSE(BringUpToDate(FindNode("C:\\DOS")));
  EXPECT_TRUE(tree.treeSaved);
  EXPECT_TRUE(tree.timesChanged);
  const Bytes structure = FileBytes();
  SaveTreeOnExit();
  EXPECT_FALSE(tree.timesChanged);
  EXPECT_EQ(FileBytes(), structure);
  ASSERT_TRUE(BuildTree(true));
  EXPECT_FALSE(BringUpToDate(FindNode("C:\\DOS"))) << "the new time came back";
  EXPECT_NE(FindNode("C:\\DOS")->listedTime, kTimeUnknown);
}

TEST_F(Freshness, AMissRescansATreeWithoutTimesOnce) {
  drive.MakeDirs({"DOS"});
  SaveAndRestartWithoutTimes();
  drive.MakeDirs({"opt/newthing"});
  EXPECT_EQ(RescanAfterMiss(), RescanResult::kRescanned);
  EXPECT_NE(drive.console.find("Rescanning C:"), std::string::npos);
  EXPECT_NE(FindNode("C:\\opt\\newthing"), nullptr);
  EXPECT_EQ(tree.cursorNode, tree.treeRoot);
  EXPECT_TRUE(tree.treeSaved) << "saved for the next start";
  ASSERT_TRUE(BuildTree(true));
  EXPECT_NE(FindNode("C:\\opt\\newthing"), nullptr);
  ASSERT_TRUE(BuildTree(false));
  drive.console.clear();
  EXPECT_EQ(RescanAfterMiss(), RescanResult::kMissStands) << "a tree scanned in this run stands";
  EXPECT_EQ(drive.console, "");
}

TEST_F(Freshness, ARescanOutOfMemoryHandsThatUp) {
  drive.MakeDirs({"DOS", "UTIL/A"});
  SaveAndRestartWithoutTimes();
  const Bytes before = FileBytes();
  SetNodeLimit(2);
  EXPECT_EQ(RescanAfterMiss(), RescanResult::kOutOfMemory);
  EXPECT_EQ(FileBytes(), before) << "nothing saved";
}

TEST_F(Freshness, RescanKeepsNothingWithN) {
  drive.MakeDirs({"DOS"});
  SaveAndRestartWithoutTimes();
  const Bytes before = FileBytes();
  drive.MakeDirs({"NEW"});
  session.saveEnabled = false;
  EXPECT_EQ(RescanAfterMiss(), RescanResult::kRescanned);
  EXPECT_EQ(FileBytes(), before);
  session.saveEnabled = true;
}

TEST_F(Freshness, AgeOfATreeFromTheFile) {
  drive.MakeDirs({"DOS"});
  SaveAndRestart();
  const int64_t now = tree.scannedAt;
  struct Case {
    int64_t age;
    std::string text;
  };
  const Case cases[] = {{0, ""}, {kDay - 1, ""}, {kDay, "Tree of 1 day"}, {3 * kDay + 5, "Tree of 3 days"}};
  for (const Case& c : cases) EXPECT_EQ(TreeAgeText(now + c.age), c.text) << c.age;
  ASSERT_TRUE(BuildTree(false));
  EXPECT_EQ(TreeAgeText(now + 3 * kDay), "") << "a scanned tree is new";
}

}  // namespace

namespace {

// ZAV_SCAN_THREADS as a test sets it, put back at the end.
struct ScanThreads {
  explicit ScanThreads(const char* count) { setenv("ZAV_SCAN_THREADS", count, 1); }
  ~ScanThreads() { unsetenv("ZAV_SCAN_THREADS"); }
};

std::vector<std::string> AllPaths() {
  std::vector<std::string> paths;
  std::string path = PathOfNode(tree.treeRoot);
  for (DirNode* node = tree.treeRoot; node;) {
    paths.push_back(path);
    NextInOutline(node, path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> ChildNames(const DirNode* node) {
  std::vector<std::string> names;
  for (const DirNode* c = node->firstChild; c; c = c->nextSibling) names.emplace_back(NodeName(c));
  return names;
}

// The subdirectories of a directory in the order its listing gives them.
std::vector<std::string> ListedNames(const std::string& dosPath) {
  std::vector<FoundEntry> found;
  EXPECT_EQ(DosListSubdirs(dosPath, found), kDosOk);
  std::vector<std::string> names;
  for (const FoundEntry& entry : found) names.push_back(entry.name);
  return names;
}

// A directory whose listing changed a lot at once: hundreds of children
// gone (the first, runs, every third, the last ones or all of them) and
// hundreds new, some with subtrees.  The ones kept stay in their order,
// the new ones follow in the listing's order with their subtrees, the
// lines below are renumbered, and a cursor in what went goes to the parent.
TEST_F(Freshness, ManySiblingsCutAndAppendedAtOnce) {
  constexpr int kOld = 300, kNew = 400;
  struct Case {
    const char* what;
    std::function<bool(int)> goes;  // of the old children, by place
  } cases[] = {
      {"the last child stays", [](int i) { return i < 5 || i % 3 == 0 || (i > 200 && i < kOld - 1); }},
      {"the last ones go", [](int i) { return i % 3 == 1 || i > 250; }},
      {"every old one goes", [](int) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(drive.root);
    std::vector<std::string> dirs = {"AFTER/below", "WIDE"};
    for (int i = 0; i < kOld; ++i) dirs.push_back("WIDE/old" + std::to_string(i));
    drive.MakeDirs(dirs);
    // By place in the outline: the 8th child and the last get subtrees.
    ASSERT_TRUE(BuildTree(false));
    const std::vector<std::string> order = ChildNames(FindNode("C:\\WIDE"));
    drive.MakeDirs({"WIDE/" + order[7] + "/in/deep", "WIDE/" + order.back() + "/in"});
    SaveAndRestart();
    ASSERT_EQ(ChildNames(FindNode("C:\\WIDE")), order);
    std::vector<std::string> kept;
    for (int i = 0; i < kOld; ++i) {
      if (c.goes(i)) {
        std::filesystem::remove_all(drive.HostPath("WIDE/" + order[i]));
      } else {
        kept.push_back(order[i]);
      }
    }
    std::vector<std::string> made;
    for (int i = 0; i < kNew; ++i) made.push_back("WIDE/new" + std::to_string(i));
    made.push_back("WIDE/new9/sub/deeper");
    made.push_back("WIDE/new399/sub");
    drive.MakeDirs(made);
    const std::string deep = "C:\\WIDE\\" + order[7] + "\\in\\deep";
    tree.cursorNode = FindNode(deep);

    ASSERT_TRUE(BringUpToDate(FindNode("C:\\WIDE")));
    EXPECT_EQ(CheckLayout(), "");
    std::vector<std::string> expected = kept;
    for (const std::string& name : ListedNames("C:\\WIDE"))
      if (name.rfind("new", 0) == 0) expected.push_back(name);
    EXPECT_EQ(ChildNames(FindNode("C:\\WIDE")), expected);
    EXPECT_NE(FindNode("C:\\WIDE\\new9\\sub\\deeper"), nullptr);
    EXPECT_NE(FindNode("C:\\WIDE\\new399\\sub"), nullptr);
    EXPECT_EQ(PathOfNode(tree.cursorNode), c.goes(7) ? "C:\\WIDE" : deep);
    EXPECT_FALSE(tree.treeSaved);
    const std::vector<std::string> brought = AllPaths();
    ASSERT_TRUE(BuildTree(false));
    EXPECT_EQ(brought, AllPaths()) << "the same directories as a scan";
  }
}

// A miss in a tree with its times checks every directory's time on the
// scan's threads and lists again only those that changed: what was made
// (deep, with a subtree), removed or renamed anywhere is found by that one
// pass, as a scan would find it, and saved.
TEST_F(Freshness, AMissChecksTheTimesAndListsTheChangedDirectories) {
  std::vector<std::string> dirs = {"DOS/OLD/X", "WIN/SYS", "UTIL/A/deep"};
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j) dirs.push_back("many" + std::to_string(i) + "/d" + std::to_string(j));
  drive.MakeDirs(dirs);
  SaveAndRestart();
  drive.MakeDirs({"UTIL/A/deep/new/below", "many39/d39/newer"});
  std::filesystem::remove_all(drive.HostPath("DOS/OLD"));
  std::filesystem::rename(drive.HostPath("WIN"), drive.HostPath("WIN2"));
  const ScanThreads threads("4");
  drive.console.clear();
  EXPECT_EQ(RescanAfterMiss(), RescanResult::kChecked);
  EXPECT_EQ(drive.console, "Checking C:\nSaving structure\n");
  EXPECT_EQ(CheckLayout(), "");
  const std::vector<std::string> checked = AllPaths();
  for (const char* made : {"C:\\UTIL\\A\\deep\\new\\below", "C:\\many39\\d39\\newer", "C:\\WIN2\\SYS"})
    EXPECT_TRUE(std::binary_search(checked.begin(), checked.end(), made)) << made;
  ASSERT_TRUE(BuildTree(false));
  EXPECT_EQ(checked, AllPaths()) << "the same directories as a scan";
  ASSERT_TRUE(BuildTree(true));
  EXPECT_EQ(AllPaths(), checked) << "saved";
}

// The check lists no directory whose time stands: a subdirectory slipped in
// with the parent's time put back stays unseen; the tree counts as made true
// when the check began, the new times are kept, and a second miss stands.
TEST_F(Freshness, TheCheckListsOnlyDirectoriesWhoseTimeChanged) {
  drive.MakeDirs({"DOS", "UTIL"});
  SaveAndRestart();
  drive.MakeDirs({"DOS/hidden", "UTIL/seen"});
  AgeDirectory(drive.HostPath("DOS"));
  const int64_t before = NowNanoseconds();
  drive.console.clear();
  EXPECT_EQ(RescanAfterMiss(), RescanResult::kChecked);
  EXPECT_EQ(FindNode("C:\\DOS\\hidden"), nullptr);
  EXPECT_NE(FindNode("C:\\UTIL\\seen"), nullptr);
  EXPECT_GE(tree.scannedAt, before);
  EXPECT_FALSE(tree.timesChanged) << "the times were saved";
  drive.console.clear();
  EXPECT_EQ(RescanAfterMiss(), RescanResult::kMissStands);
  EXPECT_EQ(drive.console, "");
}

// Nothing changed: nothing is listed or saved but the times.
TEST_F(Freshness, ACheckThatFindsNothingKeepsTheStructureFile) {
  drive.MakeDirs({"DOS", "UTIL/A"});
  SaveAndRestart();
  const Bytes structure = FileBytes();
  drive.console.clear();
  EXPECT_EQ(RescanAfterMiss(), RescanResult::kChecked);
  EXPECT_EQ(drive.console, "Checking C:\n");
  EXPECT_EQ(FileBytes(), structure);
  ASSERT_TRUE(BuildTree(true));
  EXPECT_TRUE(TreeTimesKnown()) << "the times still belong to the file";
}

}  // namespace
