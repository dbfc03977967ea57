#include "tree/structure_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "screen/console.h"
#include "screen/dialogs.h"
#include "screen/reporter.h"
#include "screen/screen.h"
#include "tree/tree_edits.h"
#include "tree/tree_testing.h"

using namespace tree_testing;

namespace {

Bytes Concat(std::initializer_list<std::string_view> parts) {
  Bytes bytes;
  for (auto part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

const Bytes kExample = {0x03, 0x44, 0x4F, 0x53, 0x10, 0x04, 0x55, 0x54, 0x49, 0x4C,
                        0x10, 0x03, 0x57, 0x49, 0x4E, 0x10, 0x00, 0x00, 0x01, 0x41,
                        0x10, 0x01, 0x42, 0x10, 0x00, 0x00, 0x00, 0x00};
const char* const kExampleOutline = "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 B 3,20 WIN 4,5";

struct StructureFile : ::testing::Test {
  TreeDrive drive;
};

// The file's place comes from the DOS layer's own call: a file of the
// user's cache, never an entry of the drive.
TEST_F(StructureFile, PathIsTheDrivesCacheFile) {
  std::string expected;
  ASSERT_EQ(DosCacheFilePath('C', CacheFileKind::kStructure, expected), kDosOk);
  EXPECT_EQ(StructureFilePath(), expected);
  EXPECT_EQ(expected.rfind(drive.cache + "/zav/", 0), 0u) << expected;
}

TEST_F(StructureFile, ExampleSerialisesToTheGivenBytesAndReadsBack) {
  drive.MakeDirs({"DOS", "UTIL/A", "UTIL/B", "WIN"});
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(SerializeTree(), kExample);
  EXPECT_FALSE(TreeFileExists());
  SaveTree();
  EXPECT_TRUE(tree.treeSaved);
  EXPECT_TRUE(TreeFileExists());
  EXPECT_EQ(FileBytes(), kExample);
  EXPECT_NE(drive.console.find("Saving structure"), std::string::npos);

  EXPECT_TRUE(BuildTree(true));
  EXPECT_TRUE(tree.treeFromFile);
  EXPECT_TRUE(tree.treeSaved);
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_EQ(Describe(), kExampleOutline);
  EXPECT_EQ(tree.builtNodeCount, 6);
}

TEST_F(StructureFile, RootAloneIsOneZeroByte) {
  EXPECT_TRUE(BuildTree(false));
  EXPECT_EQ(SerializeTree(), Bytes{0});
  BuildFromBytes({0});
  EXPECT_EQ(Names(), "C:\\");
  EXPECT_EQ(CheckLayout(), "");
}

TEST_F(StructureFile, NamesAndAttributesRoundTrip) {
  std::string longName(255, 'N');
  std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 w\xC3\xB6rld";
  Bytes bytes = Concat({"\x03", "DOS", "\x13",  // read-only, hidden
                        "\xFF", longName, "\x10", std::string_view("\0", 1)});
  bytes.push_back(static_cast<uint8_t>(utf8.size()));
  bytes.insert(bytes.end(), utf8.begin(), utf8.end());
  bytes.insert(bytes.end(), {0x16, 0x00, 0x00, 0x00});  // DOS's list, then two leaves
  BuildFromBytes(bytes);
  ASSERT_EQ(CheckLayout(), "");
  EXPECT_EQ(tree.treeRoot->firstChild->attr, 0x13);
  EXPECT_NE(FindNode("C:\\" + longName), nullptr);
  EXPECT_EQ(PathOfNode(tree.treeRoot->firstChild->firstChild), "C:\\DOS\\" + utf8);
  EXPECT_EQ(SerializeTree(), bytes);
}

TEST_F(StructureFile, FilesLargerThanTheOldBufferAreReadWhole) {
  std::vector<std::string> rows;
  for (int i = 0; i < 3000; ++i) rows.push_back("directory" + std::to_string(i));
  BuildOutline(rows);
  SaveTree();
  ASSERT_GT(FileBytes().size(), 16384u);
  EXPECT_TRUE(BuildTree(true));
  EXPECT_EQ(tree.nodeCount, 3001);
  EXPECT_EQ(NodeName(tree.lastNode), "directory2999");
}

struct DamageCase {
  const char* what;
  Bytes bytes;
  const char* names;  // the tree read
};

TEST_F(StructureFile, DamagedDataGivesWhatWasReadBeforeIt) {
  const DamageCase cases[] = {
      {"empty file", {}, "C:\\"},
      {"lists missing at the end", Concat({"\x01""A\x10\x01""B\x10"}), "C:\\ A B"},
      {"record past the end", Concat({"\x01""A\x10\x09""BC"}), "C:\\ A"},
      {"attribute byte missing", Concat({"\x01""A\x10\x01""B"}), "C:\\ A"},
      {"damage ends the whole read",
       Concat({"\x01""A\x10", std::string_view("\0", 1), "\x05""X\x10"}), "C:\\ A"},
      {"backslash in a name", Concat({"\x01""A\x10\x03""B\\C\x10\x01""D\x10"}), "C:\\ A"},
      {"NUL in a name", Concat({"\x01""A\x10\x03""B", std::string_view("\0", 1), "C\x10"}), "C:\\ A"},
      {"dot-dot", Concat({"\x01""A\x10\x02..\x10\x01""D\x10"}), "C:\\ A"},
      // "X/.." would name X's parent: a deletion there must never happen.
      {"slash in a short name at the end", Concat({"\x01""A\x10\x04""X/..\x10"}), "C:\\ A"},
      {"slash in a long name",
       Concat({"\x01""A\x10\x0B""abcdefg/hij\x10", std::string(12, '\0')}), "C:\\ A"},
      {"entry without the directory bit is skipped",
       Concat({"\x01""F\x20\x01""D\x10", std::string_view("\0\0", 2)}), "C:\\ D"},
      {"trailing garbage is not read", Concat({std::string_view("\0", 1), "\x01""A\x10"}), "C:\\"},
  };
  for (const auto& c : cases) {
    BuildFromBytes(c.bytes);
    EXPECT_EQ(CheckLayout(), "") << c.what;
    EXPECT_EQ(Names(), c.names) << c.what;
  }
}

struct UnwritableCase {
  const char* what;
  void (*spoil)(DirNode* node);  // applied to UTIL
};

// A node the reader would not take back is left out with its subtree: the
// rest of the file still reads as the tree it was.
TEST_F(StructureFile, NodesTheFileCannotCarryAreLeftOutWithTheirSubtrees) {
  const UnwritableCase cases[] = {
      {"empty name", [](DirNode* n) { ASSERT_TRUE(SetNodeName(n, "")); }},
      {"backslash", [](DirNode* n) { ASSERT_TRUE(SetNodeName(n, "U\\V")); }},
      {"slash", [](DirNode* n) { ASSERT_TRUE(SetNodeName(n, "U/V")); }},
      {"dot-dot", [](DirNode* n) { ASSERT_TRUE(SetNodeName(n, "..")); }},
      {"no directory bit", [](DirNode* n) { n->attr = kAttrArchive; }},
  };
  for (const auto& c : cases) {
    BuildOutline({"DOS", "UTIL", " A", "  X", " B", "WIN", " W"});
    c.spoil(FindNode("C:\\UTIL"));
    Bytes bytes = SerializeTree();
    BuildFromBytes(bytes);
    EXPECT_EQ(CheckLayout(), "") << c.what;
    EXPECT_EQ(Names(), "C:\\ DOS WIN W") << c.what;
    EXPECT_EQ(SerializeTree(), bytes) << c.what;
  }
}

TEST_F(StructureFile, NodesBeyondThePathLimitAreLeftOut) {
  // 15 levels of 255-byte names: a path of 3842 bytes, room for one more
  // short level but not for a long one.
  std::vector<std::string> rows;
  for (size_t level = 0; level < 15; ++level) {
    rows.push_back(std::string(level, ' ') + std::string(255, static_cast<char>('a' + level)));
  }
  rows.push_back(std::string(15, ' ') + "Z");
  rows.push_back(std::string(16, ' ') + "Q");
  rows.push_back(std::string(15, ' ') + "LAST");
  BuildOutline(rows);
  ASSERT_EQ(tree.nodeCount, 19);
  DirNode* z = tree.treeRoot;
  while (z->firstChild) z = z->firstChild;
  z = z->parent;
  ASSERT_EQ(NodeName(z), "Z");
  ASSERT_TRUE(SetNodeName(z, std::string(255, 'z')));  // its path: 4098 bytes
  BuildFromBytes(SerializeTree());
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_EQ(tree.nodeCount, 17);
  EXPECT_EQ(NodeName(tree.lastNode), "LAST");
}

TEST_F(StructureFile, RandomBytesNeverBreakTheTree) {
  std::mt19937 random(20240229);
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes(random() % 200);
    // Mostly short lengths and small bytes, so that records often fit.
    for (auto& b : bytes) b = static_cast<uint8_t>(random() % 4 == 0 ? random() % 256 : random() % 5);
    BuildFromBytes(bytes);
    ASSERT_EQ(CheckLayout(), "") << "round " << round;
    for (const DirNode* n = tree.treeRoot->next; n; n = n->next) ASSERT_GT(n->nameLength, 0);
  }
}

TEST_F(StructureFile, UnreadableFileIsScannedInstead) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  drive.MakeDirs({"DOS"});
  WriteFileBytes(kExample);
  ASSERT_EQ(::chmod(HostFilePath().c_str(), 0), 0);
  EXPECT_TRUE(TreeFileExists());
  EXPECT_TRUE(BuildTree(true));
  EXPECT_FALSE(tree.treeFromFile);
  EXPECT_EQ(Names(), "C:\\ DOS");
}

TEST_F(StructureFile, FailedSaveInAReadOnlyFolderIsTold) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WriteFileBytes(kExample);
  std::string folder = std::filesystem::path(HostFilePath()).parent_path();
  BuildOutline({"OTHER"});
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  tree.treeSaved = false;
  SaveTree();
  ::chmod(folder.c_str(), 0700);
  EXPECT_TRUE(tree.treeSaved);
  EXPECT_EQ(drive.errors, "Structure file is read-only\n");
  EXPECT_EQ(FileBytes(), kExample);
}

// No XDG_CACHE_HOME and a HOME that does not exist: the tree is not saved,
// the user is told once instead of asked, and the home is not made.
TEST_F(StructureFile, WithoutACacheFolderTheEndTellsInsteadOfAsking) {
  const std::string home = drive.base + "/gone-home";
  const char* oldHome = ::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  ::unsetenv("XDG_CACHE_HOME");
  ::setenv("HOME", home.c_str(), 1);
  BuildOutline({"DOS"});
  tree.treeSaved = false;
  tree.builtNodeCount = 2;
  SaveTreeOnExit();  // no key queued: a question would fail the test
  SaveTree();
  ::setenv("HOME", savedHome.c_str(), 1);
  ::setenv("XDG_CACHE_HOME", drive.cache.c_str(), 1);
  EXPECT_EQ(drive.errors, std::string(kNoCacheMessage) + "\n");
  EXPECT_EQ(drive.console.find("Saving structure"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(home));
}

// A save that fails is told, on the console or in a message box, and the
// old file stays; the program goes on.
TEST_F(StructureFile, FailedWriteIsToldAndLeavesTheOldFile) {
  // A file-size limit makes the write fail even for root.
  WriteFileBytes(kExample);
  std::vector<std::string> rows;
  for (int i = 0; i < 100; ++i) rows.push_back("directory" + std::to_string(i));
  BuildOutline(rows);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  tree.treeSaved = false;
  SaveTree();
  reporter = kScreenBoxes;
  SaveTree();
  reporter = kConsoleLines;
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(tree.treeSaved);
  EXPECT_EQ(FileBytes(), kExample);
  EXPECT_EQ(drive.console, "Saving structure\n");
  EXPECT_EQ(drive.errors, "Unable to save structure\n");
  EXPECT_EQ(HeadlessBeeps(), 1) << "the browse beeps and shows the message";
}

TEST_F(StructureFile, AFullDiskIsToldAndLeavesTheOldFileAndNoTemporaryOne) {
  const std::string folder = std::filesystem::path(HostFilePath()).parent_path();
  std::filesystem::create_directories(folder);
  TmpfsMount small(folder, "16k");
  if (!small.made) GTEST_SKIP() << "cannot mount a small file system here";
  DosSetDriveMap("C=" + drive.root);  // the namespace numbers its mounts afresh
  WriteFileBytes(kExample);
  std::vector<std::string> rows;
  for (int i = 0; i < 400; ++i) rows.push_back(std::string(200, 'd') + std::to_string(i));
  BuildOutline(rows);
  SaveTree();
  reporter = kScreenBoxes;
  SaveTree();
  reporter = kConsoleLines;
  EXPECT_EQ(FileBytes(), kExample);
  EXPECT_EQ(drive.errors, "Unable to save structure\n");
  EXPECT_EQ(HeadlessBeeps(), 1) << "the browse beeps and shows the message";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
  EXPECT_EQ(left.size(), 1u) << "only the old file stays: " << testing::PrintToString(left);
}

TEST_F(StructureFile, SaveWhereTheCacheCannotBeMadeIsTold) {
  // The cache's folder is a file: no structure file can be written.
  std::filesystem::create_directories(drive.cache);
  std::ofstream(drive.cache + "/zav") << "not a folder";
  BuildOutline({"DOS"});
  SaveTree();
  EXPECT_EQ(drive.console, "Saving structure\n");
  EXPECT_EQ(drive.errors, "Unable to save structure\n");
}

TEST_F(StructureFile, FileThatCannotBeReadIsScannedInstead) {
  // A folder where the file should be: it opens, but reading fails.
  drive.MakeDirs({"DOS"});
  std::filesystem::create_directories(HostFilePath());
  EXPECT_TRUE(BuildTree(true));
  EXPECT_FALSE(tree.treeFromFile);
  EXPECT_EQ(Names(), "C:\\ DOS");
  EXPECT_EQ(CheckLayout(), "");
}

// The file holds names, never columns: it reads and writes alike at every
// level width, and the columns follow the width in force.
TEST_F(StructureFile, TheFileIsTheSameAtEveryLevelWidth) {
  for (int width : {15, 27, 40}) {
    SCOPED_TRACE(width);
    tree.levelWidth = static_cast<uint8_t>(width);
    BuildFromBytes(kExample);
    EXPECT_EQ(CheckLayout(), "");
    EXPECT_EQ(SerializeTree(), kExample);
    EXPECT_EQ(NodeColumn(FindNode("C:\\UTIL\\A")), width + 5);
  }
  tree.levelWidth = kDefaultLevelWidth;
}

struct ExitCase {
  const char* what;
  bool fileExists;
  bool saveOn;       // no /N
  bool saved;        // treeSaved before
  Bytes built;       // the tree as built
  bool addChild;     // a directory created after the build
  const char* keys;  // answers to the question
  bool asked;
  bool written;
};

TEST_F(StructureFile, SaveTreeOnExitRules) {
  const Bytes two = OutlineBytes({"DOS"});
  const Bytes kMarker = OutlineBytes({"MARK"});
  const ExitCase cases[] = {
      {"changed, file exists: saved without a question", true, true, false, two, false, "", false, true},
      {"changed, no file, answer Y", false, true, false, two, false, "Y", true, true},
      {"changed, no file, answer N", false, true, false, two, false, "N", true, false},
      {"other keys are ignored", false, true, false, two, false, "xY", true, true},
      {"option N", true, false, false, two, false, "", false, false},
      {"unchanged", true, true, true, two, false, "", false, false},
      {"root alone", true, true, false, {0}, false, "", false, false},
      {"built as the root alone, grown since", true, true, false, {0}, true, "", false, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(HostFilePath());
    if (c.fileExists) WriteFileBytes(kMarker);
    BuildFromBytes(c.built);
    if (c.addChild) {
      DirNode* parent = tree.treeRoot;
      ASSERT_TRUE(AddChild(parent, "NEW"));
    }
    session.saveEnabled = c.saveOn;
    tree.treeSaved = c.saved;
    reporter = kScreenBoxes;
    // Without a question the probe key stays in the keyboard buffer.
    HeadlessQueueText(c.asked ? c.keys : "Y");
    SaveTreeOnExit();
    reporter = kConsoleLines;
    // Once saving applies, the tree counts as saved whatever the answer.
    EXPECT_EQ(tree.treeSaved, c.saved || c.asked || c.written) << c.what;
    EXPECT_EQ(KeyWaiting(), !c.asked) << c.what;
    FlushKeys();
    bool written = TreeFileExists() && FileBytes() != kMarker;
    EXPECT_EQ(written, c.written) << c.what;
    if (written) {
      EXPECT_EQ(FileBytes(), SerializeTree()) << c.what;
    }
  }
  session.saveEnabled = true;
}

TEST_F(StructureFile, TheQuestionIsAskedOnce) {
  BuildOutline({"DOS"});
  tree.treeSaved = false;
  reporter = kScreenBoxes;
  HeadlessQueueText("N");
  SaveTreeOnExit();
  HeadlessQueueText("Y");
  SaveTreeOnExit();
  reporter = kConsoleLines;
  EXPECT_FALSE(TreeFileExists());
  EXPECT_TRUE(KeyWaiting()) << "the second call asked nothing";
}

}  // namespace

namespace {

// The peak memory of building the tree from the file, in a child process
// of its own (the test's own peak says nothing), in MiB; -1 when the
// build failed.
long PeakMibOfBuildingFromTheFile(bool& fromFile) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    long result[2] = {-1, 0};
    if (BuildTree(true)) {
      struct rusage usage {};
      getrusage(RUSAGE_SELF, &usage);
      result[0] = usage.ru_maxrss / 1024;
      result[1] = tree.treeFromFile;
    }
    if (write(channel[1], result, sizeof result) != sizeof result) _exit(2);
    _exit(0);
  }
  close(channel[1]);
  long result[2] = {-1, 0};
  if (read(channel[0], result, sizeof result) != sizeof result) result[0] = -1;
  close(channel[0]);
  waitpid(child, nullptr, 0);
  fromFile = result[1] != 0;
  return result[0];
}

TEST_F(StructureFile, AHugeFileIsDamageReadWithoutTakingItsSize) {
  drive.MakeDirs({"DOS"});
  WriteFileBytes(kExample);
  struct Case {
    const char* what;
    off_t size;
    bool fromFile;  // else scanned
  };
  const Case cases[] = {
      // The example, then nothing but zeros: what follows the tree is never read.
      {"3 GiB, the tree first", off_t{3} << 30, true},
      // More than the arena could ever hold: damage, the drive is scanned.
      {"5 GiB", off_t{5} << 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(truncate(HostFilePath().c_str(), c.size), 0);
    bool fromFile = false;
    long peak = PeakMibOfBuildingFromTheFile(fromFile);
    EXPECT_GE(peak, 0);
    // Far below the file's size, with room for a sanitizer's own memory.
    EXPECT_LT(peak, 1024);
    EXPECT_EQ(fromFile, c.fromFile);
  }
}

}  // namespace
