/*
 * Feeds argument lists to ParseCommandLine and compares what it leaves in session with the
 * expected mode, drive, name, flags and host path. A row of the table becomes one CommandLineCase
 * and one run of the parameterised test, which resets the globals, parses and then compares.
 * ProgramNameFrom is checked apart from this, by its return value alone.
 */
#include "frame/command_line.h"

#include <gtest/gtest.h>

#include <ostream>

#include "frame/core/globals.h"

namespace {

// Rows fill the fields by position, so their order here must match the table. hostPath comes last
// with a default, so a row without a path can omit it and still checks that none was stored.
struct CommandLineCase {
  std::vector<std::string> args;
  RunMode mode;
  // A blank means no drive was given; a letter is expected in upper case, so "d:games" gives 'D'.
  char drive;
  std::string name;
  bool forceScan;
  bool saveEnabled;
  std::string hostPath = "";
};

// GoogleTest finds this by argument-dependent lookup and prints the arguments of a failing case
// instead of its raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
  for (const auto& arg : c.args) *os << arg << ' ';
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ChoosesModeAndFlags) {
  const CommandLineCase& c = GetParam();
  // session outlives a single case, so without this reset a forceScan set by one "/B" row would
  // still be true in the next.
  InitGlobals();
  ParseCommandLine(c.args);
  EXPECT_EQ(session.runMode, c.mode);
  EXPECT_EQ(session.argDrive, c.drive);
  EXPECT_EQ(session.argName, c.name);
  EXPECT_EQ(session.forceScan, c.forceScan);
  EXPECT_EQ(session.saveEnabled, c.saveEnabled);
  EXPECT_EQ(session.argHostPath, c.hostPath);
  // A jump to a host path expects both names empty; the path alone carries the target.
  if (c.mode == kModeJump) {
    EXPECT_EQ(session.jumpName, c.name);
  }
}

// The last mode or target wins: "/F" then "/U" gives disk usage, and "a/b" then "src" drops the
// path. Flags add up instead, even after "?", whereas "--help" stops before the "/B" behind it.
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
        // "/" starts an option only in two characters; any other argument
        // with a slash is a host path, kept as typed.
        CommandLineCase{{"/usr/local"}, kModeJump, ' ', "", false, true, "/usr/local"},
        CommandLineCase{{"/B", "../Src"}, kModeJump, ' ', "", true, true, "../Src"},
        CommandLineCase{{"/root/Projects", "/n"}, kModeJump, ' ', "", false, false, "/root/Projects"},
        CommandLineCase{{"/"}, kModeJump, ' ', "", false, true, "/"},
        CommandLineCase{{"/FILES"}, kModeJump, ' ', "", false, true, "/FILES"},
        CommandLineCase{{"src", "a/b"}, kModeJump, ' ', "", false, true, "a/b"},
        CommandLineCase{{"a/b", "src"}, kModeJump, ' ', "SRC", false, true},
        CommandLineCase{{"/b", "-n"}, kModeBrowse, ' ', "", true, false},
        CommandLineCase{{"/U", "/F"}, kModeFileSearch, ' ', "", false, true},
        CommandLineCase{{"/F", "/U"}, kModeDiskUsage, ' ', "", false, true},
        CommandLineCase{{"/B", "?", "/N"}, kModeUsage, ' ', "", true, true},
        CommandLineCase{{"/n", "/h", "/b"}, kModeUsage, ' ', "", false, false},
        CommandLineCase{{"-h"}, kModeUsage, ' ', "", false, true},
        CommandLineCase{{"/?"}, kModeUsage, ' ', "", false, true},
        CommandLineCase{{"a", "b"}, kModeJump, ' ', "B", false, true},
        // Long names are kept whole: cutting them would jump elsewhere.
        CommandLineCase{{"C:LONGDIRNAME1"}, kModeJump, 'C', "LONGDIRNAME1", false, true},
        CommandLineCase{{"a-very-long-directory-name"}, kModeJump, ' ',
                        "A-VERY-LONG-DIRECTORY-NAME", false, true},
        // The host's long options, whole words only; they end the reading.
        CommandLineCase{{"--help", "/B"}, kModeUsage, ' ', "", false, true},
        CommandLineCase{{"/n", "--version", "src"}, kModeVersion, ' ', "", false, false},
        CommandLineCase{{"--HELP"}, kModeUsage, ' ', "", false, true},
        CommandLineCase{{"--helpme"}, kModeBrowse, ' ', "", false, true},
        // "--" ends the options: what follows is a name, a drive or a path.
        CommandLineCase{{"/F", "--", "-rf"}, kModeFileSearch, ' ', "-RF", false, true},
        CommandLineCase{{"--", "--help"}, kModeJump, ' ', "--HELP", false, true},
        CommandLineCase{{"/n", "--", "?"}, kModeJump, ' ', "?", false, false},
        CommandLineCase{{"--", "d:-x"}, kModeJump, 'D', "-X", false, true},
        CommandLineCase{{"--", "../-src"}, kModeJump, ' ', "", false, true, "../-src"},
        CommandLineCase{{"--", "--"}, kModeJump, ' ', "--", false, true}));

TEST(ProgramName, IsTheExecutablesNameWithoutFolderOrExtension) {
  EXPECT_EQ(ProgramNameFrom("/usr/local/bin/zav"), "zav");
  // Only the extension goes here: backslashes do not count as folder separators.
  EXPECT_EQ(ProgramNameFrom("C:\\TOOLS\\NAVIGATE.EXE"), "C:\\TOOLS\\NAVIGATE");
  EXPECT_EQ(ProgramNameFrom("./navigate.exe"), "navigate");
  // An empty path falls back to a fixed name.
  EXPECT_EQ(ProgramNameFrom(""), "ZAV");
}

}  // namespace
