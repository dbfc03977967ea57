#include "tree/refresh.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/globals.h"
#include "host/detached_child.h"
#include "tree/dir_times.h"
#include "tree/freshness.h"
#include "tree/structure_file.h"
#include "tree/time_check.h"
#include "tree/tree_testing.h"

using namespace tree_testing;

namespace {

constexpr int64_t kSecond = 1000000000;

// ZAV_REFRESH as a case sets it (nullopt: unset); the fixture's 0 after.
struct RefreshVariable {
  explicit RefreshVariable(std::optional<std::string> value) {
    if (value) {
      setenv("ZAV_REFRESH", value->c_str(), 1);
    } else {
      unsetenv("ZAV_REFRESH");
    }
  }
  ~RefreshVariable() { setenv("ZAV_REFRESH", "0", 1); }
};

struct Refresh : ::testing::Test {
  TreeDrive drive;
  void SetUp() override { drive.MakeDirs({"DOS", "UTIL/A"}); }

  // The drive scanned age ago and saved; then read back as a jump reads it.
  void SaveScannedAgo(int64_t age) {
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.root))
      utimensat(AT_FDCWD, entry.path().c_str(), old, 0);
    utimensat(AT_FDCWD, drive.root.c_str(), old, 0);
    ASSERT_TRUE(BuildTree(false));
    tree.scannedAt = NowNanoseconds() - age;
    SaveTree();
    ASSERT_TRUE(BuildTree(true));
  }
  // Whether the structure file holds path now.
  bool FileHolds(const std::string& path) {
    EXPECT_TRUE(BuildTree(true));
    return FindNode(path) != nullptr;
  }
};

// Due after a good jump, in a tree made true over a minute ago, unless
// ZAV_REFRESH is 0 or nothing may be saved.
TEST_F(Refresh, IsDueForATreeOlderThanAMinute) {
  struct Case {
    std::optional<std::string> variable;
    bool saveEnabled;
    int64_t age;
    bool due;
  } cases[] = {
      {std::nullopt, true, 61 * kSecond, true},  {std::nullopt, true, 10 * kSecond, false},
      {"1", true, 61 * kSecond, true},           {"0", true, 61 * kSecond, false},
      {std::nullopt, false, 61 * kSecond, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.variable ? *c.variable : "unset") << " " << c.saveEnabled << " "
                                    << c.age / kSecond << " s");
    const RefreshVariable variable(c.variable);
    session.saveEnabled = c.saveEnabled;
    SaveScannedAgo(c.age);
    EXPECT_EQ(RefreshDue(NowNanoseconds()), c.due);
  }
  session.saveEnabled = true;
  const RefreshVariable on(std::nullopt);
  SaveScannedAgo(61 * kSecond);
  session.runFailed = true;
  EXPECT_FALSE(RefreshDue(NowNanoseconds())) << "a failed run";
  session.runFailed = false;
  ASSERT_EQ(RescanAfterMiss(), RescanResult::kChecked);
  EXPECT_FALSE(RefreshDue(NowNanoseconds())) << "checked in this run";
}

// The refresh reads the file afresh, checks an old tree (scans one without
// its times, which it then keeps) and saves it, young again even when
// nothing changed; a young one it leaves.
TEST_F(Refresh, SavesWhatChangedInAnOldTree) {
  struct Case {
    int64_t age;
    bool timesKept;
    bool dirMade;
    RefreshResult result;
  } cases[] = {
      {61 * kSecond, true, true, RefreshResult::kSaved},
      {61 * kSecond, true, false, RefreshResult::kSaved},
      {61 * kSecond, false, true, RefreshResult::kSaved},
      {10 * kSecond, true, true, RefreshResult::kFresh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.age / kSecond << " s, times " << c.timesKept << ", made " << c.dirMade);
    std::filesystem::remove_all(drive.HostPath("UTIL/A/new"));
    SaveScannedAgo(c.age);
    if (!c.timesKept) {
      // Without its times the tree is as old as its file.
      std::filesystem::remove(TimesFilePath());
      const timespec aged = {static_cast<time_t>((NowNanoseconds() - c.age) / kSecond), 0};
      const timespec times[2] = {aged, aged};
      ASSERT_EQ(utimensat(AT_FDCWD, StructureFilePath().c_str(), times, 0), 0);
    }
    if (c.dirMade) drive.MakeDirs({"UTIL/A/new/below"});
    ResetTree();
    EXPECT_EQ(RefreshTree(), c.result);
    EXPECT_EQ(FileHolds("C:\\UTIL\\A\\new\\below"), c.dirMade && c.result == RefreshResult::kSaved);
    EXPECT_EQ(TreeTimesKnown(), c.timesKept || c.result == RefreshResult::kSaved);
    const RefreshVariable on(std::nullopt);
    EXPECT_FALSE(RefreshDue(NowNanoseconds())) << "young as the file has it";
  }
}

// Two refreshers: while one holds the lock the other gives up, and saves
// nothing.
TEST_F(Refresh, WhileOneHoldsTheLockAnotherGivesUp) {
  SaveScannedAgo(61 * kSecond);
  drive.MakeDirs({"UTIL/A/new"});
  DosHandle held = -1;
  ASSERT_EQ(DosTryLockCacheFile(RefreshLockPath(), held), kDosOk);
  EXPECT_EQ(RefreshTree(), RefreshResult::kBusy);
  EXPECT_FALSE(FileHolds("C:\\UTIL\\A\\new"));
  DosClose(held);
  EXPECT_EQ(RefreshTree(), RefreshResult::kSaved);
  EXPECT_TRUE(FileHolds("C:\\UTIL\\A\\new"));
}

std::string resultFile;  // where a child refresher tells its result

void RefreshAndTell() {
  const RefreshResult result = RefreshTree();
  std::ofstream(resultFile, std::ios::app) << static_cast<int>(result) << "\n";
}

// Two detached refreshers at once: exactly one saves, the other finds the
// lock held or the tree made young by the first.
TEST_F(Refresh, OfTwoDetachedRefreshersOneSaves) {
  SaveScannedAgo(61 * kSecond);
  drive.MakeDirs({"UTIL/A/new"});
  resultFile = drive.base + "/results";
  const int first = DosStartDetached(RefreshAndTell);
  const int second = DosStartDetached(RefreshAndTell);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  int status = 0;
  waitpid(first, &status, 0);
  waitpid(second, &status, 0);
  std::ifstream in(resultFile);
  int a = -1, b = -1;
  in >> a >> b;
  const int saved = static_cast<int>(RefreshResult::kSaved);
  EXPECT_EQ((a == saved) + (b == saved), 1) << a << " " << b;
  for (int r : {a, b}) {
    if (r == saved) continue;
    EXPECT_TRUE(r == static_cast<int>(RefreshResult::kBusy) || r == static_cast<int>(RefreshResult::kFresh)) << r;
  }
  EXPECT_TRUE(FileHolds("C:\\UTIL\\A\\new"));
}

}  // namespace
