/*
 * Checks that directory listings made during a listing run give the same results as those made
 * outside one, while folders stay open between them. The fixture builds a real folder tree and
 * maps two drives onto it; the tests list through DosFindFirst and DosFindNext, then change the
 * tree or the drive map between listings. Reuse is measured from outside, by counting the
 * process's descriptors and by recording folder opens through a hook. A test may leave its run on,
 * as TearDown ends it.
 */
#include <dirent.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/dos.h"
#include "host/dos_test_drive.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// What one listing gives: its error and every name found, in order.
std::pair<int, std::vector<std::string>> ListingOf(const std::string& pattern) {
  std::pair<int, std::vector<std::string>> listing;
  SearchRec rec;
  int err = DosFindFirst(pattern, kAttrDirectory | kAttrHidden, rec);
  // Holds the first search's result only; the code that ends the loop is not recorded.
  listing.first = err;
  for (; err == kDosOk; err = DosFindNext(rec)) listing.second.push_back(rec.name);
  DosFindClose(rec);
  return listing;
}

int ListingError(const std::string& dir) { return ListingOf(dir + "\\*.*").first; }

// The iterator's own descriptor is counted too, which cancels out when two counts are compared.
size_t OpenDescriptors() {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) count += entry.exists() ? 1 : 0;
  return count;
}

class ListingRunTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    // A/B exists on both drives with different contents, so a folder kept for the wrong drive
    // would show up in the names listed.
    MakeDirs({"A/B/C/D", "A/B/E", "A/F", "G/A/B", "d2/A/B/X", "d2/A/Y"});
    for (const char* file : {"A/B/C/one", "A/B/E/two", "A/F/three", "G/A/B/four", "d2/A/B/five"}) {
      MakeFile(file);
    }
    DosSetDriveMap("C=" + root + ";D=" + Host("d2"));
    // Lies outside the drive's root, as the target for a link that must not be followed.
    fs::create_directories(base + "/outside/C");
    MakeFile("../outside/C/secret");
  }
  void TearDown() override {
    // Harmless when no run is on: the generation just moves to the next even number, as from 4 to
    // 6.
    DosEndListingRun();
    DosDriveTest::TearDown();
  }
};

TEST_F(ListingRunTest, ListingsInOutlineOrderGiveWhatTheyGiveOutsideARun) {
  // Outline order, with a missing directory, a file, another drive with the
  // same names, and going back up.
  const std::vector<std::string> dirs = {
      "C:\\", "C:\\A", "C:\\A\\B", "C:\\A\\B\\C", "C:\\A\\B\\C\\D", "C:\\A\\B\\NONE",
      "C:\\A\\B\\E", "D:\\A\\B", "C:\\A\\B\\C\\ONE", "C:\\A\\F", "D:\\A\\Y", "C:\\G\\A\\B",
      "C:\\NONE\\A\\B", "C:\\A\\B"};
  // Taken before the run starts, as the reference for both threads.
  std::vector<std::pair<int, std::vector<std::string>>> outside;
  for (const std::string& dir : dirs) outside.push_back(ListingOf(dir + "\\*.*"));
  const size_t descriptors = OpenDescriptors();
  DosBeginListingRun();
  for (size_t i = 0; i < dirs.size(); ++i) {
    EXPECT_EQ(ListingOf(dirs[i] + "\\*.*"), outside[i]) << dirs[i];
  }
  // Kept folders are per thread, so this one opens its own and closes them when it exits, before
  // the descriptors are counted.
  std::thread lister([&] {  // backwards, on a thread of its own
    for (size_t i = dirs.size(); i-- > 0;) {
      EXPECT_EQ(ListingOf(dirs[i] + "\\*.*"), outside[i]) << dirs[i];
    }
  });
  lister.join();
  // The last listing here, C:\A\B, leaves the root, A and B open.
  EXPECT_GT(OpenDescriptors(), descriptors);  // the caller's folders are kept
  DosEndListingRun();
  EXPECT_EQ(OpenDescriptors(), descriptors);  // and none once the run ends
}

TEST_F(ListingRunTest, ALinkSwappedInDuringARunIsNotListedThrough) {
  DosBeginListingRun();
  ASSERT_EQ(ListingError("C:\\A\\B\\C"), kDosOk);
  ASSERT_EQ(ListingError("C:\\A\\B\\C\\D"), kDosOk);  // keeps the folders down to C
  // The kept descriptor of C still leads to the moved directory. Listing C again must open it anew
  // from B, where the name is now a link.
  fs::rename(Host("A/B/C"), base + "/moved");
  fs::create_directory_symlink(base + "/outside/C", Host("A/B/C"));
  EXPECT_EQ(ListingError("C:\\A\\B\\C"), kDosPathNotFound);
  EXPECT_EQ(ListingError("C:\\A\\B\\E"), kDosOk);
  DosEndListingRun();
  // Tried without a run and in a new one, with the link first as a folder on the way and then as
  // the directory listed.
  for (const bool inRun : {false, true}) {
    if (inRun) DosBeginListingRun();
    EXPECT_EQ(ListingError("C:\\A\\B\\C\\D"), kDosPathNotFound) << inRun;
    EXPECT_EQ(ListingError("C:\\A\\B\\C"), kDosPathNotFound) << inRun;
    DosEndListingRun();
  }
}

TEST_F(ListingRunTest, ARenameBetweenRunsIsSeen) {
  DosBeginListingRun();
  ASSERT_EQ(ListingOf("C:\\A\\B\\C\\*.*").second, (Names{".", "..", "D", "one"}));
  DosEndListingRun();
  // A\B now names the former F, while the old B is R. A descriptor kept from the first run would
  // still show D and one.
  fs::rename(Host("A/B"), Host("A/R"));
  fs::rename(Host("A/F"), Host("A/B"));
  DosBeginListingRun();
  EXPECT_EQ(ListingError("C:\\A\\B\\C"), kDosPathNotFound);
  EXPECT_EQ(ListingOf("C:\\A\\B\\*.*").second, (Names{".", "..", "three"}));
  EXPECT_EQ(ListingOf("C:\\A\\R\\C\\*.*").second, (Names{".", "..", "D", "one"}));
}

TEST_F(ListingRunTest, ADriveMapChangeRetiresTheKeptFolders) {
  DosBeginListingRun();
  ASSERT_EQ(ListingOf("D:\\A\\B\\*.*").second, (Names{".", "..", "five", "X"}));
  // Path and drive letter stay the same, so only the moved generation tells that the kept folders
  // are stale. It moves by 2 and stays odd, which leaves the run on.
  DosSetDriveMap("C=" + root + ";D=" + Host("G"));
  EXPECT_EQ(ListingOf("D:\\A\\B\\*.*").second, (Names{".", "..", "four"}));
}

std::vector<std::string> opened;  // by the folder hook, in order
void NoteOpened(const char* name) { opened.push_back(name); }

// Listed in outline order, each directory is opened once: the one listed
// last is the folder its subdirectories are opened from.  A directory
// listed again is opened anew.
TEST_F(ListingRunTest, InOutlineOrderEachDirectoryIsOpenedOnce) {
  const std::vector<std::string> dirs = {"C:\\A", "C:\\A\\B", "C:\\A\\B\\C", "C:\\A\\B\\C\\D",
                                         "C:\\A\\B\\E", "C:\\A\\F", "C:\\G", "C:\\G\\A",
                                         "C:\\G\\A\\B", "C:\\G\\A\\B"};
  DosBeginListingRun();
  opened.clear();
  dosFolderOpenedHook = NoteOpened;
  // EXPECT rather than ASSERT, so that a failure still reaches the line that removes the hook.
  for (const std::string& dir : dirs) EXPECT_EQ(ListingError(dir), kDosOk) << dir;
  dosFolderOpenedHook = nullptr;
  // Eleven opens for ten listings: the root once, then one for each. E needs no new open of A or
  // B, and the final B is the repeated listing.
  EXPECT_EQ(opened, (Names{root, "A", "B", "C", "D", "E", "F", "G", "A", "B", "B"}));
}

}  // namespace
