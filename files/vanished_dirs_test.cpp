// A directory of the tree that was removed, renamed or made unreadable
// after the scan, then used: F8, F6, Ctrl-K and a copy into or out of it.
// Each ends in a message or the command's own way with a gone directory,
// never in a crash, and loses nothing the user did not choose.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "files/copy_move.h"
#include "files/files_testing.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using files_testing::FileScreen;
using files_testing::HostExists;
using files_testing::ReadHost;

constexpr KeyWord kF6 = ExtendedKey(kScanF6), kF8 = ExtendedKey(kScanF8);
constexpr KeyWord kCtrlK = CtrlKey('K');

enum class Fault { kRemoved, kRenamed, kUnreadable, kLinkedOut };

const char* NameOf(Fault fault) {
  switch (fault) {
    case Fault::kRemoved: return "removed";
    case Fault::kRenamed: return "renamed";
    case Fault::kUnreadable: return "unreadable";
    case Fault::kLinkedOut: return "linked_out";
  }
  return "";
}

constexpr Fault kFaults[] = {Fault::kRemoved, Fault::kRenamed, Fault::kUnreadable, Fault::kLinkedOut};

struct VanishedDirsTest : ::testing::TestWithParam<Fault> {
  FileScreen s{{"DST", "SRC/SUB", "WORK"}};
  AsOrdinaryUser ordinary;  // so that an unreadable folder is one as root too

  void SetUp() override {
    s.MakeFile("SRC/f", "kept");
    s.MakeFile("SRC/SUB/g", "kept too");
    s.Rescan();
  }
  void TearDown() override { DosChangeDir("C:\\"); }

  // The fault done to the directory relative (a host path below the root).
  void Break(const std::string& relative) const {
    const std::string host = s.HostPath(relative);
    switch (GetParam()) {
      case Fault::kRemoved: fs::remove_all(host); break;
      case Fault::kRenamed: fs::rename(host, host + ".moved"); break;
      case Fault::kUnreadable: ::chmod(host.c_str(), 0); break;
      case Fault::kLinkedOut:  // moved away, a link to a folder outside in its place
        fs::rename(host, host + ".moved");
        fs::create_directory_symlink(Outside(), host);
        break;
    }
  }
  // A folder outside the drive with a file and a folder of the names used.
  std::string Outside() const {
    const std::string outside = s.base + "/outside";
    if (!fs::exists(outside)) {
      fs::create_directories(outside + "/SUB");
      std::ofstream(outside + "/f") << "outside";
      std::ofstream(outside + "/SUB/g") << "outside too";
    }
    return outside;
  }
  // Where the directory's contents are after the fault ("" when gone).
  std::string Holder(const std::string& relative) const {
    switch (GetParam()) {
      case Fault::kRemoved: return "";
      case Fault::kRenamed:
      case Fault::kLinkedOut: return s.HostPath(relative + ".moved");
      case Fault::kUnreadable: return s.HostPath(relative);
    }
    return "";
  }
  // Everything of the drive but the entries named (host paths).
  FolderDigest Around(const std::vector<std::string>& chosen) const {
    std::vector<std::string> skipped{s.cache};
    for (const std::string& c : chosen) skipped.push_back(c);
    return DigestFolder(s.base, skipped);
  }
  // The cursor on relative, the program's own directory elsewhere.
  void CursorOn(const std::string& relative) {
    s.StartAt("DST");
    PlaceCursorAt("C:\\" + relative);
    CursorPath();
  }
};

TEST_P(VanishedDirsTest, F8ShowsNoFilesOrTheMessageAndTheTreeStaysWhole) {
  Break("SRC");
  const FolderDigest before = Around({});
  CursorOn("SRC");
  s.Run({kF8, kKeyEsc});
  EXPECT_EQ(DigestChanges(before, Around({})), "");
  EXPECT_TRUE(s.Saw("No files in this directory")) << s.Seen();
  EXPECT_EQ(CheckLayout(), "");
}

TEST_P(VanishedDirsTest, F6TakesTheNodeAndNothingElse) {
  Break("WORK");
  const FolderDigest before = Around({s.HostPath("WORK")});
  CursorOn("WORK");
  s.Run({kF6});
  EXPECT_EQ(DigestChanges(before, Around({s.HostPath("WORK")})), "");
  EXPECT_EQ(FindNode("C:\\WORK"), nullptr) << s.Seen();
  if (GetParam() == Fault::kRenamed) {
    EXPECT_TRUE(fs::is_directory(s.HostPath("WORK.moved")));
  }
  EXPECT_EQ(CheckLayout(), "");
}

TEST_P(VanishedDirsTest, CtrlKDeletesNothingThatMovedAwayOrCannotBeRead) {
  Break("SRC");
  const FolderDigest before = Around({});
  CursorOn("SRC");
  HeadlessQueueKey(kCtrlK);
  HeadlessQueueText("yn");
  s.Run({});
  EXPECT_EQ(DigestChanges(before, Around({})), "");
  if (GetParam() == Fault::kUnreadable) {
    EXPECT_TRUE(s.Saw("Some entries could not be deleted")) << s.Seen();
    EXPECT_NE(FindNode("C:\\SRC"), nullptr);
  } else {
    EXPECT_EQ(FindNode("C:\\SRC"), nullptr);
  }
  EXPECT_EQ(CheckLayout(), "");
}

TEST_P(VanishedDirsTest, ACopyIntoItFailsAloudAndKeepsTheSource) {
  s.ListDir("SRC");
  FileScreen::Tag({"f"});
  Break("DST");
  const FolderDigest before = Around({});
  HeadlessQueueKey(ExtendedKey(kScanHome));
  HeadlessQueueText("DST");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('C', 1, static_cast<int>(FileCount())));
  EXPECT_EQ(DigestChanges(before, Around({})), "");
  EXPECT_TRUE(s.Saw("Not copied: f (")) << s.Seen();
  EXPECT_EQ(ReadHost(s.HostPath("SRC/f")), "kept");
}

TEST_P(VanishedDirsTest, ACopyOrMoveOutOfItFailsAloudAndLosesNothing) {
  for (char letter : {'C', 'M'}) {
    SCOPED_TRACE(letter);
    s.ListDir("SRC");
    FileScreen::Tag({"f"});
    Break("SRC");
    const FolderDigest before = Around({});
    HeadlessQueueKey(ExtendedKey(kScanHome));
    HeadlessQueueText("DST");
    HeadlessQueueKey(kKeyEnter);
    EXPECT_FALSE(TaggedOperation(letter, 1, static_cast<int>(FileCount())));
    EXPECT_EQ(DigestChanges(before, Around({})), "");
    EXPECT_TRUE(s.Saw(letter == 'C' ? "Not copied: f (" : "Not moved: f (")) << s.Seen();
    EXPECT_FALSE(HostExists(s.HostPath("DST/f")));
    // The directory back as it was, the file in it, for the next letter.
    if (GetParam() == Fault::kLinkedOut) fs::remove(s.HostPath("SRC"));
    if (GetParam() == Fault::kRenamed || GetParam() == Fault::kLinkedOut)
      fs::rename(Holder("SRC"), s.HostPath("SRC"));
    if (GetParam() == Fault::kUnreadable) ::chmod(s.HostPath("SRC").c_str(), 0755);
    if (GetParam() == Fault::kRemoved) {
      s.MakeFile("SRC/f", "kept");
    } else {
      EXPECT_EQ(ReadHost(s.HostPath("SRC/f")), "kept");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, VanishedDirsTest, ::testing::ValuesIn(kFaults),
                         [](const auto& fault) { return std::string(NameOf(fault.param)); });

}  // namespace
