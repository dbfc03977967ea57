#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/dos_test_drive.h"

namespace {

// Deeper than the host's path limit: the folders' names alone ("d/d/...")
// come to more than PATH_MAX.
constexpr int kChainLevels = 2100;
constexpr int kFileEvery = 100;

class DeepTreeTest : public DosDriveTest {
 protected:
  void TearDown() override {
    // The test drive's own cleanup goes by paths, which a chain outgrows.
    for (int fd : lockedFolders) {
      fchmod(fd, 0700);
      close(fd);
    }
    for (const char* top : {"OURS", "RMRF"})
      EXPECT_EQ(std::system(("rm -rf '" + Host(top) + "'").c_str()), 0);
    DosDriveTest::TearDown();
  }

  // A chain of kChainLevels folders "d" below top, a file "f" every
  // kFileEvery levels; the folder at level locked (0: none) is made
  // unreadable, and kept open in lockedFolders to open it up again.
  void MakeChain(const std::string& top, int locked = 0) {
    ASSERT_EQ(mkdir(Host(top).c_str(), 0755), 0);
    int fd = open(Host(top).c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 1; level <= kChainLevels && fd >= 0; ++level) {
      ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << level;
      const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
      if (level % kFileEvery == 0) close(openat(fd, "f", O_WRONLY | O_CREAT, 0644));
      if (level == locked) lockedFolders.push_back(dup(fd));
    }
    if (locked > 0) {
      ASSERT_EQ(fchmod(lockedFolders.back(), 0), 0);
    }
    ASSERT_GE(fd, 0);
    close(fd);
  }

  // The chain below top as it stands, level by level: the sorted names of
  // each folder, down its folder "d"; "unreadable" for one that cannot be
  // entered.  Empty when top is gone.
  static std::vector<std::string> ChainShape(const std::string& top) {
    std::vector<std::string> levels;
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    while (fd >= 0) {
      std::vector<std::string> names;
      DIR* dir = fdopendir(dup(fd));
      while (dirent* entry = dir ? readdir(dir) : nullptr)
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
      if (dir) closedir(dir);
      std::sort(names.begin(), names.end());
      std::string line;
      for (const std::string& name : names) line += name + " ";
      levels.push_back(line);
      const bool goesOn = std::find(names.begin(), names.end(), "d") != names.end();
      const int next = goesOn ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW) : -1;
      if (goesOn && next < 0) levels.push_back("unreadable");
      close(fd);
      fd = next;
    }
    return levels;
  }

  std::vector<int> lockedFolders;
};

TEST_F(DeepTreeTest, AChainBeyondThePathLimitGoesAsWithRm) {
  MakeChain("OURS");
  MakeChain("RMRF");
  ASSERT_GT(kChainLevels * 2, PATH_MAX);
  ASSERT_EQ(std::system(("rm -rf '" + Host("RMRF") + "'").c_str()), 0);
  const TreeDeletion result = DosDeleteTreeWatched("C:\\OURS", {});
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.firstKept, KeptReason::kNone);
  EXPECT_EQ(ChainShape(Host("OURS")), ChainShape(Host("RMRF")));
  EXPECT_TRUE(ChainShape(Host("OURS")).empty());
}

// A folder deep down that cannot be read stays with its ancestors, what
// lies beside them goes, and the reason is told.
TEST_F(DeepTreeTest, AnUnreadableFolderDeepDownStaysWithItsReason) {
  const int locked = kChainLevels - 50;
  MakeChain("OURS", locked);
  MakeChain("RMRF", locked);
  const int probe = openat(lockedFolders.front(), ".", O_RDONLY | O_DIRECTORY);
  if (probe >= 0) {
    close(probe);
    GTEST_SKIP() << "permissions do not hold for this user";
  }
  ASSERT_NE(std::system(("rm -rf '" + Host("RMRF") + "' 2>/dev/null").c_str()), 0);
  const TreeDeletion result = DosDeleteTreeWatched("C:\\OURS", {});
  EXPECT_FALSE(result.complete);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.firstKept, KeptReason::kAccessDenied);
  const std::vector<std::string> shape = ChainShape(Host("OURS"));
  EXPECT_EQ(shape, ChainShape(Host("RMRF")));
  ASSERT_EQ(shape.size(), static_cast<size_t>(locked) + 1);
  EXPECT_EQ(shape.back(), "unreadable");
  EXPECT_EQ(shape[kFileEvery], "d ");  // the file beside the chain went
}

}  // namespace
