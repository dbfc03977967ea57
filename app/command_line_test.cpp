#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/globals.h"

namespace {

struct CommandLineCase {
  std::vector<std::string> args;
  RunMode mode;
  char drive;
  std::string name;
  bool forceScan;
  bool saveEnabled;
  std::string hostPath = "";
  std::vector<std::string> words = {};  // before the name, case kept
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
  for (const auto& arg : c.args) *os << arg << ' ';
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ChoosesModeAndFlags) {
  const CommandLineCase& c = GetParam();
  InitGlobals();
  ParseCommandLine(c.args);
  EXPECT_EQ(session.runMode, c.mode);
  EXPECT_EQ(session.argDrive, c.drive);
  EXPECT_EQ(session.argName, c.name);
  EXPECT_EQ(session.forceScan, c.forceScan);
  EXPECT_EQ(session.saveEnabled, c.saveEnabled);
  EXPECT_EQ(session.argHostPath, c.hostPath);
  if (c.mode == kModeJump) {
    EXPECT_EQ(session.jumpName, c.name);
    EXPECT_EQ(session.jumpWords, c.words);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{{}, kModeBrowse, ' ', "", false, true},
        CommandLineCase{{"D:"}, kModeBrowse, 'D', "", false, true},
        CommandLineCase{{"d:games"}, kModeJump, 'D', "GAMES", false, true},
        CommandLineCase{{"src"}, kModeJump, ' ', "SRC", false, true},
        CommandLineCase{{"/f", "x.txt"}, kModeFileSearch, ' ', "X.TXT", false, true},
        CommandLineCase{{"-F", "x"}, kModeFileSearch, ' ', "X", false, true},
        CommandLineCase{{"-FILES", "x"}, kModeFileSearch, ' ', "X", false, true},
        CommandLineCase{{"/X", "-"}, kModeBrowse, ' ', "", false, true},
        // A longer argument that starts with "/" is a host path when that
        // directory exists or it holds another slash, else an option by its
        // second letter; any other argument with a slash is a host path,
        // kept as typed.
        CommandLineCase{{"/usr"}, kModeJump, ' ', "", false, true, "/usr"},
        CommandLineCase{{"/B", "../Src"}, kModeJump, ' ', "", true, true, "../Src"},
        CommandLineCase{{"/tmp/", "/n"}, kModeJump, ' ', "", false, false, "/tmp/"},
        CommandLineCase{{"/"}, kModeJump, ' ', "", false, true, "/"},
        CommandLineCase{{"/files", "x"}, kModeFileSearch, ' ', "X", false, true},
        CommandLineCase{{"/Nowhere-zav", "/usr"}, kModeJump, ' ', "", false, false, "/usr"},
        CommandLineCase{{"/nowhere-zav/", "/n"}, kModeJump, ' ', "", false, false, "/nowhere-zav/"},
        CommandLineCase{{"/Bogus-zav"}, kModeBrowse, ' ', "", true, true},
        CommandLineCase{{"src", "a/b"}, kModeJump, ' ', "", false, true, "a/b"},
        CommandLineCase{{"a/b", "src"}, kModeJump, ' ', "SRC", false, true},
        CommandLineCase{{"/b", "-n"}, kModeBrowse, ' ', "", true, false},
        CommandLineCase{{"/U", "/F", "x"}, kModeFileSearch, ' ', "X", false, true},
        CommandLineCase{{"/F", "/U"}, kModeDiskUsage, ' ', "", false, true},
        CommandLineCase{{"/B", "?", "/N"}, kModeUsage, ' ', "", true, true},
        CommandLineCase{{"/n", "/h", "/b"}, kModeUsage, ' ', "", false, false},
        CommandLineCase{{"-h"}, kModeUsage, ' ', "", false, true},
        CommandLineCase{{"/?"}, kModeUsage, ' ', "", false, true},
        // Names before the last are words the path holds above it; a host
        // path starts afresh.
        CommandLineCase{{"a", "b"}, kModeJump, ' ', "B", false, true, "", {"a"}},
        CommandLineCase{{"Proj", "D:srv", "api"}, kModeJump, 'D', "API", false, true, "", {"Proj", "srv"}},
        CommandLineCase{{"proj", "/tmp/", "api"}, kModeJump, ' ', "API", false, true},
        // Long names are kept whole: cutting them would jump elsewhere.
        CommandLineCase{{"C:LONGDIRNAME1"}, kModeJump, 'C', "LONGDIRNAME1", false, true},
        CommandLineCase{{"a-very-long-directory-name"}, kModeJump, ' ',
                        "A-VERY-LONG-DIRECTORY-NAME", false, true},
        // The host's long options, whole words only; they end the reading.
        CommandLineCase{{"--help", "/B"}, kModeHelp, ' ', "", false, true},
        CommandLineCase{{"/n", "--version", "src"}, kModeVersion, ' ', "", false, false},
        CommandLineCase{{"--HELP"}, kModeHelp, ' ', "", false, true},
        // "--" ends the options: what follows is a name, a drive or a path.
        CommandLineCase{{"/F", "--", "-rf"}, kModeFileSearch, ' ', "-RF", false, true},
        CommandLineCase{{"--", "--help"}, kModeJump, ' ', "--HELP", false, true},
        CommandLineCase{{"/n", "--", "?"}, kModeJump, ' ', "?", false, false},
        CommandLineCase{{"--", "d:-x"}, kModeJump, 'D', "-X", false, true},
        CommandLineCase{{"--", "../-src"}, kModeJump, ' ', "", false, true, "../-src"},
        CommandLineCase{{"--", "--"}, kModeJump, ' ', "--", false, true}));

// What cannot be read ends the run with an error line, as for every tool
// of the host; a DOS option that is not known stays ignored.
TEST(CommandLine, UnknownLongOptionsAndASearchForNoFileAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    std::string error;  // "": read without an error
  } cases[] = {
      {{"--foo"}, "zav: unrecognized option '--foo'"},
      {{"src", "--versio", "/B"}, "zav: unrecognized option '--versio'"},
      {{"--helpme"}, "zav: unrecognized option '--helpme'"},
      {{"/F"}, "zav: /F needs a file name"},
      {{"/n", "-files"}, "zav: -files needs a file name"},
      {{"/F", "--", "-x"}, ""},
      {{"/X", "-Q", "src"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    InitGlobals();
    session.programName = "zav";
    ParseCommandLine(c.args);
    EXPECT_EQ(session.runMode == kModeUsageError, !c.error.empty());
    EXPECT_EQ(session.usageError, c.error);
  }
}

TEST(ProgramName, IsTheExecutablesNameWithoutFolderOrExtension) {
  EXPECT_EQ(ProgramNameFrom("/usr/local/bin/zav"), "zav");
  EXPECT_EQ(ProgramNameFrom("C:\\TOOLS\\NAVIGATE.EXE"), "C:\\TOOLS\\NAVIGATE");
  EXPECT_EQ(ProgramNameFrom("./navigate.exe"), "navigate");
  EXPECT_EQ(ProgramNameFrom(""), "ZAV");
}

}  // namespace
