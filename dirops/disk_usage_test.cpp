/*
 * Checks the disk report from its number formats up to the window on the headless screen. Most
 * figures come from made-up cluster counts, given as bytes per sector, sectors per cluster, free
 * clusters and total clusters; one test compares a real drive with df. ReportTest opens the
 * window, lets a queued key close it and searches the recorded screens for the expected text. One
 * drive at 53 per cent runs through several tests, so its figures can be followed from UsageOf to
 * the window and the printed lines.
 */
#include "dirops/disk_usage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "dirops/dirops_testing.h"
#include "screen/text.h"
#include "screen/windows.h"
#include "core/error_reports.h"

namespace {

using dirops_testing::DiskScreen;

TEST(FormatBytes, GroupsOfThreeInAnElevenColumnField) {
  struct Case {
    uint64_t n;
    const char* text;
  };
  // 999 and 1000 lie on either side of the first comma. 999,999,999 just fills the 11 columns, and
  // the next number is the first to outgrow them, with 13.
  for (const Case& c : {Case{0, "          0"}, Case{999, "        999"},
                        Case{1000, "      1,000"}, Case{1234567, "  1,234,567"},
                        Case{999999999, "999,999,999"}, Case{1000000000, "1,000,000,000"},
                        Case{9223372036854775808ull, "9,223,372,036,854,775,808"}})
    EXPECT_EQ(FormatBytes(c.n), c.text) << c.n;
}

TEST(FormatPercent, RightAlignedInThreeColumns) {
  EXPECT_EQ(FormatPercent(0), " (  0%)");
  EXPECT_EQ(FormatPercent(42), " ( 42%)");
  EXPECT_EQ(FormatPercent(100), " (100%)");
}

TEST(DrawUsageBar, OneCharacterPerTwoPerCent) {
  UseHeadlessScreen(25, 80);
  const std::string blanks49(49, ' ');
  // The block takes three bytes in UTF-8, so std::string(n, c) cannot repeat it.
  auto full = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "█";
    return s;
  };
  struct Case {
    int percent;
    std::string bar;
  };
  // 0 leaves both frames whole, 1 half-fills the left one, 2 adds a left half beside it, 53 gives
  // 26 full characters, 99 fills everything up to the right frame and 100 half-fills that too.
  for (const Case& c : {Case{0, "│" + blanks49 + "│"}, Case{1, "▐" + std::string(49, ' ') + "│"},
                        Case{2, "▐▌" + std::string(48, ' ') + "│"},
                        Case{53, "▐" + full(26) + std::string(23, ' ') + "│"},
                        Case{99, "▐" + full(49) + "│"}, Case{100, "▐" + full(49) + "▌"}}) {
    DrawUsageBar(c.percent, 9, 15, 0x07);
    EXPECT_EQ(ReadScreen(51, 9, 15), c.bar) << c.percent;
  }
}

TEST(DiskUsageFigures, TheFiftyThreePerCentExample) {
  // 10,405 * 2,048 = 21,309,440 in all and 4,883 * 2,048 = 10,000,384 free, which leaves
  // 11,309,056 used.
  const DiskUsage usage = UsageOf({512, 4, 4883, 10405});  // 2,048-byte clusters
  EXPECT_EQ(usage.capacity, 21309440u);
  EXPECT_EQ(usage.freeBytes, 10000384u);
  EXPECT_EQ(usage.used, 11309056u);
  EXPECT_EQ(usage.usedPercent, 53);
}

TEST(DiskUsageFigures, SmallAndHugeDrivesStayInRange) {
  EXPECT_EQ(UsageOf({1, 1, 0, 0}).usedPercent, 0);     // nothing: no division by zero
  // A hundredth of 99 is 0 in whole numbers, so the share comes from 99 * 100 / 99 instead.
  EXPECT_EQ(UsageOf({1, 1, 0, 99}).usedPercent, 100);  // below 100 bytes
  // 4096 * 2^60 is 2^72, beyond 64 bits. Capacity and free space saturate to the same maximum, so
  // used comes out as 0.
  const DiskUsage huge = UsageOf({4096, 1, 1ull << 60, 1ull << 62});  // would wrap
  EXPECT_EQ(huge.capacity, UINT64_MAX);
  EXPECT_LE(huge.usedPercent, 100);
}

// The figures of the drive as df gives them for its folder: Used, Avail
// and Use% (which rounds up where the report's share is cut down).
TEST(DiskUsageFigures, AsDfCountsUsedAndAvailable) {
  tree_testing::TreeDrive drive;
  const std::string df =
      "df -B1 --output=used,avail,pcent " + dirops_testing::ShellWord(drive.root);
  std::string before, after;
  // A df that is missing or does not know these options fails here and the test is skipped; once
  // it has worked, a second failure is an error.
  if (!dirops_testing::CommandOutput(df, before)) GTEST_SKIP() << "no df here";
  const DiskUsage usage = ReadDiskUsage('C');
  ASSERT_TRUE(dirops_testing::CommandOutput(df, after));
  struct Figures {
    uint64_t used = 0, avail = 0;
    int percent = 0;
  };
  const auto read = [](const std::string& text) {
    Figures f;
    std::istringstream lines(text.substr(text.find('\n') + 1));  // after the heading
    // Reading the int stops at the % sign behind it.
    lines >> f.used >> f.avail >> f.percent;
    return f;
  };
  const Figures b = read(before), a = read(after);
  // Other programs write meanwhile: each figure lies between df's two, give or take.
  const uint64_t slack = 64ull << 20;
  // The 64 MiB are added to the smaller side and not taken from the larger, because an unsigned
  // figure below that would wrap.
  EXPECT_LE(std::min(b.used, a.used), usage.used + slack);
  EXPECT_GE(std::max(b.used, a.used) + slack, usage.used);
  EXPECT_LE(std::min(b.avail, a.avail), usage.freeBytes + slack);
  EXPECT_GE(std::max(b.avail, a.avail) + slack, usage.freeBytes);
  EXPECT_EQ(usage.capacity, usage.used + usage.freeBytes);
  // df rounds up and the report down, so the report may be one lower: a share of 53.07 is 54 in df
  // and 53 here.
  EXPECT_GE(usage.usedPercent, std::min(b.percent, a.percent) - 1);
  EXPECT_LE(usage.usedPercent, std::max(b.percent, a.percent));
}

struct ReportTest : ::testing::Test {
  ReportTest() : screen({}) {}
  // The report's rows 7..13 after it showed usage.
  std::string ShowAndRead(const DiskUsage& usage) {
    DiskScreen::Saw("");  // recording is on
    // Arrives while the window waits and closes it; without a key the report would stay for its
    // full 40 seconds.
    HeadlessQueueKeyAt('x', NowMs() + 100);
    ShowUsageWindow('C', usage);
    std::string seen;
    // Keeps the last screen that carries the report's title, so screens without the window are
    // passed over.
    for (const std::string& s : HeadlessRecordedScreens())
      if (s.find(" Drive C: ") != std::string::npos) seen = s;
    return seen;
  }
  DiskScreen screen;
};

TEST_F(ReportTest, TheFiftyThreePerCentReport) {
  const std::string seen = ShowAndRead(UsageOf({512, 4, 4883, 10405}));
  EXPECT_NE(seen.find("         21,309,440 bytes formatted capacity."), std::string::npos) << seen;
  EXPECT_NE(seen.find("  11,309,056 ( 53%) bytes used."), std::string::npos) << seen;
  EXPECT_NE(seen.find("  10,000,384 ( 47%) bytes free."), std::string::npos) << seen;
  EXPECT_NE(seen.find("0   10   20   30   40   50   60   70   80   90   100"), std::string::npos);
}

TEST_F(ReportTest, AnEmptyDiskHasNoUsedLineAndAFullOneNoFreeBytes) {
  // Free equals total, so used is 0 and its line is left out. 1000 clusters of 4,096 bytes make
  // 4,096,000.
  std::string seen = ShowAndRead(UsageOf({512, 8, 1000, 1000}));
  EXPECT_EQ(seen.find("bytes used."), std::string::npos);
  EXPECT_NE(seen.find("4,096,000 (100%) bytes free."), std::string::npos) << seen;
  // Starts a new recording, so that just the second report is searched.
  HeadlessRecordScreens(true);
  seen = ShowAndRead(UsageOf({512, 8, 0, 1000}));
  EXPECT_NE(seen.find("          0 (  0%) bytes free."), std::string::npos) << seen;
}

TEST_F(ReportTest, PetabytesWidenLeftwardsInsideTheWindow) {
  // 2^40 clusters of 4,096 bytes are 2^52 bytes; a quarter of them is free, hence the 75 below.
  const DiskUsage usage = UsageOf({4096, 1, 1ull << 38, 1ull << 40});  // 4.5 PB
  const std::string seen = ShowAndRead(usage);
  const std::string used = FormatBytes(usage.used) + FormatPercent(75) + " bytes used.";
  // Ten characters wider than the field, the count starts at column 24 - 10 = 14, which leaves two
  // blanks after the frame.
  ASSERT_EQ(FormatBytes(usage.used).size(), 21u);
  // The count ends where an 11-column one ends; the frame stays whole.
  EXPECT_NE(seen.find("│  " + used), std::string::npos) << seen;
  // These 47 characters centred in 50 leave one blank in front and two behind. The field itself
  // stands four columns inside each edge, which makes five and six.
  EXPECT_NE(seen.find("│     4,503,599,627,370,496 bytes formatted capacity.      │"), std::string::npos)
      << seen;
}

TEST_F(ReportTest, UnreadableInformationSaysSo) {
  const std::string seen = ShowAndRead(DiskUsage{});
  EXPECT_NE(seen.find("Disk information not available"), std::string::npos) << seen;
  // No figure may appear, since zeros would read like those of a real drive.
  EXPECT_EQ(seen.find("bytes"), std::string::npos);
  EXPECT_TRUE(DiskUsageLines('C', DiskUsage{}).empty());  // nothing to print either
}

// Without a terminal the report is four lines; each figure is the one the
// window shows, and the counts stand aligned however wide they grow.
TEST_F(ReportTest, TheLinesGiveTheWindowsFigures) {
  struct Case {
    const char* what;
    DiskSpace space;
  };
  // In the last case a hundredth is exactly one byte, so one used byte counts as 1 per cent.
  for (const Case& c : {Case{"53 per cent", {512, 4, 4883, 10405}}, Case{"empty", {512, 8, 1000, 1000}},
                        Case{"full", {512, 8, 0, 1000}}, Case{"petabytes", {4096, 1, 1ull << 38, 1ull << 40}},
                        Case{"one byte used", {1, 1, 99, 100}}}) {
    SCOPED_TRACE(c.what);
    const DiskUsage usage = UsageOf(c.space);
    HeadlessRecordScreens(true);
    const std::string seen = ShowAndRead(usage);
    const std::vector<std::string> lines = DiskUsageLines('C', usage);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Drive C:");
    // The window centres the capacity and the lines align it right, so the texts are compared
    // without their padding.
    const std::string capacity = Trim(FormatBytes(usage.capacity));
    EXPECT_EQ(Trim(lines[1]), capacity + " (100%) bytes formatted capacity.");
    EXPECT_NE(seen.find(capacity + " bytes formatted capacity."), std::string::npos) << seen;
    // The window leaves out the used line of an empty disk; the lines keep it.
    if (usage.used == 0) {
      EXPECT_EQ(Trim(lines[2]), "0 (  0%) bytes used.");
    } else {
      // The blank in front ties the match to the start of the number; without it a short count
      // could match the tail of a longer one.
      EXPECT_NE(seen.find(" " + Trim(lines[2])), std::string::npos) << seen;
    }
    EXPECT_NE(seen.find(" " + Trim(lines[3])), std::string::npos) << seen;
    // The same position of the bracket means that the counts end in the same column.
    for (const std::string& line : {lines[2], lines[3]})
      EXPECT_EQ(line.find(" ("), lines[1].find(" (")) << line;
  }
}

TEST_F(ReportTest, CtrlUWaitsForAKeyThatGoesNoFurther) {
  const uint64_t start = NowMs();
  HeadlessQueueKey(CtrlKey('U'));
  // The report is still waiting after five seconds, so this key closes it. The checks on the
  // cursor and the jump name show that the tree saw nothing of it.
  HeadlessQueueKeyAt('U', start + 5000);  // would jump to UTIL if passed on
  screen.Run({});
  EXPECT_TRUE(DiskScreen::Saw(" Drive C: ")) << DiskScreen::Seen();
  EXPECT_TRUE(DiskScreen::Saw("bytes formatted capacity."));
  EXPECT_EQ(PathOfNode(tree.cursorNode), "C:\\");
  EXPECT_TRUE(session.jumpName.empty());
}

TEST_F(ReportTest, WithoutAKeyTheReportEndsAfterFortySeconds) {
  const uint64_t start = NowMs();
  ShowDiskUsage('C');
  // No key is queued, so the whole wait of 400 tenths of a second, or 40,000 ms, has to pass.
  EXPECT_EQ(NowMs() - start, 40000u);
  // Running out of time must take the window away just as a key does.
  EXPECT_EQ(TopWindow(), nullptr);
}

}  // namespace
