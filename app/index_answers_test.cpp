#include "app/index_answers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/command_line.h"
#include "app/run_modes.h"
#include "core/globals.h"
#include "host/dos.h"
#include "screen/console.h"
#include "tests/support/test_support.h"
#include "tree/structure_file.h"

namespace {

namespace fs = std::filesystem;

std::string CurrentDir() {
  std::string dir;
  DosGetCurrentDir(0, dir);
  return dir;
}

struct Outcome {
  int code;
  std::string dir, console;
  bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& o, std::ostream* os) { *os << o.code << " " << o.dir << " [" << o.console << "]"; }

// Directory times within a clock tick of their listing are not kept, so
// the tree is scanned a little after it was made.
void PastAClockTick() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

struct IndexAnswersTest : ::testing::Test {
  void SetUp() override {
    drive.MakeDirs({"DOS", "DATA", "UTIL/A", "UTIL/B", "WIN", "src/Zav", "web/zavx"});
    PastAClockTick();
    Run({"/B", "dos"}, "C:\\");  // a scan that keeps the tree
  }
  void Fresh(const std::string& from) {
    drive.console.clear();
    drive.errors.clear();
    InitGlobals();
    ConsoleLinesToErrors(false);
    ASSERT_EQ(DosChangeDir(from), 0);
  }
  Outcome Run(const std::vector<std::string>& args, const std::string& from) {
    Fresh(from);
    const int code = ExitCodeOf([&] {
      ParseCommandLine(args);
      RunSelectedMode();
    });
    return {code, CurrentDir(), drive.console};
  }
  // Whether the index answers the jump of args, from the directory from.
  bool Answered(const std::vector<std::string>& args, const std::string& from) {
    Fresh(from);
    ParseCommandLine(args);
    SelectStartDir();
    const bool answered = AnsweredFromIndex();
    const bool moved = answered && drive.console.starts_with("Changing to ");
    EXPECT_EQ(CurrentDir(), moved ? drive.console.substr(12) : from);
    return answered;
  }
  std::string IndexFile() const {
    std::string host;
    DosCacheFilePath('C', CacheFileKind::kNameIndex, host);
    return host;
  }
  TempDrive drive;
};

// The index answers only where its answer is the one the tree gives, the
// same lines and the same directory; every other jump is the tree's.
TEST_F(IndexAnswersTest, AnswersExactlyAsTheTreeWould) {
  struct Case {
    std::vector<std::string> args;
    std::string from;
    bool answered;
  } cases[] = {
      {{"ut"}, "C:\\", true},           {{"*TI"}, "C:\\", true},        {{"?XIN"}, "C:\\", true},
      {{"a"}, "C:\\UTIL", true},        {{"ut"}, "C:\\UTIL", true},     {{"zavx"}, "C:\\src", true},
      {{"d"}, "C:\\", false},           {{"*"}, "C:\\", false},         {{"zav"}, "C:\\", false},
      {{"nothing"}, "C:\\", false},     {{".."}, "C:\\UTIL", false},    {{"\\"}, "C:\\UTIL", false},
      {{"\\ut"}, "C:\\", false},        {{"dos", "ut"}, "C:\\", false}, {{"/B", "ut"}, "C:\\", false},
      {{"?TOOLONGNAME"}, "C:\\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " from " + c.from);
    EXPECT_EQ(Answered(c.args, c.from), c.answered);
    if (!c.answered) continue;
    const Outcome byIndex = Run(c.args, c.from);
    fs::remove(IndexFile());
    const Outcome byTree = Run(c.args, c.from);  // and the index made again
    EXPECT_EQ(byIndex, byTree);
    EXPECT_TRUE(fs::exists(IndexFile()));
  }
}

// A directory that changed since it was listed, one that went, and a start
// directory the tree does not know all need the tree: it looks again.
TEST_F(IndexAnswersTest, WhatTheTreeMustLookAtAgainIsLeftToIt) {
  drive.MakeDirs({"UTIL/A/NEW"});
  EXPECT_FALSE(Answered({"a"}, "C:\\"));
  PastAClockTick();
  Run({"a"}, "C:\\");  // the tree notes A's new time and child
  EXPECT_TRUE(Answered({"a"}, "C:\\"));
  EXPECT_TRUE(Answered({"new"}, "C:\\"));

  fs::remove(drive.HostPath("WIN"));
  EXPECT_FALSE(Answered({"win"}, "C:\\"));
  drive.MakeDirs({"WIN", "fresh"});
  EXPECT_FALSE(Answered({"ut"}, "C:\\fresh"));
}

TEST_F(IndexAnswersTest, TheListHoldsEveryDirectoryInTreeOrder) {
  const std::string root = drive.root;
  const std::string lines = root + "\n" + root + "/DOS\n" + root + "/DATA\n" + root + "/UTIL\n" + root +
                            "/UTIL/A\n" + root + "/UTIL/B\n" + root + "/WIN\n" + root + "/src\n" + root +
                            "/src/Zav\n" + root + "/web\n" + root + "/web/zavx\n";
  auto sorted = [](std::string text, char end) {
    std::vector<std::string> items;
    for (size_t at; (at = text.find(end)) != std::string::npos; text.erase(0, at + 1)) items.push_back(text.substr(0, at));
    std::sort(items.begin(), items.end());
    return items;
  };
  // The order of siblings is the disk's, so the lines are compared as a set.
  Outcome listed = Run({"--list"}, "C:\\UTIL");
  EXPECT_EQ(listed.code, 0);
  EXPECT_EQ(listed.dir, "C:\\UTIL");
  EXPECT_EQ(sorted(listed.console, '\n'), sorted(lines, '\n'));
  std::string nul = listed.console;
  std::replace(nul.begin(), nul.end(), '\n', '\0');
  EXPECT_EQ(Run({"--list", "-0", "c:"}, "C:\\").console, nul);

  fs::remove_all(drive.cache + "/zav");  // no structure file: scanned and kept first
  listed = Run({"--list"}, "C:\\");
  EXPECT_EQ(sorted(listed.console, '\n'), sorted(lines, '\n'));
  EXPECT_EQ(drive.errors, "Reading structure on disk C:\nSaving structure\n");
  EXPECT_TRUE(fs::exists(IndexFile()));
  EXPECT_EQ(Run({"--list", "-x"}, "C:\\").code, 2);
}

// Names that begin with the word, each once, the shortest paths first, a
// screenful at most; options as options; a host path is the shell's.
TEST_F(IndexAnswersTest, CompletionOffersNamesAndOptions) {
  drive.MakeDirs({"UTIL/zav"});
  PastAClockTick();
  Run({"/B", "dos"}, "C:\\");
  struct Case {
    std::string word, lines, offered;
  } cases[] = {
      {"za", "", "Zav\nzav\nzavx\n"},
      {"ZAVX", "", "zavx\n"},
      {"za", "3", "Zav\nzav\n"},
      {"nothing", "", ""},
      {"--s", "", "--shell-function\n"},
      {"-", "", "--help\n--version\n--shell-function\n--list\n-b\n-f\n-n\n-u\n-h\n--\n"},
      {"./s", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    setenv("LINES", c.lines.c_str(), 1);
    const Outcome offered = Run({"--complete", c.word}, "C:\\");
    EXPECT_EQ(offered.code, 0);
    EXPECT_EQ(offered.console, c.offered);
  }
  unsetenv("LINES");
}

}  // namespace
