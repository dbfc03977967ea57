/*
 * Checks that adding and removing nodes keeps the outline's levels and lines right, and that
 * loading a tree puts the cursor on the start directory and writes the structure file only under
 * the right settings. The edit tests build a tree from rows indented by depth, run an edit, and
 * compare the outline as text. The load tests set up directories on a test drive, in some cases
 * with a structure file that differs from them, then call LoadTree and look at the cursor, the
 * flags, the console text and the file's bytes. The tree, session and reporter are globals shared
 * with the tested code, so they must be set before the call.
 */
#include "tree/tree_edits.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/error_reports.h"
#include "core/globals.h"
#include "screen/console.h"
#include "screen/reporter.h"
#include "screen/screen.h"
#include "tree/tree_testing.h"

using namespace tree_testing;

namespace {

// C:\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 X 2,35 B 3,20 WIN 4,5
const std::vector<std::string> kBase = {"DOS", "UTIL", " A", "  X", " B", "WIN"};
const char* const kBaseOutline = "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 X 2,35 B 3,20 WIN 4,5";

// A missing node is recorded with EXPECT, not ASSERT, because gtest's ASSERT macros return without
// a value and so cannot be used in a function that returns one.
DirNode* Node(const std::string& path) {
  DirNode* node = FindNode(path);
  EXPECT_NE(node, nullptr) << path;
  return node;
}

// AddChild moves the pointer it is given to the new node. The local copy takes that change, so
// callers get only the result.
bool Add(const std::string& parentPath, const char* name) {
  DirNode* node = Node(parentPath);
  return AddChild(node, name);
}

// RemoveCursorNode takes no argument and works on the cursor, so the cursor is moved to the node
// first. Where it ends up is part of what the cases check.
void Remove(const std::string& path) {
  tree.cursorNode = Node(path);
  RemoveCursorNode();
}

struct EditCase {
  const char* what;
  // Runs after the tree has been rebuilt for its case, so it must look nodes up by path and not
  // hold pointers from an earlier tree.
  std::function<bool()> edit;  // false when the edit failed
  bool result;
  // The whole tree expected afterwards, for failed edits too, since a failure may still leave part
  // of a path behind.
  const char* outline;
  const char* cursor;          // cursor path after a removal, or nullptr
};

struct Edits : ::testing::Test {
  TreeDrive drive;
};

TEST_F(Edits, EditsKeepTheLayout) {
  const EditCase cases[] = {
      {"first subdirectory of a leaf goes on its line", [] { return Add("C:\\DOS", "NEW"); }, true,
       "C:\\ 1,1 DOS 1,5 NEW 1,20 UTIL 2,5 A 2,20 X 2,35 B 3,20 WIN 4,5", nullptr},
      {"a second subdirectory goes below the last descendant",
       [] { return Add("C:\\UTIL\\A", "NEW"); }, true,
       "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 X 2,35 NEW 3,35 B 4,20 WIN 5,5", nullptr},
      {"new directories come last whatever their names", [] { return Add("C:\\UTIL", "AAA"); },
       true, "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 X 2,35 B 3,20 AAA 4,20 WIN 5,5", nullptr},
      {"a child of the root at the end", [] { return Add("C:\\", "NEW"); }, true,
       "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 X 2,35 B 3,20 WIN 4,5 NEW 5,5", nullptr},
      {"removing an only child: the cursor goes to the parent",
       [] { Remove("C:\\UTIL\\A\\X"); return true; }, true,
       "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 B 3,20 WIN 4,5", "C:\\UTIL\\A"},
      {"removing a first child: its sibling moves onto the parent's line",
       [] { Remove("C:\\DOS"); return true; }, true,
       "C:\\ 1,1 UTIL 1,5 A 1,20 X 1,35 B 2,20 WIN 3,5", "C:\\UTIL"},
      {"removing the last node", [] { Remove("C:\\WIN"); return true; }, true,
       "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 X 2,35 B 3,20", "C:\\UTIL"},
      {"removing a child after a sibling with a subtree", [] { Remove("C:\\UTIL\\B"); return true; },
       true, "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 X 2,35 WIN 3,5", "C:\\UTIL\\A"},
      {"removing a node with children takes its subtree", [] { Remove("C:\\UTIL"); return true; },
       true, "C:\\ 1,1 DOS 1,5 WIN 2,5", "C:\\DOS"},
      {"removing a first child with children", [] { Remove("C:\\UTIL\\A"); return true; }, true,
       "C:\\ 1,1 DOS 1,5 UTIL 2,5 B 2,20 WIN 3,5", "C:\\UTIL\\B"},
      {"the root stays", [] { Remove("C:\\"); return true; }, true, kBaseOutline, "C:\\"},
      {"a path below a leaf", [] { return AddPath("C:\\UTIL\\B\\N1\\N2"); }, true,
       "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 X 2,35 B 3,20 N1 3,35 N2 3,50 WIN 4,5", nullptr},
      {"a path below the root", [] { return AddPath("C:\\NEW\\SUB"); }, true,
       "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 X 2,35 B 3,20 WIN 4,5 NEW 5,5 SUB 5,20", nullptr},
      {"a path already there adds nothing", [] { return AddPath("C:\\UTIL\\A"); }, true,
       kBaseOutline, nullptr},
      {"a path of another drive", [] { return AddPath("D:\\DOS"); }, false, kBaseOutline, nullptr},
      {"no memory for a new node: tree unchanged",
       [] {
         // The base tree has 7 nodes, so a limit of 7 makes the very next allocation fail, before
         // AddChild has linked anything.
         SetNodeLimit(tree.nodeCount);
         return Add("C:\\DOS", "NEW");
       },
       false, kBaseOutline, nullptr},
      {"no memory halfway through a path: what was added stays",
       [] {
         // Room for one more node: N1 is the eighth and fits, N2 fails. AddPath stops there and
         // does not take N1 out again.
         SetNodeLimit(tree.nodeCount + 1);
         return AddPath("C:\\DOS\\N1\\N2");
       },
       false, "C:\\ 1,1 DOS 1,5 N1 1,20 UTIL 2,5 A 2,20 X 2,35 B 3,20 WIN 4,5", nullptr},
  };
  for (const auto& c : cases) {
    // The two cases about memory leave a node limit set, which would otherwise carry over into the
    // building of the next outline.
    SetNodeLimit(0);
    BuildOutline(kBase);
    // Stops the test at once if the starting tree is wrong, as no later comparison would mean
    // anything.
    ASSERT_EQ(Describe(), kBaseOutline);
    tree.cursorNode = tree.treeRoot;
    EXPECT_EQ(c.edit(), c.result) << c.what;
    EXPECT_EQ(CheckLayout(), "") << c.what;
    EXPECT_EQ(Describe(), c.outline) << c.what;
    // Only the removals name a cursor path, as AddChild does not touch the cursor.
    if (c.cursor) {
      EXPECT_EQ(PathOfNode(tree.cursorNode), c.cursor) << c.what;
    }
  }
}

TEST_F(Edits, RemovalMarksTheTreeChanged) {
  BuildOutline(kBase);
  EXPECT_TRUE(tree.treeSaved);
  Remove("C:\\WIN");
  EXPECT_FALSE(tree.treeSaved);
  // The count includes the root: 7 nodes less WIN.
  EXPECT_EQ(tree.nodeCount, 6);
}

// Setting treeSaved to false is the job of AddPath and RemoveCursorNode, not of AddChild. AddPath
// does it once some ancestor of the path is found, even if nothing had to be added.
TEST_F(Edits, AddPathMarksTheTreeChanged) {
  BuildOutline(kBase);
  DirNode* dos = Node("C:\\DOS");
  ASSERT_TRUE(AddChild(dos, "NEW"));
  EXPECT_TRUE(tree.treeSaved) << "AddChild leaves that to its callers";
  EXPECT_EQ(PathOfNode(dos), "C:\\DOS\\NEW") << "node refers to the new node";
  EXPECT_EQ(dos->attr, kAttrDirectory);
  ASSERT_TRUE(AddPath("C:\\NEW"));
  EXPECT_FALSE(tree.treeSaved);
}

// Row i is indented by i spaces and so becomes the only child of the row before: 3 levels give L1,
// L2 below it and L3 below that.
std::vector<std::string> ChainRows(int levels) {
  std::vector<std::string> rows;
  for (int i = 0; i < levels; ++i) rows.push_back(std::string(i, ' ') + "L" + std::to_string(i + 1));
  return rows;
}

// A chain of one-byte names, the deepest a path can hold.
std::vector<std::string> DeepestChainRows() {
  std::vector<std::string> rows;
  // The letters start again at 'a' after 26 levels. Equal names do not clash, since each node has
  // just one child. The last row lands exactly on kMaxEditLevel, the root being level 0.
  for (int i = 0; i < kMaxEditLevel; ++i) rows.push_back(std::string(i, ' ') + static_cast<char>('a' + i % 26));
  return rows;
}

// Names the structure file could not carry, or that would be cut, never
// enter the tree.
TEST_F(Edits, AddChildRefusesNamesNoDirectoryCanHave) {
  // The length 3 is needed to keep the zero byte inside the name; without it the string would end
  // after the A. The 256 characters are one more than the longest name accepted below.
  const std::string refused[] = {"", ".", "..", "A\\B", "A/B", std::string("A\0B", 3),
                                 std::string(256, 'N')};
  BuildOutline(kBase);
  for (const std::string& name : refused) {
    DirNode* node = tree.treeRoot;
    EXPECT_FALSE(AddChild(node, name)) << name;
    // A refused name must also leave the caller's pointer where it was.
    EXPECT_EQ(node, tree.treeRoot) << name;
    EXPECT_EQ(Describe(), kBaseOutline) << name;
    EXPECT_EQ(tree.nodeCount, 7) << name;
  }
  DirNode* node = tree.treeRoot;
  EXPECT_TRUE(AddChild(node, std::string(255, 'N')));
  // The call before moved node to the long-named directory, so this one is added below that, not
  // below the root.
  EXPECT_TRUE(AddChild(node, "...")) << "only . and .. are no names";
}

// AddChild tests the level before the name and before allocating, so at the limit nothing has
// changed when the error is reported. The report is checked through two reporters, on the screen
// and on the console.
TEST_F(Edits, LevelOverflow) {
  BuildOutline(DeepestChainRows());
  ASSERT_EQ(tree.lastNode->level, kMaxEditLevel);
  std::string before = Describe();

  // One level above the limit: a child added here still fits, which shows that the limit itself is
  // allowed.
  DirNode* level38 = tree.lastNode->parent;
  reporter = kScreenBoxes;
  // Counted beforehand, because only the increase shows that this error beeped.
  int beeps = HeadlessBeeps();
  DirNode* deepest = tree.lastNode;
  EXPECT_FALSE(AddChild(deepest, "NEW"));
  EXPECT_EQ(deepest, tree.lastNode);
  EXPECT_GT(HeadlessBeeps(), beeps);
  EXPECT_EQ(Describe(), before);

  reporter = kConsoleReporter;  // outside the browse: told, and the run failed
  EXPECT_EQ(ExitCodeOf([] {
              DirNode* node = tree.lastNode;
              EXPECT_FALSE(AddChild(node, "NEW"));
            }),
            -1);
  EXPECT_TRUE(session.runFailed);
  EXPECT_NE(drive.errors.find("ZAV level overflow"), std::string::npos);
  EXPECT_EQ(Describe(), before);

  ASSERT_TRUE(AddChild(level38, "S"));
  // level38 now refers to the new node S, a sibling of the deepest one, and no longer to their
  // parent.
  EXPECT_EQ(level38->level, kMaxEditLevel);
  EXPECT_EQ(CheckLayout(), "");
}

// A tree as deep as host paths reach takes edits at its bottom, as a
// shallow one does: a new child there, and a removal.
TEST_F(Edits, DeepTreesTakeEditsAtTheBottom) {
  BuildOutline(ChainRows(300));
  EXPECT_EQ(CheckLayout(), "");
  DirNode* bottom = tree.lastNode;
  ASSERT_TRUE(AddChild(bottom, "NEW"));
  EXPECT_EQ(bottom->level, 301);
  EXPECT_EQ(CheckLayout(), "");
  // bottom was moved to NEW at level 301, so NEW is what goes first. Its node is freed by the
  // removal, and the next step therefore starts from tree.lastNode, which Renumber has set again.
  tree.cursorNode = bottom;
  RemoveCursorNode();
  EXPECT_EQ(tree.lastNode->level, 300);
  tree.cursorNode = tree.lastNode;
  RemoveCursorNode();
  EXPECT_EQ(CheckLayout(), "");
  // The node removed at level 300 was an only child, so the cursor goes to its parent.
  EXPECT_EQ(tree.cursorNode->level, 299);
}

// ---- LoadTree ---------------------------------------------------------------

struct Load : ::testing::Test {
  TreeDrive drive;
  // These directories are what a scan finds. NEWDIR is the one that the outdated files below leave
  // out.
  Load() { drive.MakeDirs({"DOS", "UTIL/A", "NEWDIR/SUB"}); }
};

// The file lacks NEWDIR, so LoadTree goes through PlacePath. AddPath adds NEWDIR and reads its
// subtree, which brings SUB along; SUB is then found as a known child and not added twice.
TEST_F(Load, SmartUpdateOutsideTheBrowseRewritesTheFile) {
  WriteFileBytes(OutlineBytes({"DOS", "UTIL", " A"}));
  session.startDir = "C:\\NEWDIR\\SUB";
  EXPECT_TRUE(LoadTree(nullptr));
  EXPECT_EQ(CheckLayout(), "");
  EXPECT_EQ(Describe(), "C:\\ 1,1 DOS 1,5 UTIL 2,5 A 2,20 NEWDIR 3,5 SUB 3,20");
  EXPECT_EQ(PathOfNode(tree.cursorNode), session.startDir);
  size_t update = drive.console.find("Smart update");
  ASSERT_NE(update, std::string::npos);
  // Searching from the position of the first message also proves the order: the update comes
  // before the save.
  EXPECT_NE(drive.console.find("Saving structure", update), std::string::npos);
  EXPECT_TRUE(tree.treeSaved);
  EXPECT_EQ(FileBytes(), SerializeTree());
}

TEST_F(Load, SmartUpdateDuringTheBrowseLeavesTheSaveForLater) {
  Bytes stale = OutlineBytes({"DOS", "UTIL", " A"});
  WriteFileBytes(stale);
  session.startDir = "C:\\NEWDIR\\SUB";
  reporter = kScreenBoxes;
  // The time is taken around the whole load, as PlacePath pauses while the status is open.
  uint64_t before = NowMs();
  EXPECT_TRUE(LoadTree(nullptr));
  uint64_t after = NowMs();
  reporter = kConsoleLines;
  EXPECT_GE(after - before, 200u) << "the status shows for 200 ms";
  EXPECT_EQ(PathOfNode(tree.cursorNode), session.startDir);
  EXPECT_FALSE(tree.treeSaved);
  EXPECT_EQ(FileBytes(), stale);
  EXPECT_EQ(drive.console.find("Smart update"), std::string::npos) << "a box, not a line";
}

// The start directory is in the file, so PlacePath is never called and GHOST, which is not on the
// disk, stays in the tree.
TEST_F(Load, StartDirInTheFileNeedsNoRepair) {
  WriteFileBytes(OutlineBytes({"DOS", "UTIL", " A", "GHOST"}));
  session.startDir = "C:\\UTIL\\A";
  EXPECT_TRUE(LoadTree(nullptr));
  EXPECT_TRUE(tree.treeFromFile);
  EXPECT_TRUE(tree.treeSaved);
  EXPECT_EQ(PathOfNode(tree.cursorNode), session.startDir);
  EXPECT_NE(FindNode("C:\\GHOST"), nullptr) << "the file is trusted as it stands";
  EXPECT_EQ(drive.console.find("Smart update"), std::string::npos);
}

TEST_F(Load, ForceScanNeverReadsTheFile) {
  WriteFileBytes(OutlineBytes({"GHOST"}));
  // Makes LoadTree ask BuildTree for a scan although the file exists; GHOST would show up if the
  // file were read.
  session.forceScan = true;
  session.startDir = "C:\\NEWDIR\\SUB";
  EXPECT_TRUE(LoadTree(nullptr));
  EXPECT_FALSE(tree.treeFromFile);
  EXPECT_EQ(FindNode("C:\\GHOST"), nullptr);
  EXPECT_EQ(PathOfNode(tree.cursorNode), session.startDir);
  EXPECT_EQ(drive.console.find("Smart update"), std::string::npos);
  EXPECT_TRUE(tree.treeSaved);
  EXPECT_EQ(FileBytes(), SerializeTree()) << "a scan with /B writes the file";
}

// A jump or a file search (outside the browse) that had to scan keeps the
// tree in the file, as /B does; /N keeps it from writing; the browse asks
// when it ends.
TEST_F(Load, WithoutAFileTheDiskIsScannedAndKeptOutsideTheBrowse) {
  struct Case {
    const char* what;
    bool browse, saveOn, written;
  };
  const Case cases[] = {
      {"a jump or a file search", false, true, true},
      {"with /N", false, false, false},
      {"the browse", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case writes the file. Left in place, it would be read by the next case, and
    // nothing would be scanned.
    std::filesystem::remove(HostFilePath());
    session.startDir = "C:\\UTIL\\A";
    session.saveEnabled = c.saveOn;
    reporter = c.browse ? kScreenBoxes : kConsoleLines;
    EXPECT_TRUE(LoadTree(nullptr));
    // Both settings are globals, so they are put back before the checks and do not outlast the
    // case.
    reporter = kConsoleLines;
    session.saveEnabled = true;
    EXPECT_FALSE(tree.treeFromFile);
    EXPECT_EQ(tree.treeSaved, c.written);
    EXPECT_EQ(TreeFileExists(), c.written);
    if (c.written) {
      EXPECT_EQ(FileBytes(), SerializeTree());
    }
    EXPECT_EQ(PathOfNode(tree.cursorNode), session.startDir);
  }
}

// A file that exists but cannot be read is no tree of the drive: the drive
// is scanned, and the scan replaces the file, instead of a tree of the root
// alone (and one branch after the smart update) taking its place.
TEST_F(Load, AFileThatCannotBeReadIsScannedOver) {
  std::filesystem::create_directories(std::filesystem::path(HostFilePath()).parent_path());
  // Reading /proc/self/mem at its start fails, even for root.
  std::filesystem::create_symlink("/proc/self/mem", HostFilePath());
  // The file must count as existing, so that LoadTree asks BuildTree to read it and the scan comes
  // from the failed read.
  ASSERT_TRUE(TreeFileExists());
  session.startDir = "C:\\UTIL\\A";
  EXPECT_TRUE(LoadTree(nullptr));
  EXPECT_FALSE(tree.treeFromFile);
  EXPECT_EQ(Names(), "C:\\ DOS NEWDIR SUB UTIL A");
  EXPECT_EQ(drive.console.find("Smart update"), std::string::npos);
  EXPECT_NE(drive.console.find("Reading structure on disk C:"), std::string::npos);
  EXPECT_EQ(FileBytes(), SerializeTree());
}

// A file that can be read but not replaced: the start directory is added
// in memory, "Structure file is read-only" is told once, and no smart
// update or save pretends to keep it.
TEST_F(Load, AReadOnlyFileIsToldOnceAndNeverRewritten) {
  // NEWDIR is missing here too, so both loads have to add the start directory, the second one
  // because the file was never updated.
  const Bytes stale = OutlineBytes({"DOS", "UTIL", " A"});
  WriteFileBytes(stale);
  ASSERT_EQ(::chmod(HostFilePath().c_str(), 0444), 0);
  session.startDir = "C:\\NEWDIR\\SUB";
  EXPECT_TRUE(LoadTree(nullptr));
  EXPECT_EQ(PathOfNode(tree.cursorNode), session.startDir);
  EXPECT_TRUE(LoadTree(nullptr));
  SaveTree();
  EXPECT_EQ(drive.errors, "Structure file is read-only\n");
  EXPECT_EQ(FileBytes(), stale);
  // SaveTree leaves the flag set although the file keeps its old bytes, so here treeSaved does not
  // mean that file and tree agree.
  EXPECT_TRUE(tree.treeSaved);
}

// With no file the disk is scanned and GONE is not found. FindInScannedTree adds only paths inside
// skipped directories, so it returns nullptr and LoadTree falls back to the root.
TEST_F(Load, TheCursorStaysOnTheTreeWhenStartDirCannotBeFound) {
  session.startDir = "C:\\GONE";
  EXPECT_TRUE(LoadTree(nullptr));
  EXPECT_EQ(tree.cursorNode, tree.treeRoot);
}

}  // namespace
