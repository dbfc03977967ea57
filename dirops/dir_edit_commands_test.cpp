/*
 * Sends F4, F5 and F6 through the key loop over a temporary drive and checks the tree and the disk
 * afterwards. A test queues its keys first and then calls screen.Run, which adds an Esc an hour
 * later to end the loop. DirEditTest begins on UTIL with the start, entry and current directories
 * there too, so a test can see them follow a rename or a deletion. HostNameEditTest covers names
 * that must survive byte for byte. Tree, session and recorded screens are shared globals, so a
 * loop that looks for a message starts a new recording for each name.
 */
#include "dirops/dir_edit_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dirops/dirops_testing.h"

namespace {

using dirops_testing::DiskScreen;
using dirops_testing::HostExists;
using dirops_testing::Node;
namespace fs = std::filesystem;

constexpr KeyWord kF4 = ExtendedKey(kScanF4), kF5 = ExtendedKey(kScanF5),
                  kF6 = ExtendedKey(kScanF6);
constexpr KeyWord kClear = MakeKey(0x15, 0x19);  // Ctrl-Y empties the field

// C:\ with DOS, UTIL\A, UTIL\B and WIN; the cursor on UTIL.
struct DirEditTest : ::testing::Test {
  // StartAt also makes C:\UTIL the start, entry and DOS current directory, which the rename and
  // delete tests rely on.
  DirEditTest() : screen({"DOS", "UTIL/A", "UTIL/B", "WIN"}) { screen.StartAt("UTIL"); }
  std::string Host(const std::string& relative) const { return screen.root + "/" + relative; }
  // The key comes after a message box's wait (1.5 s per message before it).
  static void AfterMessages(int messages, KeyWord key) {
    // Two seconds for each message outlast its 1.5 s, so the box's wait does not swallow the key.
    HeadlessQueueKeyAt(key, NowMs() + static_cast<uint64_t>(messages) * 2000);
  }
  static void Type(std::string_view text) { DiskScreen::QueueTyped(text); }
  DiskScreen screen;
};

// ---- F4 ----------------------------------------------------------------------

TEST_F(DirEditTest, RenameWithoutAChangeDoesNothing) {
  // Tries both ways out of the field; the second pass needs the first to leave the cursor on UTIL.
  for (KeyWord end : {kKeyEsc, kKeyEnter}) {
    HeadlessQueueKey(kF4);
    HeadlessQueueText("x");  // typed, then
    HeadlessQueueKey(kKeyBackspace);  // taken back
    HeadlessQueueKey(end);
    screen.Run({});
    EXPECT_EQ(NodeName(tree.cursorNode), "UTIL");
    EXPECT_TRUE(tree.treeSaved);
    EXPECT_TRUE(HostExists(Host("UTIL")));
  }
}

TEST_F(DirEditTest, RenameKeepsCaseAndLengthAndFollowsTheStartDirectory) {
  // Thirty characters with blanks and small letters, far outside the 8.3 form, so a cut or
  // upper-cased name would show.
  const std::string name = "Tools and a rather long name.d";
  HeadlessQueueKey(kF4);
  HeadlessQueueKey(kClear);
  Type(name);
  screen.Run({});
  EXPECT_TRUE(HostExists(Host(name + "/A")));
  EXPECT_FALSE(HostExists(Host("UTIL")));
  EXPECT_EQ(NodeName(tree.cursorNode), name);
  EXPECT_EQ(session.startDir, "C:\\" + name);
  EXPECT_EQ(session.entryDir, "C:\\" + name);
  EXPECT_FALSE(tree.treeSaved);
  std::string current;
  DosGetCurrentDir(0, current);
  // The current directory was C:\UTIL, a path that no longer exists, so it has to follow as well.
  EXPECT_EQ(current, "C:\\" + name);
  EXPECT_EQ(CheckLayout(), "");
}

TEST_F(DirEditTest, RenameAboveTheStartDirectoryCarriesItAlong) {
  screen.StartAt("UTIL\\A");
  // Left goes from A up to UTIL. Renaming UTIL must change only that part of the stored paths:
  // C:\UTIL\A becomes C:\TOOLS\A.
  HeadlessQueueKey(ExtendedKey(kScanLeft));
  HeadlessQueueKey(kF4);
  HeadlessQueueKey(kClear);
  Type("TOOLS");
  screen.Run({});
  EXPECT_EQ(session.startDir, "C:\\TOOLS\\A");
  EXPECT_EQ(session.entryDir, "C:\\TOOLS\\A");
  EXPECT_NE(FindNode(session.startDir), nullptr);
}

TEST_F(DirEditTest, RefusedNamesPutTheOldNameBack) {
  // Made after the scan, so the tree does not know EMPTY and only the disk can show that the name
  // is taken. A plain POSIX rename would replace an empty directory without an error.
  fs::create_directories(Host("EMPTY"));  // on disk only: never replaced
  for (const char* name : {"a/b", "..", ".", "x\\y", "DOS", "EMPTY", "..\\WIN"}) {
    // Starts the recording again, so that a message from the previous name cannot satisfy this
    // check.
    HeadlessRecordScreens(true);
    HeadlessQueueKey(kF4);
    HeadlessQueueKey(kClear);
    Type(name);
    screen.Run({});
    EXPECT_TRUE(DiskScreen::Saw("Unable to rename directory")) << name;
    EXPECT_EQ(NodeName(tree.cursorNode), "UTIL") << name;
    EXPECT_TRUE(HostExists(Host("UTIL/A"))) << name;
    EXPECT_TRUE(HostExists(Host("EMPTY"))) << name;
    EXPECT_EQ(session.startDir, "C:\\UTIL");
  }
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS UTIL A B WIN");
}

TEST_F(DirEditTest, TheRootIsNeverRenamed) {
  HeadlessQueueKey(ExtendedKey(kScanHome));
  // Neither a name nor an Enter is queued, so the message must come from the command's own refusal
  // of the root.
  HeadlessQueueKey(kF4);
  screen.Run({});
  EXPECT_TRUE(DiskScreen::Saw("Unable to rename directory"));
  EXPECT_EQ(NodeName(tree.treeRoot), "C:\\");
}

// Host names with blanks at either end, and one that is not UTF-8.
struct HostNameEditTest : ::testing::Test {
  DiskScreen screen{{" blank dir /inside", "caf\xE9/inside", "UTIL"}};
  std::string Host(const std::string& relative) const { return screen.root + "/" + relative; }
  // F4 on the directory name, the keys, then Enter.
  void Rename(const std::string& name, const std::vector<KeyWord>& keys, std::string_view typed = "") {
    screen.StartAt(name);
    HeadlessRecordScreens(true);  // this rename's screens only
    HeadlessQueueKey(kF4);
    for (KeyWord k : keys) HeadlessQueueKey(k);
    // Empty text still queues the Enter, which is how an untouched or emptied name is confirmed.
    Type(typed);
    screen.Run({});
  }
  static void Type(std::string_view text) { DiskScreen::QueueTyped(text); }
};

// Enter on the text as it came, or on an emptied one, changes nothing and
// says nothing: the name the user did not touch is never cleaned.
TEST_F(HostNameEditTest, AnUntouchedOrEmptiedNameRenamesNothing) {
  for (const std::string name : {" blank dir ", "caf\xE9"}) {
    for (const bool emptied : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(name) + (emptied ? " emptied" : ""));
      Rename(name, emptied ? std::vector<KeyWord>{kClear} : std::vector<KeyWord>{});
      EXPECT_FALSE(DiskScreen::Saw("Unable to rename directory")) << DiskScreen::Seen();
      EXPECT_EQ(NodeName(tree.cursorNode), name);
      EXPECT_TRUE(HostExists(Host(name + "/inside")));
      EXPECT_TRUE(tree.treeSaved);
      DosChangeDir("C:\\");
    }
  }
}

// Only what is typed changes: the blanks and the bytes around it stay.
TEST_F(HostNameEditTest, AnEditedNameKeepsWhatWasNotTyped) {
  // End puts the cursor behind the last byte, so Z is appended. Z also ends the \xE9 escape in the
  // literals below, which a hex digit such as A would extend.
  Rename("caf\xE9", {ExtendedKey(kScanEnd)}, "Z");
  EXPECT_TRUE(HostExists(Host("caf\xE9Z/inside")));
  EXPECT_EQ(NodeName(tree.cursorNode), "caf\xE9Z");
  Rename(" blank dir ", {ExtendedKey(kScanHome)}, "a");
  EXPECT_TRUE(HostExists(Host("a blank dir /inside")));
  screen.StartAt("UTIL");
  HeadlessQueueKey(kF5);
  Type(" new ");
  screen.Run({});
  EXPECT_TRUE(fs::is_directory(Host("UTIL/ new ")));
  EXPECT_NE(FindNode("C:\\UTIL\\ new "), nullptr);
}

// ---- F5 ----------------------------------------------------------------------

TEST_F(DirEditTest, CreateAddsTheLastChildWithTheTypedName) {
  // The new node goes behind A and B, the children UTIL already has, so in tree order it stands
  // before WIN.
  HeadlessQueueKey(kF5);
  Type("new Folder of 2024");
  screen.Run({});
  EXPECT_TRUE(fs::is_directory(Host("UTIL/new Folder of 2024")));
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS UTIL A B new Folder of 2024 WIN");
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL\\new Folder of 2024");
  EXPECT_FALSE(tree.treeSaved);
  EXPECT_EQ(CheckLayout(), "");
}

TEST_F(DirEditTest, EscTakesTheNewNodeBack) {
  HeadlessQueueKey(kF5);
  HeadlessQueueText("abc");
  HeadlessQueueKey(kKeyEsc);
  screen.Run({});
  // The node is in the tree while its name is being typed, so Esc has to take it out again and
  // leave the tree counted as saved.
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS UTIL A B WIN");
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL\\B");  // the last earlier child
  EXPECT_TRUE(tree.treeSaved);
  EXPECT_FALSE(HostExists(Host("UTIL/abc")));
  EXPECT_EQ(CheckLayout(), "");
}

TEST_F(DirEditTest, ADirectoryOnDiskOnlyIsTakenAsCreated) {
  // Made after the scan, so the tree has no such node. The command accepts the existing directory
  // and leaves its contents alone.
  fs::create_directories(Host("UTIL/LATER/INSIDE"));
  HeadlessQueueKey(kF5);
  Type("LATER");
  screen.Run({});
  EXPECT_FALSE(DiskScreen::Saw("Unable"));
  EXPECT_TRUE(HostExists(Host("UTIL/LATER/INSIDE")));
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL\\LATER");
}

TEST_F(DirEditTest, RefusedNamesAreEditedAgain) {
  screen.MakeFile("UTIL/notes.txt", "x");
  // A exists already, notes.txt is a file in the way, and the others, the empty text included, are
  // not usable as a single name. A refusal here brings the field back, where F4 gives up and
  // restores the old name.
  for (const char* name : {"A", "notes.txt", "a/b", "..", "", "x\\y"}) {
    HeadlessRecordScreens(true);
    HeadlessQueueKey(kF5);
    Type(name);
    // Sent earlier, the key would be lost in the message box's wait and "fresh" would be typed
    // onto the refused text.
    AfterMessages(1, kClear);
    Type("fresh");
    screen.Run({});
    EXPECT_TRUE(DiskScreen::Saw("Unable to create directory")) << name;
    EXPECT_TRUE(fs::is_directory(Host("UTIL/fresh"))) << name;
    EXPECT_TRUE(fs::is_regular_file(Host("UTIL/notes.txt")));
    EXPECT_EQ(tree_testing::Names(), "C:\\ DOS UTIL A B fresh WIN") << name;
    EXPECT_EQ(CheckLayout(), "");
    // Each pass expects the original tree, so the new directory goes, the drive is scanned again
    // and the cursor returns to UTIL.
    fs::remove(Host("UTIL/fresh"));
    EXPECT_TRUE(BuildTree(false));
    screen.StartAt("UTIL");
  }
}

TEST_F(DirEditTest, NoDirectoryBelowTheLevelLimit) {
  DirNode* deep = tree.cursorNode;
  // Setting the level by hand saves building a chain of directories that deep.
  deep->level = kMaxEditLevel;
  HeadlessQueueKey(kF5);
  screen.Run({});
  EXPECT_TRUE(DiskScreen::Saw("ZAV level overflow"));
  // UTIL still has just A and B, so the place of a third child is null.
  EXPECT_EQ(tree.cursorNode->firstChild->nextSibling->nextSibling, nullptr);
}

// ---- F6 ----------------------------------------------------------------------

TEST_F(DirEditTest, DeleteRemovesAnEmptyDirectory) {
  HeadlessQueueKey(ExtendedKey(kScanRight));  // UTIL\A
  HeadlessQueueKey(kF6);
  screen.Run({});
  EXPECT_FALSE(HostExists(Host("UTIL/A")));
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS UTIL B WIN");
  // With A gone the cursor takes its next sibling.
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL\\B");
  EXPECT_FALSE(tree.treeSaved);
  EXPECT_EQ(CheckLayout(), "");
}

TEST_F(DirEditTest, ANonEmptyDirectoryStaysAndTheCurrentDirectoryComesBack) {
  HeadlessQueueKey(kF6);
  screen.Run({});
  EXPECT_TRUE(DiskScreen::Saw("Unable to delete directory"));
  EXPECT_TRUE(HostExists(Host("UTIL/A")));
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\UTIL");
  std::string current;
  DosGetCurrentDir(0, current);
  // A failed attempt must leave the start directory current, as it was before F6.
  EXPECT_EQ(current, "C:\\UTIL");
}

TEST_F(DirEditTest, DeletingTheStartDirectoryMovesToItsParent) {
  screen.StartAt("UTIL\\B");
  HeadlessQueueKey(kF6);
  screen.Run({});
  EXPECT_FALSE(HostExists(Host("UTIL/B")));
  // The start, entry and current directories all pointed at the deleted B, so each one moves up to
  // UTIL.
  EXPECT_EQ(session.startDir, "C:\\UTIL");
  EXPECT_EQ(session.entryDir, "C:\\UTIL");
  std::string current;
  DosGetCurrentDir(0, current);
  EXPECT_EQ(current, "C:\\UTIL");
}

TEST_F(DirEditTest, ADirectoryRemovedMeanwhileJustLeavesTheTree) {
  // WIN vanishes from the disk while its node stays. F6 counts a directory already gone as deleted
  // and shows no message.
  fs::remove(Host("WIN"));
  HeadlessQueueKey(ExtendedKey(kScanEnd));
  HeadlessQueueKey(kF6);
  screen.Run({});
  EXPECT_FALSE(DiskScreen::Saw("Unable"));
  EXPECT_EQ(tree_testing::Names(), "C:\\ DOS UTIL A B");
  // WIN was the last node in tree order, so lastNode must step back to B and not keep pointing at
  // a removed node.
  EXPECT_EQ(tree.lastNode, Node("UTIL\\B"));
}

TEST_F(DirEditTest, TheRootIsNeverDeleted) {
  HeadlessQueueKey(ExtendedKey(kScanHome));
  HeadlessQueueKey(kF6);
  screen.Run({});
  EXPECT_TRUE(DiskScreen::Saw("Unable to delete directory"));
  // C:\, DOS, UTIL, A, B and WIN make six.
  EXPECT_EQ(tree.nodeCount, 6);
}

}  // namespace
