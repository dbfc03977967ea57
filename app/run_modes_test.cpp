#include "app/run_modes.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "host/dos.h"
#include "core/error_reports.h"
#include "core/globals.h"
#include "core/screen_modes.h"
#include "core/version.h"
#include "dirops/disk_usage.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"
#include "tree/scan.h"
#include "tree/structure_file.h"
#include "tree/dir_tree.h"
#include "tree/jump_history.h"

namespace {

namespace fs = std::filesystem;

std::string CurrentDir() {
  std::string dir;
  DosGetCurrentDir(0, dir);
  return dir;
}

// A structure file in the cache (the history of choices is no tree).
bool CacheHoldsATree(const TempDrive& drive) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(drive.cache + "/zav", ec))
    if (entry.path().extension() == ".tree") return true;
  return false;
}

// Runs the program's flow for args, as main does, up to the version line.
int RunProgram(const std::vector<std::string>& args) {
  return ExitCodeOf([&] {
    ParseCommandLine(args);
    RunSelectedMode();
  });
}

struct RunModesTest : ::testing::Test {
  void SetUp() override { drive.MakeDirs({"DOS", "UTIL/A", "UTIL/B", "WIN"}); }
  TempDrive drive;
};

TEST_F(RunModesTest, EnterLeavesTheProgramInTheHighlightedDirectory) {
  HeadlessQueueText("UT");
  HeadlessQueueKey(kKeyEnter);
  HeadlessQueueText("n");  // no structure file yet: the question, answered N
  EXPECT_EQ(RunProgram({}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\UTIL");
  EXPECT_FALSE(ScreenActive());
  EXPECT_FALSE(CacheHoldsATree(drive));
  const JumpHistory history = ReadHistory('C');  // Enter's choice is remembered
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].path, "UTIL");
}

TEST_F(RunModesTest, EscGoesBackToWhereTheProgramStarted) {
  ASSERT_EQ(DosChangeDir("C:\\UTIL\\A"), 0);
  HeadlessQueueKey(ExtendedKey(kScanHome));
  HeadlessQueueKey(ExtendedKey(kScanDown));
  HeadlessQueueKey(kKeyEsc);
  HeadlessQueueText("y");
  EXPECT_EQ(RunProgram({}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\UTIL\\A");
  EXPECT_TRUE(CacheHoldsATree(drive));  // Y wrote the scanned tree
}

// The screens after the failed change's message, up to the end.
std::vector<std::string> ScreensAfterTheMessage() {
  const std::vector<std::string>& screens = HeadlessRecordedScreens();
  size_t last = 0;
  for (size_t i = 0; i < screens.size(); ++i)
    if (screens[i].find("Unable to change directory") != std::string::npos) last = i;
  EXPECT_GT(last, 0u);
  return {screens.begin() + static_cast<std::ptrdiff_t>(last) + 1, screens.end()};
}

// Back in the tree, the diagnostic is gone from the screen, and so is the
// directory, with what lay below it; the cursor moves on as after F6.
TEST_F(RunModesTest, EnterOnADirectoryRemovedMeanwhileKeepsTheUserInTheTree) {
  drive.MakeDirs({"GONE/INSIDE"});
  session.treeDrive = "C:";
  session.workPath = "C:\\";
  EXPECT_TRUE(BuildTree(false));
  SaveTree();
  fs::remove_all(drive.HostPath("GONE"));
  drive.console.clear();

  HeadlessQueueText("IN");
  HeadlessQueueKey(kKeyEnter);  // fails: diagnostic, message, back in the tree
  HeadlessQueueKeyAt(kKeyEsc, 60000);
  HeadlessRecordScreens(true);
  uint64_t before = NowMs();
  EXPECT_EQ(RunProgram({}), -1);
  const std::vector<std::string> after = ScreensAfterTheMessage();
  HeadlessRecordScreens(false);
  EXPECT_EQ(HeadlessBeeps(), 1);
  EXPECT_GE(NowMs() - before, 11500u);  // the 10 s diagnostic and the 1.5 s message
  EXPECT_EQ(CurrentDir(), "C:\\");
  EXPECT_EQ(drive.console, "");
  ASSERT_FALSE(after.empty());
  for (const std::string& screen : after) {
    EXPECT_EQ(screen.find("DIR ==>"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("GONE"), std::string::npos) << screen;
  }
  EXPECT_NE(after.front().find("\n C:\\DOS\n"), std::string::npos) << after.front();
  EXPECT_EQ(FindNode("C:\\GONE"), nullptr);
  EXPECT_EQ(tree.nodeCount, 6);
}

TEST_F(RunModesTest, EnterOnADirectoryRenamedOrShutMeanwhileKeepsTheUserInTheTree) {
  AsOrdinaryUser ordinary;  // a shut folder is one for root too
  for (const char* fault : {"renamed", "shut"}) {
    SCOPED_TRACE(fault);
    drive.MakeDirs({"GONE/INSIDE"});
    session.treeDrive = "C:";
    session.workPath = "C:\\";
    EXPECT_TRUE(BuildTree(false));
    SaveTree();
    if (std::string(fault) == "renamed") {
      fs::rename(drive.HostPath("GONE"), drive.HostPath("ELSEWHERE"));
    } else {
      fs::permissions(drive.HostPath("GONE"), fs::perms::none);
    }
    HeadlessQueueText("GO");
    HeadlessQueueKey(kKeyEnter);  // fails: diagnostic, message, back in the tree
    HeadlessQueueKeyAt(kKeyEsc, NowMs() + 60000);
    const int beeps = HeadlessBeeps();
    EXPECT_EQ(RunProgram({}), -1);
    EXPECT_EQ(HeadlessBeeps(), beeps + 1);  // the message
    EXPECT_EQ(CurrentDir(), "C:\\");
    EXPECT_TRUE(fs::is_directory(drive.HostPath(std::string(fault) == "renamed" ? "ELSEWHERE/INSIDE" : "GONE")));
    std::error_code ignored;  // GONE is there only when shut
    fs::permissions(drive.HostPath("GONE"), fs::perms::owner_all, ignored);
    fs::remove_all(drive.HostPath("GONE"), ignored);
  }
}

TEST_F(RunModesTest, TheBrowseLaysTheOutlineOutAtTheWidthOfW) {
  ::setenv("ZAV", "W:24", 1);
  HeadlessQueueKey(kKeyEsc);
  HeadlessQueueText("n");
  EXPECT_EQ(RunProgram({}), -1);
  ::unsetenv("ZAV");
  EXPECT_EQ(tree.levelWidth, 24);
  EXPECT_EQ(ColumnOfLevel(2), 29);
}

// The first jump scans and keeps the tree; the next one reads it.
TEST_F(RunModesTest, AJumpChangesStraightToTheDirectory) {
  EXPECT_EQ(RunProgram({"ut"}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\UTIL");
  EXPECT_EQ(drive.console, "Reading structure on disk C:\nSaving structure\nChanging to C:\\UTIL");
  EXPECT_TRUE(CacheHoldsATree(drive));
  drive.console.clear();
  InitGlobals();
  ASSERT_EQ(DosChangeDir("C:\\"), 0);
  EXPECT_EQ(RunProgram({"ut"}), -1);
  EXPECT_EQ(drive.console, "Changing to C:\\UTIL");
}

// A host path goes to exactly that directory: absolute, relative to the
// working directory, through a link; one the tree lacks is placed in it.
TEST_F(RunModesTest, AHostPathChangesToExactlyThatDirectory) {
  EXPECT_EQ(RunProgram({drive.HostPath("UTIL/A")}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\UTIL\\A");
  EXPECT_EQ(drive.console, "Reading structure on disk C:\nSaving structure\nChanging to C:\\UTIL\\A");

  drive.MakeDirs({"NEW/Sub"});  // not in the structure file
  drive.console.clear();
  InitGlobals();
  ASSERT_EQ(DosChangeDir("C:\\UTIL"), 0);
  EXPECT_EQ(RunProgram({"../NEW/Sub"}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\NEW\\Sub");
  EXPECT_EQ(drive.console, "Smart update\nSaving structure\nChanging to C:\\NEW\\Sub");

  fs::create_directory_symlink(drive.HostPath("UTIL/B"), drive.HostPath("LINK"));
  drive.console.clear();
  InitGlobals();
  ASSERT_EQ(DosChangeDir("C:\\"), 0);
  EXPECT_EQ(RunProgram({"./LINK/", "/N"}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\UTIL\\B");
  EXPECT_EQ(drive.console, "Changing to C:\\UTIL\\B");
}

// A file, a missing directory or one on no drive is the jump's failure.
TEST_F(RunModesTest, AHostPathThatIsNoDirectoryOfADriveFailsAsAJump) {
  drive.MakeFile("UTIL/F.TXT");
  for (const std::string& path : {drive.HostPath("UTIL/F.TXT"), drive.HostPath("GONE/X"), drive.base}) {
    SCOPED_TRACE(path);
    drive.errors.clear();
    InitGlobals();
    ASSERT_EQ(DosChangeDir("C:\\"), 0);
    EXPECT_EQ(RunProgram({path}), 1);
    EXPECT_EQ(CurrentDir(), "C:\\");
    EXPECT_NE(drive.errors.find("---------7---------\nDIR ==> " + path + "\n"), std::string::npos)
        << drive.errors;
    EXPECT_NE(drive.errors.find("Unable to change directory\n\nUsage:"), std::string::npos);
  }
}

TEST_F(RunModesTest, AJumpWithoutMatchEndsWithTheDiagnosticAndTheUsageNote) {
  EXPECT_EQ(RunProgram({"nothing"}), 1);
  EXPECT_EQ(CurrentDir(), "C:\\");
  EXPECT_NE(drive.errors.find("---------7---------\nDIR ==> NOTHING\n"), std::string::npos);
  EXPECT_NE(drive.errors.find("Unable to change directory\n\nUsage:"), std::string::npos);
}

// Without its times file the tree knows no directory's time: a miss scans.
void ForgetTimes(const TempDrive& drive) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(drive.cache + "/zav", ec))
    if (entry.path().extension() == ".times") fs::remove(entry.path());
}

// A tree from the structure file that misses is made true once: with its
// times by a check of every directory's time, without them by a scan.  The
// miss then a hit; a second miss is the error; a tree scanned in this run
// misses at once.
TEST_F(RunModesTest, AJumpThatMissesInATreeFromTheFileRescansOnce) {
  struct Case {
    bool timesKept;
    std::string hit, miss;  // what the console says
  } cases[] = {
      {true, "Checking C:\nSaving structure\nChanging to C:\\opt\\newthing", "Checking C:\n"},
      {false, "Rescanning C:\nReading structure on disk C:\nSaving structure\nChanging to C:\\opt\\newthing",
       "Rescanning C:\nReading structure on disk C:\nSaving structure\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timesKept ? "times kept" : "times forgotten");
    fs::remove_all(drive.cache + "/zav");
    fs::remove_all(drive.HostPath("opt"));
    InitGlobals();
    ASSERT_EQ(DosChangeDir("C:\\"), 0);
    EXPECT_EQ(RunProgram({"ut"}), -1);  // scans and keeps the tree
    drive.MakeDirs({"opt/newthing"});
    for (const char* name : {"newthing", "nothing"}) {
      drive.console.clear();
      InitGlobals();
      ASSERT_EQ(DosChangeDir("C:\\"), 0);
      if (!c.timesKept) ForgetTimes(drive);
      if (std::string(name) == "newthing") {
        EXPECT_EQ(RunProgram({name}), -1);
        EXPECT_EQ(CurrentDir(), "C:\\opt\\newthing");
        EXPECT_EQ(drive.console, c.hit);
      } else {
        EXPECT_EQ(RunProgram({name}), 1);
        EXPECT_EQ(CurrentDir(), "C:\\");
        EXPECT_EQ(drive.console, c.miss);
        EXPECT_NE(drive.errors.find("Unable to change directory\n\nUsage:"), std::string::npos);
      }
    }
  }
  drive.console.clear();
  InitGlobals();
  EXPECT_EQ(RunProgram({"/N", "/B", "nothing"}), 1);
  EXPECT_EQ(drive.console.find("Rescanning"), std::string::npos);
  EXPECT_EQ(drive.console.find("Checking"), std::string::npos);
}

// A match whose directory went after the structure file was written leaves
// the tree for good, and the jump goes on as after a miss: to another
// match, else to the rescan.
TEST_F(RunModesTest, AJumpWhoseTargetVanishedGoesOnAsAfterAMiss) {
  drive.MakeDirs({"A1/gone", "B1/gone"});
  EXPECT_EQ(RunProgram({"ut"}), -1);  // scans and keeps the tree
  fs::remove(drive.HostPath("B1/gone"));
  drive.console.clear();
  InitGlobals();
  ASSERT_EQ(DosChangeDir("C:\\"), 0);
  HeadlessQueueKey(kKeyEnter);  // the choice window's bar stands on B1\gone
  EXPECT_EQ(RunProgram({"gone"}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\A1\\gone");
  EXPECT_EQ(drive.console, "Saving structure\nChanging to C:\\A1\\gone");

  fs::remove(drive.HostPath("A1/gone"));
  drive.MakeDirs({"C1/gone"});
  drive.console.clear();
  InitGlobals();
  ASSERT_EQ(DosChangeDir("C:\\"), 0);
  EXPECT_EQ(RunProgram({"gone"}), -1) << "one match left in the file, and it is gone";
  EXPECT_EQ(CurrentDir(), "C:\\C1\\gone");
  EXPECT_EQ(drive.console, "Checking C:\nSaving structure\nChanging to C:\\C1\\gone");
}

// H: lies inside C: (as the home folder does by default): a miss on H: goes
// on in C:'s tree, and the miss names the drives searched.  A drive named
// on the command line is searched alone.
TEST_F(RunModesTest, AMissOnADriveInsideAnotherGoesOnInThatOne) {
  drive.MakeDirs({"home/ana/src", "opt/tools"});
  DosSetDriveMap("C=" + drive.root + ";H=" + drive.HostPath("home/ana"));
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string dir;  // changed to; or the drives a miss searched
  } cases[] = {
      {{"tools"}, -1, "C:\\opt\\tools"},
      {{"nothing"}, 1, "Searched H: and C:"},
      {{"H:tools"}, 1, "Searched H:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    drive.errors.clear();
    InitGlobals();
    ASSERT_EQ(DosChangeDir("H:\\src"), 0);
    EXPECT_EQ(RunProgram(c.args), c.code);
    if (c.code == -1) {
      EXPECT_EQ(CurrentDir(), c.dir);
    } else {
      EXPECT_NE(drive.errors.find(c.dir + "\nUnable to change directory\n"), std::string::npos)
          << drive.errors;
    }
  }
}

std::vector<std::string> opened;  // by the folder hook, in order
void NoteOpened(const char* name) { opened.push_back(name); }

// /F lists every directory anyway, and what it lists keeps a tree from the
// structure file true in the same pass, with its times or without: a file
// in a directory made deep in a new subtree is found, a vanished directory
// leaves, each directory is opened once, and the changed tree is kept, by
// a hit and by a miss.  No check or rescan and no second search follow.
TEST_F(RunModesTest, AFileSearchKeepsATreeFromTheFileTrueInOnePass) {
  struct Step {
    std::string name;
    std::vector<std::string> made, removed;  // before the search
    int code;
    std::string console;
    std::vector<std::string> inTree, notInTree;  // of the structure file afterwards
  } steps[] = {
      {"NOTES.TXT", {"opt/new/deeper/notes.txt"}, {"UTIL/B"}, -1,
       "Searching file\nSaving structure\nChanging to C:\\opt\\new\\deeper",
       {"C:\\opt\\new\\deeper"}, {"C:\\UTIL\\B"}},
      {"NONE.TXT", {"WIN/later/x.dat"}, {"opt/new/deeper/notes.txt", "opt/new/deeper"}, 1,
       "Searching file\nSaving structure\n", {"C:\\WIN\\later", "C:\\opt\\new"},
       {"C:\\opt\\new\\deeper"}},
      {"NONE.TXT", {}, {}, 1, "Searching file\n", {"C:\\WIN\\later"}, {}},
  };
  for (const bool timesKept : {true, false}) {
    SCOPED_TRACE(timesKept ? "times kept" : "times forgotten");
    fs::remove_all(drive.cache + "/zav");
    fs::remove_all(drive.HostPath("opt"));
    fs::remove_all(drive.HostPath("WIN/later"));
    drive.MakeDirs({"UTIL/B"});
    InitGlobals();
    ASSERT_EQ(DosChangeDir("C:\\"), 0);
    EXPECT_EQ(RunProgram({"ut"}), -1);  // scans and keeps the tree
    for (const Step& step : steps) {
      SCOPED_TRACE(step.console);
      for (const std::string& file : step.made) drive.MakeFile(file);
      for (const std::string& gone : step.removed) fs::remove(drive.HostPath(gone));
      drive.console.clear();
      drive.errors.clear();
      InitGlobals();
      ASSERT_EQ(DosChangeDir("C:\\"), 0);
      if (!timesKept) ForgetTimes(drive);
      opened.clear();
      dosFolderOpenedHook = NoteOpened;
      EXPECT_EQ(RunProgram({"/F", step.name}), step.code);
      dosFolderOpenedHook = nullptr;
      EXPECT_EQ(drive.console, step.console);
      EXPECT_EQ(drive.errors, step.code == 1 ? "File not found\n" : "");
      EXPECT_EQ(std::count(opened.begin(), opened.end(), "UTIL"), 1);
      InitGlobals();
      session.treeDrive = "C:";
      ASSERT_TRUE(BuildTree(true));
      EXPECT_TRUE(tree.treeFromFile);
      for (const std::string& dir : step.inTree) EXPECT_NE(FindNode(dir), nullptr) << dir;
      for (const std::string& dir : step.notInTree) EXPECT_EQ(FindNode(dir), nullptr) << dir;
    }
  }
}

// A directory on the skip list is a leaf, and still a target.
TEST_F(RunModesTest, ASkippedDirectoryIsATargetOfTheJumpAndOfEnter) {
  drive.MakeDirs({"repo/.git/objects", "repo/src"});
  EXPECT_EQ(RunProgram({".git"}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\repo\\.git");
  EXPECT_EQ(FindNode("C:\\repo\\.git")->firstChild, nullptr);
  InitGlobals();
  ASSERT_EQ(DosChangeDir("C:\\"), 0);
  EXPECT_EQ(RunProgram({"objects"}), 1) << "not in the tree, not even after the rescan";
  InitGlobals();
  ASSERT_EQ(DosChangeDir("C:\\"), 0);
  HeadlessQueueText(".G");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_EQ(RunProgram({}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\repo\\.git");
}

// The browse lists the directory it rests on when it changed; the next
// structure file holds the change; a directory not reached is not listed.
TEST_F(RunModesTest, TheBrowseBringsTheDirectoryItRestsOnUpToDate) {
  EXPECT_EQ(RunProgram({"ut"}), -1);
  drive.MakeDirs({"UTIL/NEW", "WIN/ELSEWHERE"});
  fs::remove(drive.HostPath("UTIL/B"));
  InitGlobals();
  ASSERT_EQ(DosChangeDir("C:\\"), 0);
  HeadlessQueueText("UT");
  HeadlessQueueKeyAt(kKeyEsc, NowMs() + 1000);  // the cursor rests on UTIL first
  EXPECT_EQ(RunProgram({}), -1);
  session.treeDrive = "C:";
  ASSERT_TRUE(BuildTree(true));
  EXPECT_NE(FindNode("C:\\UTIL\\NEW"), nullptr);
  EXPECT_EQ(FindNode("C:\\UTIL\\B"), nullptr);
  EXPECT_EQ(FindNode("C:\\WIN\\ELSEWHERE"), nullptr);
  EXPECT_EQ(tree.nodeCount, 6);
}

// A name typed in the choice window that nothing matches rescans a tree
// from the file once; the new directory is then offered.
TEST_F(RunModesTest, TheChoiceWindowFindingNothingRescans) {
  drive.MakeDirs({"Src", "Sys"});
  EXPECT_EQ(RunProgram({"ut"}), -1);
  drive.MakeDirs({"opt/Sub"});
  InitGlobals();
  ASSERT_EQ(DosChangeDir("C:\\"), 0);
  drive.console.clear();
  HeadlessQueueText("U");
  HeadlessQueueKey(kKeyEnter);
  EXPECT_EQ(RunProgram({"s"}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\opt\\Sub");
  EXPECT_EQ(drive.console, "Changing to C:\\opt\\Sub") << "the boxes stood on the choice window's screen";
}

// A directory made since the structure file was written is not among the
// matches the choice window offers until F2 there scans the drive.
TEST_F(RunModesTest, F2InTheChoiceWindowRescansAndListsTheMatchesAgain) {
  drive.MakeDirs({"nnn1", "UTIL/nnn2"});
  EXPECT_EQ(RunProgram({"ut"}), -1);
  drive.MakeDirs({"fx/alpha/nnn"});
  InitGlobals();
  ASSERT_EQ(DosChangeDir("C:\\"), 0);
  drive.console.clear();
  HeadlessQueueKey(ExtendedKey(kScanF2));
  HeadlessQueueKey(kKeyEnter);  // the bar on the first match below the cursor
  EXPECT_EQ(RunProgram({"nnn"}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\fx\\alpha\\nnn");
  EXPECT_EQ(drive.console, "Changing to C:\\fx\\alpha\\nnn") << "the boxes stood on the choice window";
  session.treeDrive = "C:";
  ASSERT_TRUE(BuildTree(true));
  EXPECT_NE(FindNode("C:\\fx\\alpha\\nnn"), nullptr) << "the new tree is kept";
}

// F2 there on a drive that memory cannot hold: the message on the choice
// window's screen, the window closes and the run fails.
TEST_F(RunModesTest, F2InTheChoiceWindowWithoutMemoryForTheTreeFailsTheRun) {
  drive.MakeDirs({"nnn1", "UTIL/nnn2"});
  EXPECT_EQ(RunProgram({"ut"}), -1);
  for (int i = 0; i < 30; ++i) drive.MakeDirs({"many/d" + std::to_string(i)});
  InitGlobals();
  ASSERT_EQ(DosChangeDir("C:\\"), 0);
  HeadlessQueueKey(ExtendedKey(kScanF2));
  const int beeps = HeadlessBeeps();
  SetNodeLimit(20);  // the file's tree fits, the drive's does not
  const int code = RunProgram({"nnn"});
  SetNodeLimit(0);
  EXPECT_EQ(code, 1);
  EXPECT_GT(HeadlessBeeps(), beeps);
  EXPECT_EQ(CurrentDir(), "C:\\");
  EXPECT_FALSE(ScreenActive());
}

// Words before the name pick the path above it.  The directory a jump
// changed to is remembered, and a ranked choice (O:R) offers it first, with
// the bar on it; in tree order the bar stands on the first below the cursor.
TEST_F(RunModesTest, AChosenDirectoryComesFirstInARankedChoice) {
  drive.MakeDirs({"x/sub", "y/sub"});
  EXPECT_EQ(RunProgram({"y", "sub"}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\y\\sub");
  for (const char* order : {"O:R", "O:T"}) {
    SCOPED_TRACE(order);
    InitGlobals();
    ASSERT_EQ(DosChangeDir("C:\\"), 0);
    ::setenv("ZAV", order, 1);
    HeadlessQueueKey(kKeyEnter);
    EXPECT_EQ(RunProgram({"sub"}), -1);
    EXPECT_EQ(CurrentDir(), order[2] == 'R' ? "C:\\y\\sub" : "C:\\x\\sub");
  }
  ::unsetenv("ZAV");
  EXPECT_EQ(ReadHistory('C').size(), 2u);
}

// /F: the directory of the first match from the start directory on, in
// outline order; a miss keeps the directory and ends as an error does.
TEST_F(RunModesTest, AFileSearchChangesToTheDirectoryOfTheFirstMatch) {
  drive.MakeFile("DOS/Setup.Exe");
  drive.MakeFile("UTIL/B/setup.exe");
  ASSERT_EQ(DosChangeDir("C:\\UTIL"), 0);
  EXPECT_EQ(RunProgram({"/f", "SETUP.*"}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\UTIL\\B");
  EXPECT_EQ(drive.console,
            "Reading structure on disk C:\nSaving structure\nSearching file\n"
            "Changing to C:\\UTIL\\B");
}

TEST_F(RunModesTest, AFileSearchWithoutMatchKeepsTheDirectory) {
  ASSERT_EQ(DosChangeDir("C:\\WIN"), 0);
  EXPECT_EQ(RunProgram({"-F", "nothing.txt"}), 1);
  EXPECT_EQ(CurrentDir(), "C:\\WIN");
  EXPECT_EQ(drive.console, "Reading structure on disk C:\nSaving structure\nSearching file\n");
  EXPECT_EQ(drive.errors, "File not found\n");
}

TEST_F(RunModesTest, ADriveThatDoesNotExistEndsTheProgram) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"Q:"}, {"Q:UTIL"}, {"Q:", "/F", "x"}}) {
    drive.errors.clear();
    InitGlobals();
    EXPECT_EQ(RunProgram(args), 1) << args[0];
    EXPECT_NE(drive.errors.find("---------5---------"), std::string::npos) << drive.errors;
    EXPECT_NE(drive.errors.find("Unable to change directory\n\nUsage:"), std::string::npos);
    EXPECT_EQ(CurrentDir(), "C:\\");
  }
}

TEST_F(RunModesTest, TheUsageNoteEndsTheProgramWithoutTouchingTheDisk) {
  EXPECT_EQ(RunProgram({"/B", "/?"}), 0);
  EXPECT_NE(drive.console.find("Options accepted:"), std::string::npos);
  EXPECT_FALSE(CacheHoldsATree(drive));
}

TEST_F(RunModesTest, TheEndLeavesTheCurrentDirectoryForTheShell) {
  std::string cwdFile = drive.base + "/cwd";
  ::setenv("ZAV_CWD_FILE", cwdFile.c_str(), 1);
  ASSERT_EQ(DosChangeDir("C:\\UTIL\\B"), 0);
  session.directoryChosen = true;
  EXPECT_EQ(ExitCodeOf([] { EndProgram(0); }), 0);
  ::unsetenv("ZAV_CWD_FILE");
  std::ifstream in(cwdFile);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), fs::canonical(drive.HostPath("UTIL/B")).string());
}

// A signal to end: the tree changed since the file was written is kept, as
// at a normal end; without a file the question is answered "no" by itself.
// The status is the signal's, and the shell is never moved.
TEST_F(RunModesTest, ASignalToEndKeepsAChangedTreeAsANormalEndDoes) {
  std::string cwdFile = drive.base + "/cwd";
  ::setenv("ZAV_CWD_FILE", cwdFile.c_str(), 1);
  SetEndSignalAction(EndBySignal);
  for (bool fileFirst : {true, false}) {
    UseHeadlessScreen();  // the keyboard as at a start: the first end never returned
    if (fileFirst) {
      HeadlessQueueKey(kKeyEsc);
      ASSERT_EQ(RunProgram({"/B"}), -1);
      ASSERT_TRUE(CacheHoldsATree(drive));
      session.forceScan = false;  // a scan from now on is F2's
    }
    drive.MakeDirs({fileFirst ? "NEWDIR" : "OTHER"});
    ASSERT_TRUE(BuildTree(false));  // as F2 does
    EXPECT_EQ(TreeFileExists(), fileFirst);
    const PendingEndSignal term(SIGTERM);
    EXPECT_EQ(ExitCodeOf([] { (void)ReadKeyWord(); }), 128 + SIGTERM);
    if (fileFirst) {
      ASSERT_TRUE(BuildTree(true));
      EXPECT_TRUE(tree.treeFromFile);
      EXPECT_NE(FindNode("C:\\NEWDIR"), nullptr);
      fs::remove_all(drive.cache + "/zav");
    } else {
      EXPECT_FALSE(CacheHoldsATree(drive));
    }
  }
  SetEndSignalAction(nullptr);
  ::unsetenv("ZAV_CWD_FILE");
  EXPECT_FALSE(fs::exists(cwdFile));
}

// How each run ends, as main ends it: the exit status, what went to which
// stream, and whether the shell is moved (the lasting directory written).
struct EndCase {
  std::string what;
  std::vector<std::string> args;
  std::vector<KeyWord> keys;
  int code;
  std::string out;          // a text standard output must hold ("": none)
  std::string errors;       // a text standard error must hold ("": empty)
  std::string lasting;      // the directory the shell goes to; "" stays
  // The current directory of each drive, the last one's drive current.
  std::vector<std::string> starts = {"C:\\UTIL"};
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

struct ProgramEndTest : ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEndTest, StatusStreamsAndLastingDirectory) {
  const EndCase& c = GetParam();
  TempDrive drive;
  drive.MakeDirs({"DOS", "UTIL/A", "WIN", "D"});
  DosSetDriveMap("C=" + drive.root + ";D=" + drive.HostPath("D"));
  for (const std::string& start : c.starts) ASSERT_EQ(DosChangeDir(start), 0);
  const std::string cwdFile = drive.base + "/cwd";
  std::ofstream(cwdFile).flush();
  ::setenv("ZAV_CWD_FILE", cwdFile.c_str(), 1);
  if (c.what.find("small") != std::string::npos) UseHeadlessScreen(20, 70);
  if (c.what.find("no terminal") != std::string::npos) UseHeadlessScreen(0, 0);
  for (KeyWord key : c.keys) HeadlessQueueKey(key);
  const int code = ExitCodeOf([&] {
    ParseCommandLine(c.args);
    RunSelectedMode();
    WriteVersionLine();
    EndProgram(0);
  });
  ::unsetenv("ZAV_CWD_FILE");
  EXPECT_EQ(code, c.code);
  EXPECT_NE(drive.console.find(c.out), std::string::npos) << drive.console;
  if (c.errors.empty()) {
    EXPECT_EQ(drive.errors, "");
  } else {
    EXPECT_NE(drive.errors.find(c.errors), std::string::npos) << drive.errors;
    // Status lines may precede it, but no part of the error.
    EXPECT_EQ(drive.console.find(c.errors), std::string::npos);
    EXPECT_EQ(drive.console.find("Usage:"), std::string::npos);
  }
  std::stringstream lasting;
  lasting << std::ifstream(cwdFile).rdbuf();
  EXPECT_EQ(lasting.str(), c.lasting.empty() ? "" : fs::canonical(drive.HostPath(c.lasting)).string());
}

const std::string kVersionLine = "  ZAV Version " + std::string(kVersion) + " - Orvex Change Directory\n";

INSTANTIATE_TEST_SUITE_P(
    Ends, ProgramEndTest,
    ::testing::Values(
        EndCase{"usage", {"/?"}, {}, 0, "Options accepted:", "", ""},
        EndCase{"--help", {"--help"}, {}, 0, "Options accepted:", "", ""},
        EndCase{"--version", {"--version"}, {}, 0, kVersionLine, "", ""},
        EndCase{"jump", {"dos"}, {}, 0, "Changing to C:\\DOS", "", "DOS"},
        EndCase{"jump to where it stands", {"util"}, {}, 0, "Already on good directory", "", "UTIL"},
        // C:'s own directory is C:\, but the shell stands on D:.
        EndCase{"host path from another drive", {"../"}, {}, 0, "Changing to C:\\  ZAV", "", ".",
                {"C:\\", "D:\\"}},
        EndCase{"unknown long option", {"--versio"}, {}, 2, "",
                "ZAV: unrecognized option '--versio'\n\nUsage:", ""},
        EndCase{"/F without a name", {"/N", "/F"}, {}, 2, "", "ZAV: /F needs a file name\n\nUsage:", ""},
        EndCase{"jump without match", {"nothing"}, {}, 1, "", "Unable to change directory\n\nUsage:", ""},
        EndCase{"file search without match", {"/F", "nothing.txt"}, {}, 1, "Searching file",
                "File not found\n", ""},
        EndCase{"missing drive", {"Q:"}, {}, 1, "", "DIR ==> Q:\\", ""},
        EndCase{"Enter", {}, {kKeyEnter, 'n'}, 0, kVersionLine, "", "UTIL"},
        EndCase{"Enter on another drive", {"D:"}, {kKeyEnter, 'n'}, 0, kVersionLine, "", "D"},
        EndCase{"Esc", {}, {ExtendedKey(kScanDown), kKeyEsc, 'n'}, 0, kVersionLine, "", ""},
        EndCase{"Esc on another drive", {"D:"}, {kKeyEsc, 'n'}, 0, kVersionLine, "", ""},
        EndCase{"Alt-X", {}, {ExtendedKey(kScanDown), AltKey('X'), 'n'}, 0, kVersionLine, "", ""},
        // Ctrl-C leaves as Esc does, and answers the question about saving.
        EndCase{"Ctrl-C", {}, {ExtendedKey(kScanDown), kKeyCtrlC, kKeyCtrlC}, 0, kVersionLine, "", ""},
        EndCase{"too small a terminal", {"D:"}, {}, 1, "", "ZAV needs a terminal", ""},
        EndCase{"browse with no terminal", {}, {}, 1, "", "lines; found none", ""},
        EndCase{"/U with no terminal", {"/U"}, {}, 0, "Drive C:\n", "", ""},
        EndCase{"/U D: with no terminal", {"/U", "D:"}, {}, 0, "bytes free.\n" + kVersionLine, "", ""},
        EndCase{"/B with no terminal", {"/B"}, {}, 0, "Saving structure\n" + kVersionLine, "", ""}));

// A chosen directory that cannot be handed on fails the run, on standard
// error, and never blocks it: the shell would stay put unsaid.
TEST(LastingDirectory, AFileThatCannotTakeItFailsTheRun) {
  struct Case {
    std::string file;  // in the temporary folder, unless absolute
    std::string reason;
  };
  const Case cases[] = {{".", "not a regular file"},
                        {"/dev/full", "not a regular file"},
                        {"missing/cwd", "No such file or directory"},
                        {"fifo", "not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDrive drive;
    drive.MakeDirs({"DOS", "UTIL"});
    ASSERT_EQ(DosChangeDir("C:\\UTIL"), 0);
    ASSERT_EQ(mkfifo((drive.base + "/fifo").c_str(), 0600), 0);
    const std::string file = c.file[0] == '/' ? c.file : drive.base + "/" + c.file;
    ::setenv("ZAV_CWD_FILE", file.c_str(), 1);
    const int code = ExitCodeOf([] {
      ParseCommandLine({"dos"});
      RunSelectedMode();
      EndProgram(0);
    });
    ::unsetenv("ZAV_CWD_FILE");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(drive.errors, "Cannot pass the directory on: " + file + ": " + c.reason + "\n");
  }
}

// A tree that memory cannot hold fails every mode that needs one: the
// calls below give up and return, the run mode ends with status 1, and the
// shell stays where it was.
TEST(RunModes, LackOfMemoryFailsEveryModeThatNeedsATree) {
  for (const char* mode : {"jump", "host path", "file search", "browse"}) {
    SCOPED_TRACE(mode);
    TempDrive drive;
    drive.MakeDirs({"DOS", "UTIL/A", "UTIL/B", "WIN"});
    const std::string m = mode;
    std::vector<std::string> args = {"/B"};
    if (m == "jump") args.push_back("dos");
    if (m == "host path") args.push_back(drive.HostPath("UTIL/A"));
    if (m == "file search") args.insert(args.end(), {"/F", "x.bat"});
    const int beeps = HeadlessBeeps();
    SetNodeLimit(2);
    const int code = RunProgram(args);
    SetNodeLimit(0);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(CurrentDir(), "C:\\");
    EXPECT_FALSE(session.directoryChosen);
    EXPECT_FALSE(ScreenActive());
    if (m == "browse") {
      EXPECT_GT(HeadlessBeeps(), beeps) << "the message shows on the screen";
    } else {
      EXPECT_EQ(drive.errors.rfind("Not enough memory\n\nUsage:", 0), 0u) << drive.errors;
    }
  }
}

TEST(RunDiskUsage, ShowsTheReportOfTheCurrentDriveUntilAKey) {
  TempDrive drive;
  HeadlessRecordScreens(true);
  HeadlessQueueKeyAt('x', 500);
  EXPECT_EQ(RunProgram({"/U"}), -1);
  bool shown = false;
  for (const std::string& screen : HeadlessRecordedScreens())
    shown = shown || (screen.find(" Drive C: ") != std::string::npos &&
                      screen.find("bytes formatted capacity.") != std::string::npos);
  EXPECT_TRUE(shown);
  EXPECT_EQ(NowMs(), 500u);
  HeadlessRecordScreens(false);
}

// Without a terminal (cron, a timer, a pipe) /U prints the report and /B
// keeps the drive's tree fresh: nothing waits for a key, no screen is
// taken, and the shell stays where it was.
TEST_F(RunModesTest, WithNoTerminalTheReportIsPrintedAndTheTreeSaved) {
  UseHeadlessScreen(0, 0);
  const uint64_t start = NowMs();
  EXPECT_EQ(RunProgram({"/U"}), -1);
  const std::vector<std::string> lines = DiskUsageLines('C', ReadDiskUsage('C'));
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : {lines[0], lines[1]})  // the used and free bytes may move meanwhile
    EXPECT_NE(drive.console.find(line + "\n"), std::string::npos) << drive.console;
  for (const char* figure : {" bytes used.\n", " bytes free.\n"})
    EXPECT_NE(drive.console.find(figure), std::string::npos) << drive.console;
  EXPECT_EQ(NowMs(), start);
  EXPECT_FALSE(CacheHoldsATree(drive));

  ASSERT_EQ(DosChangeDir("C:\\UTIL\\A"), 0);
  EXPECT_EQ(RunProgram({"/B"}), -1);
  EXPECT_EQ(CurrentDir(), "C:\\UTIL\\A");
  EXPECT_FALSE(ScreenActive());
  ASSERT_TRUE(CacheHoldsATree(drive));
  ASSERT_TRUE(BuildTree(true));
  EXPECT_EQ(tree.nodeCount, 6);
  EXPECT_EQ(drive.errors, "");
}

// A structure file that cannot be written fails /B's run.
TEST_F(RunModesTest, WithNoTerminalAFileThatCannotBeWrittenFailsTheScan) {
  UseHeadlessScreen(0, 0);
  const char* home = ::getenv("HOME");
  const std::string savedHome = home ? home : "";
  ::unsetenv("XDG_CACHE_HOME");
  ::setenv("HOME", (drive.base + "/gone-home").c_str(), 1);
  const int code = RunProgram({"/B"});
  ::setenv("HOME", savedHome.c_str(), 1);
  ::setenv("XDG_CACHE_HOME", drive.cache.c_str(), 1);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(drive.errors, std::string(kNoCacheMessage) + "\n");
}

TEST(RunDiskUsage, AnUnmappedLetterEndsWithTheLine) {
  TempDrive drive;
  EXPECT_EQ(RunProgram({"/U", "Q:"}), 1);
  EXPECT_NE(drive.errors.find("Disk information not available"), std::string::npos);
}

}  // namespace
