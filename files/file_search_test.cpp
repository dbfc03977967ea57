#include "files/file_search.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dirops/subtree.h"
#include "files/file_list.h"
#include "core/globals.h"
#include "core/settings.h"
#include "host/dos.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"
#include "tree/scan.h"
#include "tree/tree_testing.h"
#include "treeview/view_testing.h"

namespace {

using view_testing::CursorAt;
using view_testing::Node;

// The tree screen over C:\ DOS UTIL (A, B) WIN, with files on the disk:
// UTIL\B is in the tree but missing on the disk.
struct FileSearchTest : ::testing::Test {
  FileSearchTest() {
    screen.MakeDirs({"DOS", "UTIL/A", "WIN"});
    for (const char* file : {"AUTOEXEC.BAT", "DOS/readme.txt", "UTIL/X.BAT", "UTIL/Y.BAT",
                             "UTIL/A/Z.bat", "WIN/W.BAT"})
      screen.MakeFile(file);
    InstallTreeCommands(kSearchCommands);
    ResetFileState();
    session.searchName.clear();
  }
  // F9 with the name typed (Esc: escapes the prompt instead).
  void SearchFor(std::string_view name, bool escape = false) {
    HeadlessQueueKey(ExtendedKey(kScanF9));
    HeadlessQueueKey(MakeKey(0x1D, 0x19));  // Ctrl-Y clears the name offered
    HeadlessQueueText(name);
    HeadlessQueueKey(escape ? kKeyEsc : kKeyEnter);
    if (!escape) HeadlessQueueKey(kKeyEsc);  // closes the file window on the match
    screen.Run({});
  }
  // F9 for a name that no file has: the message box waits its 1.5 s (a key
  // would end it and be dropped with the type-ahead).
  void SearchMissing(std::string_view name) {
    HeadlessQueueKey(ExtendedKey(kScanF9));
    HeadlessQueueKey(MakeKey(0x1D, 0x19));
    HeadlessQueueText(name);
    HeadlessQueueKey(kKeyEnter);
    HeadlessQueueKeyAt(kKeyEsc, NowMs() + 5000);
    TreeKeyLoop();
  }
  void Repeat() { screen.Run({CtrlKey('L'), kKeyEsc}); }
  // Ctrl-L that finds nothing, as SearchMissing.
  uint64_t RepeatMissing() {
    const uint64_t before = NowMs();
    HeadlessQueueKey(CtrlKey('L'));
    HeadlessQueueKeyAt(kKeyEsc, before + 5000);
    TreeKeyLoop();
    return NowMs() - before;
  }
  void StartAt(const std::string& relative) { screen.StartAt(relative); }
  void MakeFile(const std::string& relative) { screen.MakeFile(relative); }
  std::string Found() { return CursorAt() + "\\" + fileSearch.lastFoundName; }
  view_testing::TreeScreen screen{{"DOS", "UTIL", " A", " B", "WIN"}};
};

// Each match moves the cursor to its directory; Ctrl-L goes on in the
// same directory, then further on, then from the root through the cursor's
// directory; a directory missing on the disk is passed over.
TEST_F(FileSearchTest, MatchesInOutlineOrderAndRoundThroughTheRoot) {
  SearchFor("*.bat");
  EXPECT_EQ(Found(), "C:\\\\AUTOEXEC.BAT");
  EXPECT_EQ(view.lastSearchKind, SearchKind::kFile);
  for (const char* next : {"C:\\UTIL\\X.BAT", "C:\\UTIL\\Y.BAT", "C:\\UTIL\\A\\Z.bat",
                           "C:\\WIN\\W.BAT", "C:\\\\AUTOEXEC.BAT", "C:\\UTIL\\X.BAT"}) {
    Repeat();
    EXPECT_EQ(Found(), next);
  }
  EXPECT_EQ(session.workPath, "C:\\UTIL");
  EXPECT_FALSE(view.repeatSearch);
}

// The second pass ends with the cursor's directory, whose files are all
// candidates then: the file found last is found again.
TEST_F(FileSearchTest, TheSecondPassFindsTheCursorsDirectoryAgain) {
  StartAt("WIN");
  SearchFor("x.bat");
  EXPECT_EQ(Found(), "C:\\UTIL\\X.BAT");
  Repeat();
  EXPECT_EQ(Found(), "C:\\UTIL\\X.BAT");
  EXPECT_EQ(HeadlessBeeps(), 0);
}

// With the cursor on the root there is no second pass.
TEST_F(FileSearchTest, OnTheRootAfterTheLastMatchTheFileIsNotFound) {
  SearchFor("autoexec.*");
  EXPECT_EQ(Found(), "C:\\\\AUTOEXEC.BAT");
  EXPECT_GE(RepeatMissing(), 1500u);
  EXPECT_EQ(CursorAt(), "C:\\");
  EXPECT_EQ(fileSearch.lastFoundName, "");
  // A miss forgets the file found last: Ctrl-L starts afresh.
  Repeat();
  EXPECT_EQ(Found(), "C:\\\\AUTOEXEC.BAT");
}

TEST_F(FileSearchTest, AMissMovesNothingAndKeepsTheName) {
  StartAt("DOS");
  SearchFor("x.bat");
  StartAt("DOS");
  SearchMissing("*.zip");
  EXPECT_EQ(CursorAt(), "C:\\DOS");
  EXPECT_EQ(session.searchName, "*.ZIP");
  EXPECT_EQ(fileSearch.lastFoundName, "");
}

// Names are the host's: long, any case, dot files; no 8.3 cut.
TEST_F(FileSearchTest, LongNamesAndDotFilesAreSearchedAsTheyAre) {
  MakeFile("WIN/VeryLongName.Text");
  MakeFile("DOS/.hidden");
  SearchFor("verylongname.text");
  EXPECT_EQ(Found(), "C:\\WIN\\VeryLongName.Text");
  StartAt("DOS");
  SearchFor("*.*");
  EXPECT_EQ(Found(), "C:\\DOS\\.hidden");
  StartAt("");
  SearchMissing("VERYLONG.TEX");  // the cut name matches nothing
  EXPECT_EQ(fileSearch.lastFoundName, "");
}

TEST_F(FileSearchTest, EscInThePromptSearchesNothingAndKeepsTheName) {
  SearchFor("x.bat");
  StartAt("WIN");
  SearchFor("other", true);
  EXPECT_EQ(session.searchName, "X.BAT");
  EXPECT_EQ(CursorAt(), "C:\\WIN");
  // The prompt offers the name again.
  screen.Run({ExtendedKey(kScanF9), kKeyEnter, kKeyEsc});
  EXPECT_EQ(Found(), "C:\\UTIL\\X.BAT");
}

// Ctrl-L after the cursor moved elsewhere searches the new directory in
// full: the file found last belongs to another one.
TEST_F(FileSearchTest, AfterTheCursorMovedCtrlLSearchesItsDirectoryInFull) {
  SearchFor("*.bat");
  Repeat();
  Repeat();  // C:\UTIL\Y.BAT
  StartAt("UTIL\\A");
  Repeat();
  EXPECT_EQ(Found(), "C:\\UTIL\\A\\Z.bat");
  StartAt("UTIL");
  view.lastSearchKind = SearchKind::kName;  // a jump ran since: Ctrl-L repeats the jump
  session.jumpName = "WI";
  Repeat();
  EXPECT_EQ(CursorAt(), "C:\\WIN");
}

TEST_F(FileSearchTest, SearchFromStopsAtTheStopNodeAfterItsFiles) {
  DirNode* found = nullptr;
  std::string last;
  EXPECT_TRUE(SearchFrom(Node("DOS"), Node("UTIL"), "*.bat", found, last));
  EXPECT_EQ(found, Node("UTIL"));
  EXPECT_EQ(last, "X.BAT");
  EXPECT_TRUE(SearchFrom(Node("UTIL"), Node("UTIL"), "*.bat", found, last));
  EXPECT_EQ(last, "Y.BAT");
  EXPECT_FALSE(SearchFrom(Node("UTIL"), Node("UTIL"), "*.bat", found, last));
  last.clear();
  EXPECT_FALSE(SearchFrom(Node("UTIL\\B"), Node("UTIL\\B"), "*.*", found, last));
  // A name never holds a separator: nothing looks into subdirectories.
  EXPECT_FALSE(SearchFrom(tree.treeRoot, nullptr, "A\\Z.bat", found, last));
  EXPECT_FALSE(SearchFrom(tree.treeRoot, nullptr, "A/Z.bat", found, last));
}

TEST_F(FileSearchTest, OutsideTheBrowseTheStatusAndTheMissAreConsoleLines) {
  reporter = kConsoleLines;
  view.onTreeScreen = false;
  tree.cursorNode = Node("WIN");
  session.searchName = "Z.BAT";
  EXPECT_EQ(SearchFileFromCursor(), Node("UTIL\\A"));
  session.searchName = "nothing";
  screen.console.clear();
  EXPECT_EQ(SearchFileFromCursor(), nullptr);
  EXPECT_EQ(screen.console, "Searching file\n");
  EXPECT_EQ(screen.errors, "File not found\n");
}

}  // namespace

namespace {

// The file window on each match, with the file highlighted: E (an editor
// that notes the name it gets) shows which file that is.
struct FoundFileWindowTest : FileSearchTest {
  FoundFileWindowTest() {
    settings.editorCmd = "echo % >> " + log;
    settings.browserCmd = "echo view % >> " + log;
    settings.archiverCmd = "echo list % >> " + log;
  }
  std::string Log() {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string log = screen.base + "/log";
};

TEST_F(FoundFileWindowTest, EachMatchOpensTheWindowOnItAndCtrlLGoesOn) {
  HeadlessQueueKey(ExtendedKey(kScanF9));
  HeadlessQueueText("*.bat");
  HeadlessQueueKey(kKeyEnter);
  HeadlessQueueText("e");  // in the window on C:\ with AUTOEXEC.BAT
  HeadlessQueueKey(CtrlKey('L'));
  HeadlessQueueText("e");  // on C:\UTIL with X.BAT
  HeadlessQueueKey(CtrlKey('L'));
  HeadlessQueueText("e");  // Y.BAT, the next file of the same directory
  HeadlessQueueKey(kKeyEsc);  // closes the window
  screen.Run({});
  EXPECT_EQ(Log(), "AUTOEXEC.BAT\nX.BAT\nY.BAT\n");
  EXPECT_EQ(CursorAt(), "C:\\UTIL");
  EXPECT_FALSE(view.repeatSearch);
}

TEST_F(FoundFileWindowTest, EnterViewsWithTheBrowserOrTheArchiver) {
  MakeFile("WIN/Data.Tar.GZ");
  StartAt("WIN");
  HeadlessQueueKey(ExtendedKey(kScanF9));
  HeadlessQueueText("*.*");
  HeadlessQueueKey(kKeyEnter);
  HeadlessQueueKey(kKeyEnter);  // Data.Tar.GZ: an archive
  HeadlessQueueKey(ExtendedKey(kScanDown));
  HeadlessQueueKey(kKeyEnter);  // W.BAT
  HeadlessQueueKey(kKeyEsc);
  screen.Run({});
  EXPECT_EQ(Log(), "list Data.Tar.GZ\nview W.BAT\n");
}

TEST_F(FoundFileWindowTest, XAsksTheParametersAndRunsOnlyPrograms) {
  MakeFile("WIN/tool");
  std::ofstream(screen.HostPath("WIN/tool")) << "#!/bin/sh\necho \"tool $*\" >> " << log << "\n";
  std::filesystem::permissions(screen.HostPath("WIN/tool"), std::filesystem::perms::owner_all);
  MakeFile("WIN/plain.txt");
  StartAt("WIN");
  HeadlessQueueKey(ExtendedKey(kScanF9));
  HeadlessQueueText("tool");
  HeadlessQueueKey(kKeyEnter);
  HeadlessQueueText("x");
  HeadlessQueueText("-Q Mixed Case");
  HeadlessQueueKey(kKeyEnter);
  // "Hit any key": the key, then (the wait drops all type-ahead) the rest.
  const uint64_t now = NowMs();
  HeadlessQueueKeyAt(MakeKey(0x25, U'k'), now + 500);
  HeadlessQueueKeyAt(MakeKey(0x2D, U'x'), now + 1000);
  HeadlessQueueKeyAt(kKeyEsc, now + 1000);  // no parameters after all
  HeadlessQueueKeyAt(kKeyEsc, now + 1000);
  screen.Run({});
  EXPECT_EQ(Log(), "tool -Q Mixed Case\n");
  HeadlessQueueKey(ExtendedKey(kScanF9));
  HeadlessQueueKey(MakeKey(0x1D, 0x19));
  HeadlessQueueText("plain.txt");
  HeadlessQueueKey(kKeyEnter);
  HeadlessQueueText("x");  // not a program: nothing is asked or run
  HeadlessQueueKey(kKeyEsc);
  screen.Run({});
  EXPECT_EQ(Log(), "tool -Q Mixed Case\n");
}

TEST_F(FoundFileWindowTest, CtrlDStartsTheShellInTheWindowsDirectory) {
  const char* comspec = std::getenv("COMSPEC");
  const std::string kept = comspec ? comspec : "";
  const std::string shell = screen.base + "/sh";
  std::ofstream(shell) << "#!/bin/sh\npwd -P >> " << log << "\n";
  std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
  ::setenv("COMSPEC", shell.c_str(), 1);
  StartAt("WIN");
  HeadlessQueueKey(ExtendedKey(kScanF9));
  HeadlessQueueText("w.bat");
  HeadlessQueueKey(kKeyEnter);
  HeadlessQueueKey(CtrlKey('D'));
  HeadlessQueueKey(kKeyEsc);
  screen.Run({CtrlKey('D')});  // and from the tree, in the cursor's directory
  if (comspec) ::setenv("COMSPEC", kept.c_str(), 1); else ::unsetenv("COMSPEC");
  const std::string win = std::filesystem::canonical(screen.HostPath("WIN")).string();
  EXPECT_EQ(Log(), win + "\n" + win + "\n");
  std::string current;
  DosGetCurrentDir(0, current);
  EXPECT_EQ(current, "C:\\");
}

}  // namespace

namespace {

// Directories searched ahead on threads: the matches, in the order Ctrl-L
// reaches them, are those of the search on one thread.
struct ThreadedFileSearch : ::testing::Test {
  tree_testing::TreeDrive drive;
  ThreadedFileSearch() {
    std::vector<std::string> dirs;
    for (int i = 0; i < 300; ++i) {
      const std::string name = "D" + std::to_string(1000 + i);
      dirs.push_back(name + "/S");
      drive.MakeFile(name + "/other.txt");
    }
    drive.MakeDirs(dirs);
    for (const char* file : {"hit.txt", "D1010/hit.c", "D1010/S/HIT.TXT", "D1150/Hit.md",
                             "D1299/S/hit.txt", "D1299/S/hit2.txt"})
      drive.MakeFile(file);
    EXPECT_TRUE(BuildTree(false));
  }
  ~ThreadedFileSearch() override { ::unsetenv("ZAV_SCAN_THREADS"); }

  // Every match from the root on, each search going on after the last.
  std::vector<std::string> MatchesWith(const char* threads, std::string_view pattern) {
    ::setenv("ZAV_SCAN_THREADS", threads, 1);
    std::vector<std::string> matches;
    std::string last;
    DirNode* from = tree.treeRoot;
    DirNode* found = nullptr;
    while (SearchFrom(from, nullptr, pattern, found, last)) {
      matches.push_back(PathOfNode(found) + "\\" + last);
      from = found;
    }
    return matches;
  }
};

TEST_F(ThreadedFileSearch, SameMatchesInTheSameOrderOnAnyThreads) {
  const std::vector<std::string> expected = {
      "C:\\\\hit.txt",        "C:\\D1010\\hit.c",       "C:\\D1010\\S\\HIT.TXT",
      "C:\\D1150\\Hit.md",    "C:\\D1299\\S\\hit.txt",  "C:\\D1299\\S\\hit2.txt"};
  for (const char* threads : {"1", "2", "8"}) {
    EXPECT_EQ(MatchesWith(threads, "HIT*.*"), expected) << threads << " threads";
    EXPECT_TRUE(MatchesWith(threads, "none.zzz").empty());
  }
  // A stop: nothing after it is searched.
  ::setenv("ZAV_SCAN_THREADS", "8", 1);
  std::string last;
  DirNode* found = nullptr;
  EXPECT_FALSE(SearchFrom(tree.treeRoot->firstChild, FindNode("C:\\D1149"), "hit.md", found, last));
}

std::atomic<int> foldersOpened{0};  // by the folder hook, on every thread
void CountOpened(const char*) { ++foldersOpened; }

// The threads take directories that follow each other in the outline, and
// each lists its subdirectories from the folder it has just listed: the
// search and the subtree's size open about one folder per directory.
TEST_F(ThreadedFileSearch, ThreadsOpenAboutOneFolderPerDirectory) {
  ::setenv("ZAV_SCAN_THREADS", "8", 1);
  const auto opens = [](const std::function<void()>& traversal) {
    foldersOpened = 0;
    dosFolderOpenedHook = CountOpened;
    traversal();
    dosFolderOpenedHook = nullptr;
    return static_cast<double>(foldersOpened.load()) / tree.nodeCount;
  };
  EXPECT_LT(opens([] {
              std::string last;
              DirNode* found = nullptr;
              EXPECT_FALSE(SearchFrom(tree.treeRoot, nullptr, "none.zzz", found, last));
            }),
            1.2);
  EXPECT_LT(opens([] { SubtreeBytes(tree.treeRoot); }), 1.2);
}

// A search that keeps the tree true learns each directory's attributes from
// its own listing, and those of new directories it does not reach by a
// look: a kept one made read-only, new read-only ones reached and not
// (a hit ends the pass first), a hidden one, and one made writable again.
TEST(FileSearchKeepingTheTree, AttributesStayTrueOnAHitAndAMiss) {
  tree_testing::TreeDrive drive;
  drive.MakeDirs({"A/KEPT", "B"});
  drive.MakeFile("B/hit.txt");
  ASSERT_TRUE(BuildTree(false));
  const auto attrOf = [](const char* path) {
    const DirNode* node = FindNode(path);
    return node ? int{node->attr} : -1;
  };
  const auto search = [](std::string_view name) {
    std::string last;
    DirNode* found = nullptr;
    return SearchFrom(tree.treeRoot, nullptr, name, found, last, TreeUpkeep::kFromListings);
  };
  drive.MakeDirs({"A/NEW", "A/.HID"});
  for (const char* dir : {"A/KEPT", "A/NEW"}) chmod(drive.HostPath(dir).c_str(), 0555);
  tree.treeSaved = true;
  EXPECT_TRUE(search("HIT.TXT"));
  EXPECT_FALSE(tree.treeSaved);
  EXPECT_EQ(attrOf("C:\\A\\KEPT"), kAttrDirectory | kAttrReadOnly);
  EXPECT_EQ(attrOf("C:\\A\\NEW"), kAttrDirectory | kAttrReadOnly);
  EXPECT_EQ(attrOf("C:\\A\\.HID"), kAttrDirectory | kAttrHidden);
  chmod(drive.HostPath("A/KEPT").c_str(), 0755);
  chmod(drive.HostPath("A/NEW").c_str(), 0755);  // a user who is not root makes DEEP too
  drive.MakeDirs({"A/NEW/DEEP"});
  chmod(drive.HostPath("A/NEW").c_str(), 0555);
  chmod(drive.HostPath("A/NEW/DEEP").c_str(), 0555);
  EXPECT_FALSE(search("NONE.ZZZ"));
  EXPECT_EQ(attrOf("C:\\A\\KEPT"), kAttrDirectory);
  EXPECT_EQ(attrOf("C:\\A\\NEW\\DEEP"), kAttrDirectory | kAttrReadOnly);
  tree.treeSaved = true;
  EXPECT_FALSE(search("NONE.ZZZ"));
  EXPECT_TRUE(tree.treeSaved);  // nothing changed: nothing to save
}

// A directory that became a mount is another volume as soon as the search
// lists it: what the mount holds never joins the tree.
TEST(FileSearchKeepingTheTree, ADirectoryMountedOnIsNeverEntered) {
  tree_testing::TreeDrive drive;
  drive.MakeDirs({"OUTSIDE/INNER", "MOUNT/OLD"});
  ASSERT_TRUE(BuildTree(false));
  BindMount bind(drive.HostPath("OUTSIDE"), drive.HostPath("MOUNT"));
  if (!bind.made) GTEST_SKIP() << BindMount::kNotMade;
  DosSetDriveMap("C=" + drive.root);  // the root's mount as the new namespace numbers it
  std::string last;
  DirNode* found = nullptr;
  EXPECT_FALSE(SearchFrom(tree.treeRoot, nullptr, "NONE.ZZZ", found, last,
                          TreeUpkeep::kFromListings));
  const DirNode* mount = FindNode("C:\\MOUNT");
  ASSERT_NE(mount, nullptr);
  EXPECT_NE(mount->attr & kAttrOtherVolume, 0);
  EXPECT_EQ(FindNode("C:\\MOUNT\\INNER"), nullptr);
}

}  // namespace
