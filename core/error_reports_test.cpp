#include "core/error_reports.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"

namespace {

const char* const kUsage =
    "\n"
    "Usage:    ZAV [disk] [directory] [options]\n"
    "\n"
    "Options accepted:\n"
    "\n"
    "  /B          : build directory tree\n"
    "  /F filename : jump in filename's directory\n"
    "  /U          : show disk space usage\n"
    "  /?          : show this note\n"
    "\n";

// The console's reporter tells and returns: the run mode ends the run.
TEST(ReportError, OnTheConsoleWritesTheMessageAndTheUsageNoteFailsTheRunAndReturns) {
  TempDrive drive;
  reporter = kConsoleReporter;
  EXPECT_EQ(ExitCodeOf([] { ReportError("Unable to change directory"); }), -1);
  EXPECT_TRUE(session.runFailed);
  EXPECT_EQ(drive.errors, std::string("Unable to change directory\n") + kUsage);
  EXPECT_EQ(drive.console, "");
}

TEST(ShowUsage, AskedForGoesToStandardOutputAndEndsWell) {
  TempDrive drive;
  EXPECT_EQ(ExitCodeOf([] { ShowUsage(); }), 0);
  EXPECT_EQ(drive.console, kUsage);
  EXPECT_EQ(drive.errors, "");
}

TEST(ReportError, DuringTheBrowseBeepsShowsTheMessageAndReturns) {
  TempDrive drive;
  reporter = kScreenBoxes;
  uint64_t before = NowMs();
  EXPECT_EQ(ExitCodeOf([] { ReportError("ZAV level overflow"); }), -1);
  EXPECT_FALSE(session.runFailed);
  EXPECT_EQ(HeadlessBeeps(), 1);
  EXPECT_EQ(NowMs() - before, 1500u);  // the message stays up 1.5 s
  EXPECT_EQ(drive.console, "");
}

TEST(ShowDirDiagnostic, WritesThreeRowsOnTheScreenAndWaitsTenSeconds) {
  TempDrive drive;
  std::string error;
  ASSERT_TRUE(ScreenBegin(error));
  WriteAt("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 7, 1, 0x1F);
  session.chdirSite = 3;
  uint64_t before = NowMs();
  ShowDirDiagnostic("C:\\GONE");
  EXPECT_EQ(NowMs() - before, 10000u);
  EXPECT_EQ(ReadScreen(21, 6, 1), "---------3---------  ");
  // The rest of each row is not cleared.
  EXPECT_EQ(ReadScreen(20, 7, 1), "DIR ==> C:\\GONExxxxx");
  EXPECT_EQ(CellAt(7, 1).attr, 0x07);
  EXPECT_EQ(ReadScreen(19, 8, 1), "-------------------");
  ScreenEnd();
}

TEST(ShowDirDiagnostic, AKeyEndsTheWaitOnTheScreenAndIsDropped) {
  TempDrive drive;
  std::string error;
  ASSERT_TRUE(ScreenBegin(error));
  HeadlessQueueKeyAt('x', 2000);
  HeadlessQueueKeyAt('y', 2500);
  ShowDirDiagnostic("C:\\GONE");
  EXPECT_EQ(NowMs(), 2000u);
  EXPECT_EQ(ReadKeyWord(), KeyWord{'y'});
  ScreenEnd();
}

// On the console the lines stay where they are: no pause stalls the shell,
// and they go with the error that follows, to standard error.
TEST(ShowDirDiagnostic, OnTheConsoleWritesErrorLinesAndDoesNotWait) {
  TempDrive drive;
  session.chdirSite = 7;
  HeadlessQueueKey('x');
  ShowDirDiagnostic("NOPE");
  EXPECT_EQ(NowMs(), 0u);
  EXPECT_EQ(drive.errors, "---------7---------\nDIR ==> NOPE\n-------------------\n");
  EXPECT_EQ(drive.console, "");
  EXPECT_TRUE(KeyWaiting());  // the type-ahead is the shell's
}

}  // namespace
