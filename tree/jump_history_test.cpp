#include "tree/jump_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/dos.h"
#include "tests/support/test_support.h"

namespace {

constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kDay = 24 * 60 * 60;

double WeightOf(const JumpHistory& history, const std::string& path, int64_t now) {
  for (const HistoryEntry& entry : history)
    if (entry.path == path) return WeightAt(entry, now);
  return 0;
}

// A choice adds one to what is left of the weight, which halves every week:
// often and lately beats often long ago, and a week-old pair of choices
// weighs as much as one today.
TEST(JumpHistory, ChoicesFadeByHalfEachWeek) {
  JumpHistory history;
  for (int i = 0; i < 8; ++i) RecordChoice(history, "old\\often", kNow - 60 * kDay + i);
  RecordChoice(history, "twice", kNow - 7 * kDay);
  RecordChoice(history, "twice", kNow - 7 * kDay);
  RecordChoice(history, "today", kNow);
  EXPECT_NEAR(WeightOf(history, "twice", kNow), 1.0, 1e-9);
  EXPECT_NEAR(WeightOf(history, "today", kNow), 1.0, 1e-9);
  EXPECT_LT(WeightOf(history, "old\\often", kNow), 0.05);
  EXPECT_NEAR(WeightOf(history, "today", kNow + 14 * kDay), 0.25, 1e-9);
  // A clock set back counts no age, never a weight above the one kept.
  EXPECT_NEAR(WeightOf(history, "today", kNow - kDay), 1.0, 1e-9);
}

TEST(JumpHistory, FadedAndLightestEntriesGoSoTheFileStaysSmall) {
  JumpHistory history;
  RecordChoice(history, "long ago", kNow - 100 * kDay);
  RecordChoice(history, "heavy", kNow);
  RecordChoice(history, "heavy", kNow);
  for (size_t i = 0; i < kMaxHistoryEntries + 5; ++i) RecordChoice(history, "d" + std::to_string(i), kNow);
  EXPECT_EQ(history.size(), kMaxHistoryEntries);
  EXPECT_EQ(WeightOf(history, "long ago", kNow), 0);
  EXPECT_NEAR(WeightOf(history, "heavy", kNow), 2.0, 1e-9);
  EXPECT_GT(WeightOf(history, "d" + std::to_string(kMaxHistoryEntries + 4), kNow), 0) << "the newest stays";
  EXPECT_EQ(WeightOf(history, "d0", kNow), 0) << "of equals, the oldest go";
}

// Any byte but NUL can stand in a path; weights come back exactly.
TEST(JumpHistory, TheFileGivesBackWhatWasWritten) {
  JumpHistory history;
  RecordChoice(history, "", kNow);
  RecordChoice(history, "a b\\c\nd\\\xE9", kNow - 3 * kDay);
  RecordChoice(history, "a b\\c\nd\\\xE9", kNow);
  JumpHistory back;
  ASSERT_TRUE(ParseHistory(HistoryBytes(history), back));
  ASSERT_EQ(back.size(), 2u);
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].path, history[i].path);
    EXPECT_EQ(back[i].weight, history[i].weight);
    EXPECT_EQ(back[i].when, history[i].when);
  }
}

// A damaged history is no history: ignored whole, never an error.
TEST(JumpHistory, BytesThatAreNoHistoryAreIgnored) {
  JumpHistory good;
  RecordChoice(good, "src", kNow);
  const std::string bytes = HistoryBytes(good);
  const std::string damaged[] = {
      "",
      "zav history 2\n1 2 x",
      bytes.substr(0, bytes.size() - 1),                 // cut short
      bytes + "1.5 x src",                               // no end
      bytes + std::string("nan 5 src") + '\0',
      bytes + std::string("-1 5 src") + '\0',
      bytes + std::string("1e999 5 src") + '\0',
      bytes + std::string("1 5x src") + '\0',
      bytes + std::string("1  src") + '\0',
      std::string("\x7F" "ELF\x02\x01", 6),
  };
  for (const std::string& text : damaged) {
    JumpHistory history = good;
    EXPECT_FALSE(ParseHistory(text, history)) << text;
    EXPECT_TRUE(history.empty());
  }
}

// On the drive: written beside the structure file; a damaged file reads as
// empty and the next choice writes it afresh.
TEST(JumpHistory, ADamagedFileGivesWayToTheNextChoice) {
  TempDrive drive;
  RememberChosenDir("C:\\src\\zav");
  RememberChosenDir("C:\\");
  JumpHistory history = ReadHistory('C');
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].path, "");  // the latest first
  EXPECT_EQ(history[1].path, "src\\zav");
  std::string host;
  ASSERT_EQ(DosCacheFilePath('C', CacheFileKind::kHistory, host), kDosOk);
  std::ofstream(host, std::ios::binary | std::ios::trunc) << "zav history 1\ngarbage";
  EXPECT_TRUE(ReadHistory('C').empty());
  RememberChosenDir("C:\\doc");
  history = ReadHistory('C');
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].path, "doc");
  std::filesystem::resize_file(host, 300 * 1024);  // far too big to be one
  EXPECT_TRUE(ReadHistory('C').empty());
}

TEST(JumpHistory, WeightsByPathAndTheNamesTheyEndIn) {
  JumpHistory history;
  RecordChoice(history, "src\\zav", kNow);
  RecordChoice(history, "tmp", kNow - 7 * kDay);
  const HistoryWeights weights = WeightsAt(history, kNow);
  EXPECT_NEAR(weights.byPath.at("tmp"), 0.5, 1e-9);
  EXPECT_NEAR(weights.byPath.at("src\\zav"), 1.0, 1e-9);
  EXPECT_TRUE(weights.names.contains("zav"));
  EXPECT_TRUE(weights.names.contains("tmp"));
  EXPECT_FALSE(weights.names.contains("src"));
}

}  // namespace
