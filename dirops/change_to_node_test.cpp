/*
 * Checks that changing to a tree node moves the current directory and writes the right console
 * text, or fails the run when the directory is gone. The fixture scans a temporary drive into the
 * global tree and session; each test then calls ChangeToNode and compares the captured output.
 */
#include "dirops/change_to_node.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <ostream>

#include "host/dos.h"
#include "core/error_reports.h"
#include "core/globals.h"
#include "tests/support/test_support.h"
#include "tree/scan.h"

namespace {

// C:\ with UTIL and DOS; the tree is scanned from the temporary drive.
struct ChangeToNodeTest : ::testing::Test {
  void SetUp() override {
    drive.MakeDirs({"DOS", "UTIL"});
    session.treeDrive = "C:";
    session.workPath = session.entryDir = "C:\\";
    EXPECT_TRUE(BuildTree(false));
    tree.cursorNode = tree.treeRoot;
    drive.console.clear();
  }
  // A PROMPT left set could silence the message that later tests expect.
  void TearDown() override { ::unsetenv("PROMPT"); }
  TempDrive drive;
};

struct PromptCase {
  const char* prompt;  // nullptr: absent
  bool saysChanging;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << (c.prompt ? c.prompt : "(absent)"); }

class PromptTest : public ChangeToNodeTest,
                   public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTest, SaysWhereItWentUnlessThePromptShowsThePath) {
  if (GetParam().prompt) ::setenv("PROMPT", GetParam().prompt, 1);
  DirNode* util = FindNode("C:\\UTIL");
  ASSERT_NE(util, nullptr);
  ChangeToNode(util);
  EXPECT_EQ(session.lastDirError, 0);
  std::string cwd;
  DosGetCurrentDir(0, cwd);
  EXPECT_EQ(cwd, "C:\\UTIL");
  EXPECT_EQ(drive.console, GetParam().saysChanging ? "Changing to C:\\UTIL" : "");
}

// Both $P and $G must occur, in either order and either case: "$N$G $P" silences the message,
// while "$P" alone leaves it.
INSTANTIATE_TEST_SUITE_P(Prompts, PromptTest,
                         ::testing::Values(PromptCase{"$P$G", false}, PromptCase{"$p$g", false},
                                           PromptCase{"$N$G $P", false}, PromptCase{"$P", true},
                                           PromptCase{"$G", true}, PromptCase{"", true},
                                           PromptCase{nullptr, true}));

TEST_F(ChangeToNodeTest, TheCursorNodeIsAlreadyThere) {
  // Target and cursor are one node, and its path is the entry directory, so ChangeToPath returns
  // before any directory change.
  ChangeToNode(tree.cursorNode);
  EXPECT_EQ(drive.console, "Already on good directory");
}

TEST_F(ChangeToNodeTest, TheRootIsWrittenWithItsBackslash) {
  DirNode* util = FindNode("C:\\UTIL");
  // With the cursor still on the root, the target would equal it and the already-there message
  // would be written instead.
  tree.cursorNode = util;
  ChangeToNode(tree.treeRoot);
  EXPECT_EQ(drive.console, "Changing to C:\\");
}

// The call returns, the run failed: the run mode ends it.
TEST_F(ChangeToNodeTest, ARemovedDirectoryIsToldWithTheDiagnosticAndFailsTheRun) {
  DirNode* dos = FindNode("C:\\DOS");
  // Removed after the scan, so the node is still in the tree and the change on disk fails.
  std::filesystem::remove(drive.HostPath("DOS"));
  reporter = kConsoleReporter;
  int code = ExitCodeOf([&] { ChangeToNode(dos); });
  EXPECT_EQ(code, -1);
  EXPECT_TRUE(session.runFailed);
  EXPECT_FALSE(session.directoryChosen);
  EXPECT_NE(session.lastDirError, 0);
  EXPECT_NE(drive.errors.find("---------6---------\nDIR ==> C:\\DOS\n-------------------\n"),
            std::string::npos);
  EXPECT_NE(drive.errors.find("Unable to change directory\n\nUsage:"), std::string::npos);
  EXPECT_EQ(drive.console, "");
}

}  // namespace
