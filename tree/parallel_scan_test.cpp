// The scan with listing threads builds exactly the tree that the scan on one
// thread builds: the same nodes in the same order, with the same lines,
// columns, levels and attributes, on synthetic trees made by make-tree and
// on hand-made trees with links, unreadable directories and a volume
// boundary.  Running out of memory still ends it cleanly.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/error_reports.h"
#include "core/screen_modes.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tree/scan_listing.h"
#include "tree/tree_testing.h"

using namespace tree_testing;

namespace {

// The repository's own bench/make-tree, or the one ZAV_MAKE_TREE names.
std::string MakeTreeProgram() {
  if (const char* given = std::getenv("ZAV_MAKE_TREE")) return given;
  std::string source = __FILE__;  // .../tree/parallel_scan_test.cpp
  std::string repository = source.substr(0, source.rfind("/tree/"));
  return repository + "/bench/make-tree";
}

std::string Numbered(const char* prefix, int number) {
  std::string text = prefix;
  text += std::to_string(number);
  return text;
}

bool HavePython() { return std::system("python3 -c '' >/dev/null 2>&1") == 0; }

// Every node of the tree in outline order with all that the layout gives it.
std::string Snapshot() {
  std::string text = "nodes " + std::to_string(tree.nodeCount) + " lines " +
                     std::to_string(tree.lineCount) + " built " + std::to_string(tree.builtNodeCount) +
                     "\n";
  for (const DirNode* n = tree.treeRoot; n; n = n->next) {
    text += PathOfNode(n) + " " + std::to_string(n->line) + "," + std::to_string(NodeColumn(n)) +
            " L" + std::to_string(n->level) + " a" + std::to_string(n->attr) + " c" +
            std::to_string(n->color) + "\n";
  }
  return text;
}

int ThreadsOfThisProcess() {
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (dirent* entry = ::readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    ::closedir(tasks);
  }
  return count;
}

struct ParallelScan : ::testing::Test {
  TreeDrive drive;
  // Threads from the first listing on, so that small trees have them too.
  ParallelScan() { tree.listingsBeforeThreads = 1; }
  ~ParallelScan() override { ::unsetenv("ZAV_SCAN_THREADS"); }

  // The tree scanned with the given number of threads, as a snapshot, with
  // the progress line as it is left.
  static inline const DirNode* lastReached = nullptr;
  static void RecordReached(const DirNode* node) {
    if (node) lastReached = node;
  }
  std::string ScanWith(const char* threads) {
    ::setenv("ZAV_SCAN_THREADS", threads, 1);
    lastReached = nullptr;
    EXPECT_TRUE(BuildTree(false, RecordReached));
    EXPECT_EQ(CheckLayout(), "") << threads << " threads";
    return Snapshot() + "progress [" + (lastReached ? PathOfNode(lastReached) : "") + "]\n";
  }

  void ExpectSameWithAnyThreads(const std::string& what) {
    const std::string alone = ScanWith("1");
    for (const char* threads : {"2", "8"})
      EXPECT_EQ(ScanWith(threads), alone) << what << ", " << threads << " threads";
  }

  // A synthetic tree in a folder of its own, mapped as C:, with its list of
  // directories; false when it cannot be made.
  bool MakeTree(const std::string& folder, const std::vector<std::string>& options,
                std::vector<std::string>& manifest) {
    const std::string root = drive.base + "/" + folder;
    const std::string list = root + ".dirs";
    std::string command = "python3 '" + MakeTreeProgram() + "' '" + root + "' --manifest '" +
                          list + "' --files-per-dir 1 --jobs 1";
    for (const std::string& option : options) command += " " + option;
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return false;
    manifest.clear();
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) manifest.push_back(line);
    std::sort(manifest.begin(), manifest.end());
    if (::chdir(root.c_str()) != 0) return false;
    DosSetDriveMap("C=" + root);
    return true;
  }
};

// The tree's directories as relative host paths, sorted.
std::vector<std::string> ScannedDirectories() {
  std::vector<std::string> found;
  for (const DirNode* n = tree.treeRoot->next; n; n = n->next) {
    std::string path = PathOfNode(n).substr(3);
    std::replace(path.begin(), path.end(), '\\', '/');
    found.push_back(path);
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(ParallelScan, SyntheticTreesAreTheSameWithAnyNumberOfThreads) {
  if (!HavePython()) GTEST_SKIP() << "needs python3";
  // The generator comes with the sources: missing, it is a fault, not a skip.
  ASSERT_EQ(::access(MakeTreeProgram().c_str(), R_OK), 0) << MakeTreeProgram();
  struct Shape {
    const char* what;
    std::vector<std::string> options;
  } shapes[] = {
      {"2000 directories with links", {"--dirs 2000", "--symlinks 20", "--seed 3"}},
      {"a deeper tree", {"--dirs 1000", "--depth-bias 1.8", "--max-depth 40", "--seed 5"}},
      {"a bushy tree", {"--dirs 2000", "--depth-bias 0.5", "--seed 7"}},
  };
  int folder = 0;
  for (const Shape& shape : shapes) {
    std::vector<std::string> manifest;
    ASSERT_TRUE(MakeTree("t" + std::to_string(++folder), shape.options, manifest))
        << shape.what;
    ExpectSameWithAnyThreads(shape.what);
    // Every directory made, and nothing else: no link was followed.
    EXPECT_EQ(ScannedDirectories(), manifest) << shape.what;
  }
  ASSERT_EQ(::chdir(drive.root.c_str()), 0);
  DosSetDriveMap("C=" + drive.root);
}

TEST_F(ParallelScan, LinksAndUnreadableDirectoriesAreTheSameWithAnyNumberOfThreads) {
  std::vector<std::string> dirs;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 5; ++j)
      dirs.push_back(Numbered("D", i) + Numbered("/S", j) + "/T");
  drive.MakeDirs(dirs);
  ASSERT_EQ(::symlink("..", drive.HostPath("D3/S1/UP").c_str()), 0);
  ASSERT_EQ(::symlink(drive.HostPath("D7").c_str(), drive.HostPath("D5/TO7").c_str()), 0);
  ASSERT_EQ(::symlink("/nowhere/at/all", drive.HostPath("D9/DANGLING").c_str()), 0);
  drive.MakeDirs({"LOCKED/INSIDE", "LOCKED2/A/B"});
  ASSERT_EQ(::chmod(drive.HostPath("LOCKED").c_str(), 0), 0);
  ASSERT_EQ(::chmod(drive.HostPath("LOCKED2/A").c_str(), 0), 0);
  ExpectSameWithAnyThreads("links and unreadable directories");
  EXPECT_EQ(FindNode("C:\\D3\\S1\\UP"), nullptr) << "a link is never a directory";
  EXPECT_EQ(FindNode("C:\\D5\\TO7"), nullptr);
  // Root reads every directory; anyone else gets no children from them.
  if (::geteuid() != 0) {
    EXPECT_EQ(FindNode("C:\\LOCKED\\INSIDE"), nullptr);
    EXPECT_EQ(FindNode("C:\\LOCKED2\\A\\B"), nullptr);
    EXPECT_NE(FindNode("C:\\LOCKED2\\A"), nullptr);
  }
  ::chmod(drive.HostPath("LOCKED").c_str(), 0700);
  ::chmod(drive.HostPath("LOCKED2/A").c_str(), 0700);
}

// /dev holds other file systems (/dev/shm, /dev/pts) on most hosts: they are
// listed, and not searched, with any number of threads.
TEST_F(ParallelScan, VolumeBoundaryIsTheSameWithAnyNumberOfThreads) {
  struct stat dev, shm;
  if (::stat("/dev", &dev) != 0 || ::stat("/dev/shm", &shm) != 0 || dev.st_dev == shm.st_dev)
    GTEST_SKIP() << "no other file system below /dev";
  ASSERT_EQ(::chdir("/dev"), 0);
  DosSetDriveMap("C=/dev");
  ExpectSameWithAnyThreads("/dev");
  DirNode* other = FindNode("C:\\shm");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->attr & kAttrOtherVolume, 0);
  EXPECT_EQ(other->firstChild, nullptr) << "another file system is not searched";
  ASSERT_EQ(::chdir(drive.root.c_str()), 0);
  DosSetDriveMap("C=" + drive.root);
}

TEST_F(ParallelScan, OutOfMemoryStopsEveryThread) {
  std::vector<std::string> dirs;
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 8; ++j) dirs.push_back(Numbered("D", i) + Numbered("/S", j));
  drive.MakeDirs(dirs);
  const int threadsBefore = ThreadsOfThisProcess();
  ::setenv("ZAV_SCAN_THREADS", "8", 1);
  for (int32_t limit : {2, 60, 200, 500}) {
    drive.errors.clear();
    SetNodeLimit(limit);
    EXPECT_EQ(ExitCodeOf([] { if (!BuildTree(false)) EndForLackOfMemory(); }), 1) << limit;
    SetNodeLimit(0);
    EXPECT_NE(drive.errors.find("Not enough memory"), std::string::npos) << limit;
    EXPECT_FALSE(TreeFileExists()) << limit;
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore) << "no listing thread outlives the scan";
  }
  // The next scan starts afresh.
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_EQ(tree.nodeCount, 1 + 60 + 60 * 8);
}

TEST(ScanThreads, CountFromTheEnvironment) {
  struct Case {
    const char* given;
    int expected;  // 0: the number of processors
  } cases[] = {{"1", 1}, {"3", 3}, {"64", 64}, {"1000", 64}, {"0", 0}, {"-2", 0}, {"x", 0},
               {"4x", 0}, {"", 0}};
  for (const Case& c : cases) {
    ::setenv("ZAV_SCAN_THREADS", c.given, 1);
    const int count = ScanThreadCount();
    if (c.expected > 0) {
      EXPECT_EQ(count, c.expected) << c.given;
    } else {
      EXPECT_GE(count, 1) << c.given;
      ::unsetenv("ZAV_SCAN_THREADS");
      EXPECT_EQ(count, ScanThreadCount()) << c.given;
    }
  }
  ::unsetenv("ZAV_SCAN_THREADS");
}

}  // namespace
