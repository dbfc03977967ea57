#include "dirops/drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dirops/dirops_testing.h"

namespace {

using dirops_testing::DiskScreen;
namespace fs = std::filesystem;

// C: holds UTIL and DOS; D: (base/d) holds GAMES\CHESS and WORK.
struct DrivesTest : ::testing::Test {
  DrivesTest() : screen({"UTIL", "DOS"}) {
    fs::create_directories(screen.base + "/d/GAMES/CHESS");
    fs::create_directories(screen.base + "/d/WORK");
    fs::create_directories(screen.base + "/e");
    DosSetDriveMap("C=" + screen.root + ";D=" + screen.base + "/d;E=" + screen.base + "/e");
  }
  DiskScreen screen;
};

std::string Letters(const DriveList& list) {
  std::string letters;
  for (int i = 0; i < list.count; ++i) letters += list.entries[static_cast<size_t>(i)].letter;
  return letters;
}

TEST_F(DrivesTest, ListsTheLettersOfTheMapInLetterOrder) {
  DosSetDriveMap("D=" + screen.base + "/d;A=" + screen.root + ";B=" + screen.base + "/e");
  const DriveList list = ListDrives();
  EXPECT_EQ(Letters(list), "ABD");  // no diskette letter is taken away
  EXPECT_EQ(DosCurrentDrive(), 'A');  // the working directory's drive stays current
}

TEST_F(DrivesTest, TypingALetterSwitchesTheTreeAtOnce) {
  screen.StartAt("UTIL");
  HeadlessQueueKey(ExtendedKey(kScanF3));
  HeadlessQueueText("d");
  screen.Run({});
  EXPECT_TRUE(DiskScreen::Saw(" Choose disk ")) << DiskScreen::Seen();
  EXPECT_EQ(session.treeDrive, "D:");
  EXPECT_EQ(session.startDir, "D:\\");
  EXPECT_EQ(DosCurrentDrive(), 'D');
  EXPECT_EQ(tree_testing::Names(), "D:\\ GAMES CHESS WORK");
  EXPECT_EQ(PathOfNode(tree.cursorNode), "D:\\");
  EXPECT_EQ(tree.treeRoot->color, colors[kColorStartDir]);
  EXPECT_EQ(session.entryDir, "C:\\UTIL");  // Esc still goes back there
  EXPECT_EQ(CheckLayout(), "");
}

TEST_F(DrivesTest, TheDriveIsEnteredAtItsCurrentDirectory) {
  ASSERT_EQ(DosChangeDir("D:\\GAMES\\CHESS"), kDosOk);
  ASSERT_EQ(DosChangeDir("C:\\"), kDosOk);
  screen.Run({ExtendedKey(kScanF3), ExtendedKey(kScanDown), kKeyEnter});
  EXPECT_EQ(session.startDir, "D:\\GAMES\\CHESS");
  EXPECT_EQ(PathOfNode(tree.cursorNode), "D:\\GAMES\\CHESS");
}

TEST_F(DrivesTest, AGoneCurrentDirectoryEntersTheRoot) {
  ASSERT_EQ(DosChangeDir("D:\\WORK"), kDosOk);
  ASSERT_EQ(DosChangeDir("C:\\"), kDosOk);
  fs::remove(screen.base + "/d/WORK");
  EnterDrive('D', "C:\\", false);
  EXPECT_EQ(session.startDir, "D:\\");
  EXPECT_EQ(tree_testing::Names(), "D:\\ GAMES CHESS");
}

// A click puts the bar on a drive of the list (C, D and E on rows 9 to 11,
// columns 32 to 50), a double click enters it; a click beside the list
// leaves the bar on the current drive.
TEST_F(DrivesTest, AClickChoosesADriveOfTheList) {
  struct Case {
    MouseAction action;
    int row, col;
    bool enter;
    const char* drive;
  };
  const Case cases[] = {
      {MouseAction::kClick, 10, 32, true, "D:"},
      {MouseAction::kDoubleClick, 11, 50, false, "E:"},
      {MouseAction::kClick, 10, 60, true, "C:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    ASSERT_TRUE(EnterDrive('C', "C:\\", true));
    tree.treeSaved = true;  // no question about saving it
    HeadlessQueueKey(ExtendedKey(kScanF3));
    HeadlessQueueMouse(c.action, c.row, c.col);
    if (c.enter) HeadlessQueueKey(kKeyEnter);
    screen.Run({});
    EXPECT_EQ(session.treeDrive, c.drive);
  }
}

TEST_F(DrivesTest, EscAndTheCurrentDriveChangeNothing) {
  for (KeyWord key : {kKeyEsc, kKeyEnter}) {
    DirNode* before = tree.treeRoot;
    screen.Run({ExtendedKey(kScanF3), key});
    EXPECT_EQ(tree.treeRoot, before);  // not even loaded again
    EXPECT_EQ(session.treeDrive, "C:");
  }
}

TEST_F(DrivesTest, TheTreeLeftIsSavedWhenItChanged) {
  tree.treeSaved = false;
  HeadlessQueueKey(ExtendedKey(kScanF3));
  HeadlessQueueText("dy");  // D, then Y to the question about saving
  screen.Run({});
  EXPECT_TRUE(DiskScreen::Saw("Saving structure [Y/N] ?"));
  EXPECT_EQ(session.treeDrive, "D:");
  session.treeDrive = "C:";
  EXPECT_TRUE(TreeFileExists());
}

TEST_F(DrivesTest, AMissingRootGivesTheMessageAndTheFallback) {
  screen.StartAt("DOS");
  HeadlessQueueKey(ExtendedKey(kScanDown));  // the cursor on UTIL
  fs::remove(screen.base + "/e");
  HeadlessQueueKey(ExtendedKey(kScanF3));
  HeadlessQueueText("e");
  screen.Run({});
  EXPECT_TRUE(DiskScreen::Saw("Error changing disk")) << DiskScreen::Seen();
  EXPECT_EQ(session.treeDrive, "C:");
  EXPECT_EQ(session.startDir, "C:\\DOS");
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS UTIL");
  std::string current;
  DosGetCurrentDir(0, current);
  EXPECT_EQ(current, "C:\\UTIL");  // the directory under the cursor
}

TEST_F(DrivesTest, EnterDriveForTheTargetChoiceLeavesTheViewAlone) {
  session.jumpName = "UT";
  EnterDrive('D', "C:\\", false);
  EXPECT_EQ(session.treeDrive, "D:");
  EXPECT_EQ(PathOfNode(tree.cursorNode), "D:\\");
  EXPECT_TRUE(session.jumpName.empty());
  EnterDrive('Q', "D:\\WORK", false);  // not mapped
  EXPECT_EQ(session.treeDrive, "D:");
  std::string current;
  DosGetCurrentDir(0, current);
  EXPECT_EQ(current, "D:\\WORK");
}

}  // namespace
