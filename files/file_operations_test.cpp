#include "files/file_operations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "files/files_testing.h"

namespace {

using files_testing::FileScreen;
using files_testing::HostExists;
using files_testing::ReadHost;
using files_testing::StatOf;

// Text for the prompts of the operation: it comes after the operation
// started, since keys typed ahead of the first file are dropped.
void LaterText(std::string_view text) {
  HeadlessQueueKeyAt(static_cast<unsigned char>(text[0]), NowMs() + 500);
  HeadlessQueueText(text.substr(1));
}

int IndexOf(const std::string& name) {
  for (int i = 1; i <= static_cast<int>(FileCount()); ++i)
    if (FileAt(i).name == name) return i;
  return 0;
}

int Count() { return static_cast<int>(FileCount()); }

struct OperationTest : ::testing::Test {
  FileScreen s{{"SRC", "DST"}};
};

TEST_F(OperationTest, DeleteTheHighlightedFileAsksByName) {
  s.MakeFile("SRC/README.TXT", "r");
  s.MakeFile("SRC/other", "o");
  s.ListDir("SRC");
  const int i = IndexOf("README.TXT");
  HeadlessQueueKey(U'n');
  EXPECT_TRUE(TaggedOperation('D', i, Count()));
  EXPECT_TRUE(s.Saw("Delete README.TXT [Y/N] ?")) << s.Seen();
  EXPECT_TRUE(FileAt(i).tagged);  // shown again unread: still tagged
  EXPECT_TRUE(HostExists(s.HostPath("SRC/README.TXT")));
  HeadlessQueueKey(U'y');
  EXPECT_FALSE(TaggedOperation('D', i, Count()));
  EXPECT_FALSE(HostExists(s.HostPath("SRC/README.TXT")));
  EXPECT_TRUE(HostExists(s.HostPath("SRC/other")));
}

TEST_F(OperationTest, AllTaggedGoAtOnceHiddenAndReadOnlyIncludedButNothingUnlisted) {
  s.MakeFile("SRC/a", "a");
  s.MakeFile("SRC/.hidden", "h");
  s.MakeFile("SRC/ro", "r");
  chmod(s.HostPath("SRC/ro").c_str(), 0444);
  s.MakeDirs({"SRC/SUB"});
  s.ListDir("SRC");
  ReverseTags(Count());
  s.MakeFile("SRC/late", "appeared after the list was read");
  HeadlessQueueKey(U'Y');
  EXPECT_FALSE(TaggedOperation('D', 1, Count()));
  EXPECT_TRUE(s.Saw("Delete tagged files [Y/N] ?"));
  EXPECT_FALSE(s.Saw(" Delete files "));  // no progress window
  for (const char* gone : {"SRC/a", "SRC/.hidden", "SRC/ro"}) EXPECT_FALSE(HostExists(s.HostPath(gone))) << gone;
  EXPECT_TRUE(HostExists(s.HostPath("SRC/late")));
  EXPECT_TRUE(HostExists(s.HostPath("SRC/SUB")));
}

TEST_F(OperationTest, SomeTaggedGoOneByOneAndEscTypedAheadStops) {
  s.MakeFile("SRC/a", "a");
  s.MakeFile("SRC/b", "b");
  s.MakeFile("SRC/c", "c");
  chmod(s.HostPath("SRC/b").c_str(), 0444);
  s.ListDir("SRC");
  FileScreen::Tag({"a", "b"});
  HeadlessQueueKey(U'Y');
  HeadlessQueueKey(kKeyEsc);  // waiting when the first file comes
  EXPECT_FALSE(TaggedOperation('D', 1, Count()));
  EXPECT_TRUE(HostExists(s.HostPath("SRC/a")));
  EXPECT_TRUE(HostExists(s.HostPath("SRC/b")));
  HeadlessQueueKey(U'Y');
  EXPECT_FALSE(TaggedOperation('D', 1, Count()));
  EXPECT_TRUE(s.Saw(" Delete files ")) << s.Seen();
  EXPECT_FALSE(HostExists(s.HostPath("SRC/a")));
  EXPECT_FALSE(HostExists(s.HostPath("SRC/b")));
  EXPECT_TRUE(HostExists(s.HostPath("SRC/c")));
}

TEST_F(OperationTest, RenameAsksBeforeReplacingAndRefusesPaths) {
  s.MakeFile("SRC/a", "first");
  s.MakeFile("SRC/b", "second");
  s.ListDir("SRC");
  // A name holding a slash comes back for editing; Esc then skips the file.
  LaterText("x/y");
  HeadlessQueueKey(kKeyEnter);
  HeadlessQueueKey(kKeyEsc);
  EXPECT_FALSE(TaggedOperation('R', IndexOf("a"), Count()));
  EXPECT_GE(HeadlessBeeps(), 1);
  EXPECT_FALSE(HostExists(s.HostPath("SRC/x")));
  // Onto b: N keeps both, Y replaces b.
  for (char answer : {'N', 'Y'}) {
    s.ListDir("SRC");
    LaterText("b");
    HeadlessQueueKey(kKeyEnter);
    HeadlessQueueKey(static_cast<KeyWord>(answer));
    EXPECT_FALSE(TaggedOperation('R', IndexOf("a"), Count()));
    EXPECT_TRUE(s.Saw("Confirm overwriting of ")) << s.Seen();
  }
  EXPECT_FALSE(HostExists(s.HostPath("SRC/a")));
  EXPECT_EQ(ReadHost(s.HostPath("SRC/b")), "first");
}

TEST_F(OperationTest, AttributesChangeReadOnlyOnlyAndTheRestComesBack) {
  s.MakeFile("SRC/f", "x");
  s.ListDir("SRC");
  LaterText("R");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('A', 1, Count()));
  EXPECT_TRUE(s.Saw("Hit new attributes: A")) << s.Seen();
  EXPECT_EQ(StatOf(s.HostPath("SRC/f")).st_mode & 0222, 0u);
  // Hidden cannot be given on the host: the input comes back until Esc.
  s.ListDir("SRC");
  LaterText("RH");
  HeadlessQueueKey(kKeyEnter);
  HeadlessQueueKey(kKeyEsc);
  EXPECT_FALSE(TaggedOperation('A', 1, Count()));
  EXPECT_TRUE(s.Saw("Hit new attributes: RA"));
  EXPECT_TRUE(HostExists(s.HostPath("SRC/f")));
  EXPECT_EQ(StatOf(s.HostPath("SRC/f")).st_mode & 0222, 0u);
  // R twice cancels itself: writable again.
  s.ListDir("SRC");
  LaterText("RR");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('A', 1, Count()));
  EXPECT_NE(StatOf(s.HostPath("SRC/f")).st_mode & 0200, 0u);
}

TEST(DeleteFile, ReadOnlyGoesAndAFailureKeepsItReadOnly) {
  FileScreen s({"SRC"});
  s.MakeFile("SRC/ro", "r");
  chmod(s.HostPath("SRC/ro").c_str(), 0444);
  EXPECT_EQ(DeleteFile("C:\\SRC\\ro"), kDosOk);
  EXPECT_FALSE(HostExists(s.HostPath("SRC/ro")));
  EXPECT_EQ(DeleteFile("C:\\SRC\\none"), kDosFileNotFound);
  EXPECT_EQ(DeleteFile("C:\\SRC"), kDosAccessDenied);  // never a directory
}

}  // namespace
