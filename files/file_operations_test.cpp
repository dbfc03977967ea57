#include "files/file_operations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "files/files_testing.h"
#include "tree/dir_times.h"
#include "tree/structure_file.h"
#include "tests/support/test_support.h"

namespace {

using files_testing::FileScreen;
using files_testing::HostExists;
using files_testing::ReadHost;
using files_testing::StatOf;

// Text for the prompts of the operation: it comes after the operation
// started (or, later still, after its first file), since keys typed ahead
// of a file are dropped.
void LaterText(std::string_view text, uint64_t afterMs = 500) {
  HeadlessQueueKeyAt(static_cast<unsigned char>(text[0]), NowMs() + afterMs);
  HeadlessQueueText(text.substr(1));
}

int IndexOf(const std::string& name) {
  for (int i = 1; i <= static_cast<int>(FileCount()); ++i)
    if (FileAt(i).name == name) return i;
  return 0;
}

int Count() { return static_cast<int>(FileCount()); }

// For its life the file can be neither changed nor deleted, not even by
// root; held is false where the host does not allow it (skip then).
struct HeldFile {
  explicit HeldFile(std::string file) : path(std::move(file)) { held = SetImmutable(true); }
  ~HeldFile() {
    if (held) SetImmutable(false);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool SetImmutable(bool on) const {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }
  std::string path;
  bool held = false;
};

// How the host keeps a file of SRC from its operation, done after the list
// was read.
enum class Refusal { kHeldFile, kShutFolder, kVanished };

// SRC holding a, b and keep, listed by name; refused files stay as they
// were, and nothing else on the drive changes.
struct RefusalTest : ::testing::Test {
  FileScreen s{{"SRC", "DST"}};
  AsOrdinaryUser ordinary;  // a shut folder is one for root too
  std::optional<HeldFile> heldFile;

  void SetUp() override {
    settings.sortOrder = "N";
    for (const char* name : {"a", "b", "keep"}) s.MakeFile(std::string("SRC/") + name, name);
    s.MakeFile("DST/other", "other");
    s.ListDir("SRC");
  }
  void TearDown() override { DosChangeDir("C:\\"); }

  // False when the host does not refuse this way here (the test skips).
  bool Refuse(Refusal how) {
    const std::string folder = s.HostPath("SRC");
    switch (how) {
      case Refusal::kHeldFile: return heldFile.emplace(folder + "/b").held;
      case Refusal::kShutFolder:  // a folder root may still write to counts as not shut
        return ::chmod(folder.c_str(), 0555) == 0 &&
               ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0;
      case Refusal::kVanished: return std::filesystem::remove(folder + "/b");
    }
    return false;
  }
  // The drive but for the files of SRC, which the tests look at by name.
  FolderDigest Around() const {
    return DigestFolder(s.base, {s.cache, s.HostPath("SRC/a"), s.HostPath("SRC/b"), s.HostPath("SRC/keep")});
  }
  // The files of SRC as the window lists them on reading again.
  std::string ListedAgain() {
    s.ListDir("SRC");
    return files_testing::ListedNames();
  }
};

struct DeleteCase {
  const char* name;
  Refusal refusal;
  bool allTagged;    // keep tagged too: the one deletion of every listed file
  const char* left;  // the files listed afterwards
  bool told;         // "Some files could not be deleted" shown
  friend void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }
};

// a and b tagged, or every file; b refused or gone, or all of SRC shut.
constexpr DeleteCase kDeleteCases[] = {
    {"HeldFile", Refusal::kHeldFile, false, "b keep", true},
    {"HeldFileAllTagged", Refusal::kHeldFile, true, "b", true},
    {"ShutFolder", Refusal::kShutFolder, false, "a b keep", true},
    {"ShutFolderAllTagged", Refusal::kShutFolder, true, "a b keep", true},
    {"VanishedFile", Refusal::kVanished, false, "keep", false},
    {"VanishedFileAllTagged", Refusal::kVanished, true, "", false},
};

struct RefusedDeleteTest : RefusalTest, ::testing::WithParamInterface<DeleteCase> {};

TEST_P(RefusedDeleteTest, TheOthersGoAndOneMessageTellsOfTheRefused) {
  const DeleteCase& c = GetParam();
  if (c.allTagged) {
    ReverseTags(Count());
  } else {
    FileScreen::Tag({"a", "b"});
  }
  if (!Refuse(c.refusal)) GTEST_SKIP() << "the host does not refuse that here";
  const FolderDigest before = Around();
  HeadlessQueueKey(U'Y');
  EXPECT_FALSE(TaggedOperation('D', 1, Count()));
  EXPECT_EQ(s.Saw("Some files could not be deleted"), c.told) << s.Seen();
  EXPECT_EQ(ListedAgain(), c.left);
  EXPECT_EQ(DigestChanges(before, Around()), "");
  if (c.refusal == Refusal::kHeldFile) {
    EXPECT_EQ(ReadHost(s.HostPath("SRC/b")), "b");
  }
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedDeleteTest, ::testing::ValuesIn(kDeleteCases),
                         [](const auto& refusal) { return std::string(refusal.param.name); });

struct RenameCase {
  const char* name;
  Refusal refusal;
  bool bothTagged;      // b too, renamed after a
  const char* message;  // shown at the end
  const char* left;     // the files listed afterwards
  friend void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }
};

// Each file given a new name (the highlighted a, or a and b); the refused
// ones keep theirs.
constexpr RenameCase kRenameCases[] = {
    {"HeldFile", Refusal::kHeldFile, false, "Not renamed: b (access denied)", "a b keep"},
    {"ShutFolder", Refusal::kShutFolder, false, "Not renamed: a (access denied)", "a b keep"},
    {"ShutFolderBothTagged", Refusal::kShutFolder, true, "Not renamed: a (access denied) and 1 more",
     "a b keep"},
    {"VanishedFile", Refusal::kVanished, false, "Not renamed: b (file not found)", "a keep"},
};

struct RefusedRenameTest : RefusalTest, ::testing::WithParamInterface<RenameCase> {};

TEST_P(RefusedRenameTest, TheMessageNamesTheFileAndNothingChanges) {
  const RenameCase& c = GetParam();
  const bool onB = c.refusal != Refusal::kShutFolder;  // the refusal falls on b alone
  if (c.bothTagged) FileScreen::Tag({"a", "b"});
  if (!Refuse(c.refusal)) GTEST_SKIP() << "the host does not refuse that here";
  const FolderDigest before = DigestFolder(s.base, {s.cache});
  LaterText("new");
  HeadlessQueueKey(kKeyEnter);
  if (c.bothTagged) {
    LaterText("newer", 1000);
    HeadlessQueueKey(kKeyEnter);
  }
  EXPECT_FALSE(TaggedOperation('R', onB ? IndexOf("b") : IndexOf("a"), Count()));
  EXPECT_TRUE(s.Saw(c.message)) << s.Seen();
  EXPECT_EQ(ListedAgain(), c.left);
  EXPECT_EQ(DigestChanges(before, DigestFolder(s.base, {s.cache})), "");
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedRenameTest, ::testing::ValuesIn(kRenameCases),
                         [](const auto& refusal) { return std::string(refusal.param.name); });

// A name a folder has: the overwriting is confirmed, but a folder is never
// deleted for a file, so the file keeps its name and the folder its files.
TEST_F(RefusalTest, RenameOntoAFolderIsRefusedAfterTheQuestion) {
  s.MakeFile("SRC/SUB/inside", "inside");
  const FolderDigest before = DigestFolder(s.base, {s.cache});
  LaterText("SUB");
  HeadlessQueueKey(kKeyEnter);
  HeadlessQueueKey(U'Y');
  EXPECT_FALSE(TaggedOperation('R', IndexOf("a"), Count()));
  EXPECT_TRUE(s.Saw("Confirm overwriting of ")) << s.Seen();
  EXPECT_TRUE(s.Saw("Not renamed: a (access denied)")) << s.Seen();
  EXPECT_EQ(DigestChanges(before, DigestFolder(s.base, {s.cache})), "");
}

// An answer refused, by the program or the host, brings the input back as
// it was typed: End and A add to it (archive is kept as it is, so A
// changes nothing), which is refused again until Esc.
TEST_F(RefusalTest, ARefusedAttributeAnswerComesBackAsTyped) {
  struct Case {
    const char* typed;
    std::optional<Refusal> refusal;
  };
  for (const Case& c : {Case{"H", {}}, Case{"S", {}}, Case{"D", {}}, Case{"V", {}}, Case{"RD", {}},
                        Case{"R", Refusal::kHeldFile}, Case{"R", Refusal::kVanished}}) {
    SCOPED_TRACE(c.typed);
    HeadlessRecordScreens(true);  // this answer's screens only
    s.ListDir("SRC");
    if (c.refusal && !Refuse(*c.refusal)) continue;  // the host does not refuse that here
    const FolderDigest before = DigestFolder(s.base, {s.cache});
    LaterText(c.typed);
    HeadlessQueueKey(kKeyEnter);
    HeadlessQueueKey(ExtendedKey(kScanEnd));
    HeadlessQueueKey(U'A');
    HeadlessQueueKey(kKeyEnter);
    HeadlessQueueKey(kKeyEsc);
    EXPECT_FALSE(TaggedOperation('A', IndexOf("b"), Count()));
    EXPECT_TRUE(s.Saw("Hit new attributes: " + std::string(c.typed) + "A")) << s.Seen();
    EXPECT_FALSE(KeyWaiting());  // the Esc answered the input
    EXPECT_EQ(DigestChanges(before, DigestFolder(s.base, {s.cache})), "");
    heldFile.reset();
  }
}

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

// A user's files in a drive's root named as the DOS program named its
// structure and times files: C and D act on them, and the tree's own files
// in the cache stay as they were.
TEST_F(OperationTest, FilesNamedLikeTheStructureFileAreTheUsersOwn) {
  s.MakeFile("ZOZADUR.DAT", "the user's own");
  s.MakeFile("zozadur.tim", "the user's times");
  s.MakeFile("other", "not tagged: the files go one by one");
  tree.treeSaved = false;
  SaveTree();
  const std::string structure = ReadHost(StructureFilePath());
  ASSERT_FALSE(structure.empty());
  s.ListDir("");
  FileScreen::Tag({"ZOZADUR.DAT", "zozadur.tim"});
  HeadlessQueueKey(ExtendedKey(kScanHome));
  HeadlessQueueText("DST");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_FALSE(TaggedOperation('C', 1, Count()));
  EXPECT_EQ(ReadHost(s.HostPath("DST/ZOZADUR.DAT")), "the user's own");
  EXPECT_EQ(ReadHost(s.HostPath("DST/zozadur.tim")), "the user's times");
  HeadlessQueueKey(U'Y');
  EXPECT_FALSE(TaggedOperation('D', 1, Count()));
  EXPECT_FALSE(HostExists(s.HostPath("ZOZADUR.DAT")));
  EXPECT_FALSE(HostExists(s.HostPath("zozadur.tim")));
  EXPECT_TRUE(HostExists(s.HostPath("other")));
  EXPECT_EQ(ReadHost(StructureFilePath()), structure);
  EXPECT_TRUE(HostExists(TimesFilePath()));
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

// The new name is the old one with only what was typed: End and Enter
// rename nothing, End and Z add the Z alone, also to a name with blanks at
// its ends or bytes that are no UTF-8.
TEST_F(OperationTest, RenameChangesOnlyWhatIsTyped) {
  struct Case {
    std::string name, typed, renamed;
  };
  const Case cases[] = {
      {" blank ", "", " blank "},
      {"caf\xE9.txt", "", "caf\xE9.txt"},
      {" blank ", "Z", " blank Z"},
      {"caf\xE9.txt", "Z", "caf\xE9.txtZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name) + " + " + c.typed);
    s.MakeFile("SRC/" + c.name, "x");
    s.ListDir("SRC");
    HeadlessRecordScreens(true);
    HeadlessQueueKeyAt(ExtendedKey(kScanEnd), NowMs() + 500);
    HeadlessQueueText(c.typed);
    HeadlessQueueKey(kKeyEnter);
    EXPECT_FALSE(TaggedOperation('R', IndexOf(c.name), Count()));
    EXPECT_FALSE(s.Saw("Not renamed")) << s.Seen();
    EXPECT_EQ(ReadHost(s.HostPath("SRC/" + c.renamed)), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.HostPath("SRC")),
                            std::filesystem::directory_iterator()), 1);
    std::filesystem::remove(s.HostPath("SRC/" + c.renamed));
  }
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

// Another program swaps the entry a command has checked for a link to a
// folder outside the drive, just before the command changes it: whatever
// the command does then, nothing outside changes.
struct SwapCase {
  const char* name;
  char command;
  const char* victim;   // the entry swapped, relative to the drive
  const char* outside;  // the file the link points to: "readonly" or "writable"
  const char* typed;    // the answers, after the operation started (Esc: \x1b)
  bool toTarget;        // the target choice goes Up, to DST
  friend void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }
};

// Each command that changes an entry after a look at it: A sets or clears
// read-only, D clears it before deleting, and R, C and M onto a read-only
// file replace it.
constexpr SwapCase kSwapCases[] = {
    {"AttributesSetReadOnly", 'A', "SRC/f", "writable", "R\r\x1b", false},
    {"DeleteClearsReadOnly", 'D', "SRC/f", "readonly", "y", false},
    {"RenameOntoReadOnly", 'R', "SRC/b", "readonly", "b\rY", false},
    {"CopyOntoReadOnly", 'C', "DST/f", "readonly", "Y", true},
    {"MoveOntoReadOnly", 'M', "DST/f", "readonly", "Y", true},
};

struct SwappedEntryTest : ::testing::TestWithParam<SwapCase> {
  FileScreen s{{"SRC", "DST"}};
  std::string outside = s.base + "/outside";
  struct stat victimFolder {};

  static SwappedEntryTest* current;

  void SetUp() override {
    std::filesystem::create_directory(outside);
    for (const char* name : {"readonly", "writable"}) {
      std::ofstream(outside + "/" + name) << name;
      chmod((outside + "/" + name).c_str(), std::string_view(name) == "readonly" ? 0444 : 0644);
    }
    current = this;
  }
  void TearDown() override {
    dosEntryCheckedHook = nullptr;
    chmod((outside + "/readonly").c_str(), 0644);
  }

  // The names, modes and contents of the outside folder.
  std::string OutsideDigest() const {
    std::vector<std::string> rows;
    for (const auto& item : std::filesystem::directory_iterator(outside)) {
      const std::string path = item.path().string();
      rows.push_back(item.path().filename().string() + " " +
                     std::to_string(StatOf(path).st_mode) + " " + ReadHost(path));
    }
    std::sort(rows.begin(), rows.end());
    std::string digest;
    for (const std::string& row : rows) digest += row + "\n";
    return digest;
  }

  // Swaps the victim for the link, the first time it is reached.
  static void Swap(int folder, const char* name) {
    const SwappedEntryTest& t = *current;
    const std::string victim = GetParam().victim;
    struct stat st;
    if (fstat(folder, &st) != 0 || st.st_ino != t.victimFolder.st_ino || victim.substr(4) != name)
      return;
    dosEntryCheckedHook = nullptr;
    unlinkat(folder, name, 0);
    EXPECT_EQ(symlinkat((t.outside + "/" + GetParam().outside).c_str(), folder, name), 0) << "the swap";
  }
};
SwappedEntryTest* SwappedEntryTest::current = nullptr;

TEST_P(SwappedEntryTest, NothingOutsideChanges) {
  const SwapCase& c = GetParam();
  s.MakeFile("SRC/f", "source");
  s.MakeFile(c.victim, "victim");
  if (c.command != 'A') chmod(s.HostPath(c.victim).c_str(), 0444);
  const std::string before = OutsideDigest();
  lstat(s.HostPath(std::string(c.victim).substr(0, 3)).c_str(), &victimFolder);
  s.ListDir("SRC");
  if (c.toTarget) {
    HeadlessQueueKey(ExtendedKey(kScanUp));
    HeadlessQueueKey(kKeyEnter);
  }
  const std::string typed = c.typed;
  HeadlessQueueKeyAt(static_cast<unsigned char>(typed[0]), NowMs() + 500);
  for (char key : typed.substr(1))
    HeadlessQueueKey(key == '\r' ? kKeyEnter : key == '\x1b' ? kKeyEsc : key);
  dosEntryCheckedHook = Swap;
  TaggedOperation(c.command, IndexOf("f"), Count());
  EXPECT_EQ(dosEntryCheckedHook, nullptr) << "the entry was never reached";
  EXPECT_EQ(OutsideDigest(), before) << s.Seen();
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, SwappedEntryTest, ::testing::ValuesIn(kSwapCases),
                         [](const auto& param) { return std::string(param.param.name); });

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
