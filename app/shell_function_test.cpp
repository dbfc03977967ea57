/*
 * Tests the shell functions first as returned strings, then through whole command-line runs. The
 * expected functions come from the script files in the source tree with the program replaced,
 * which ties the built-in texts to those files. The command-line tests share a fixture that sets
 * SHELL to zsh and reads the output from TempDrive's console and errors, which the tests clear by
 * hand where a run needs a fresh start.
 */
#include "app/shell_function.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "core/globals.h"
#include "host/dos.h"
#include "app/run_modes.h"
#include "app/shell_texts.h"
#include "tests/support/test_support.h"

namespace {

// A file that cannot be opened reads as an empty string; the find below then gives npos, and
// replace throws.
std::string FileText(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Every shell gets one of the two files, byte for byte, but for the line
// that names the program.
TEST(ShellFunction, IsTheShellFileWithTheProgramFilledIn) {
  const std::string posix = FileText(ZAV_SOURCE_DIR "/shell/zav.sh");
  const std::string fish = FileText(ZAV_SOURCE_DIR "/shell/zav.fish");
  EXPECT_EQ(kPosixShellFunction, posix);
  EXPECT_EQ(kFishShellFunction, fish);
  // Beyond plain names, the list covers a path, a login shell's dash and capitals, which must all
  // reach the same POSIX text.
  for (const char* shell : {"bash", "zsh", "sh", "dash", "ksh", "mksh", "busybox", "/bin/bash",
                            "-zsh", "/usr/bin/BASH"}) {
    std::string expected = posix;
    // 12 is the length of "_zav_bin=zav". find takes the first match, so the assignment has to be
    // the first place in the script with that text.
    expected.replace(expected.find("_zav_bin=zav"), 12, "_zav_bin='/opt/zav/bin/zav'");
    EXPECT_EQ(ShellFunctionFor(shell, "/opt/zav/bin/zav"), expected) << shell;
  }
  std::string expected = fish;
  // Here 11 is the length of "zav_bin zav"; the quotes around the path come from FishQuoted.
  expected.replace(expected.find("zav_bin zav"), 11, "zav_bin '/opt/zav/bin/zav'");
  EXPECT_EQ(ShellFunctionFor("/usr/bin/fish", "/opt/zav/bin/zav"), expected);
  EXPECT_EQ(ShellFunctionFor("tcsh", "/opt/zav/bin/zav"), std::nullopt);
  EXPECT_EQ(ShellFunctionFor("", "/opt/zav/bin/zav"), std::nullopt);
}

TEST(ShellFunction, QuotesTheProgramForItsShell) {
  // Holds a single quote, a backslash, double quotes and a command substitution. For bash only the
  // single quote changes; for fish the backslash is doubled as well.
  const std::string odd = "/opt/it's \\ \"$(here)\"/zav";
  EXPECT_NE(ShellFunctionFor("bash", odd)->find("  _zav_bin='/opt/it'\\''s \\ \"$(here)\"/zav'\n"),
            std::string::npos);
  EXPECT_NE(ShellFunctionFor("fish", odd)->find("set -l zav_bin '/opt/it\\'s \\\\ \"$(here)\"/zav'\n"),
            std::string::npos);
  // A path that cannot be written on one line leaves zav from the PATH.
  EXPECT_EQ(ShellFunctionFor("bash", "/opt/a\nb/zav"), std::string(kPosixShellFunction));
  // An empty program counts as not printable, so the default stays.
  EXPECT_EQ(ShellFunctionFor("fish", ""), std::string(kFishShellFunction));
}

TEST(ShellSetup, NamesTheStartupFileAndTheLine) {
  struct Case {
    const char* shell;
    const char* file;
    const char* line;
  };
  // The last two cases are shells that ShellFunctionFor refuses; the setup still answers, with the
  // line for sh.
  for (const Case& c : {
           Case{"/bin/bash", "~/.bashrc", "eval \"$(zav --shell-function bash)\""},
           Case{"zsh", "~/.zshrc", "eval \"$(zav --shell-function zsh)\""},
           Case{"/usr/bin/fish", "~/.config/fish/config.fish", "zav --shell-function fish | source"},
           Case{"ksh", "~/.kshrc", "eval \"$(zav --shell-function ksh)\""},
           Case{"dash", "~/.profile", "eval \"$(zav --shell-function dash)\""},
           Case{"", "~/.profile", "eval \"$(zav --shell-function sh)\""},
           Case{"/bin/tcsh", "~/.profile", "eval \"$(zav --shell-function sh)\""},
       }) {
    ShellSetup setup = ShellSetupFor(c.shell, "zav");
    EXPECT_EQ(setup.startupFile, c.file) << c.shell;
    EXPECT_EQ(setup.line, c.line) << c.shell;
  }
}

struct ShellFunctionCommandLine : ::testing::Test {
  void SetUp() override { ::setenv("SHELL", "/bin/zsh", 1); }
  void TearDown() override { ::unsetenv("SHELL"); }
  // Runs the arguments as a fresh start of the program would. PrintShellFunction ends the program,
  // so ExitCodeOf is what hands its status back to the test.
  int Run(const std::vector<std::string>& args) {
    InitGlobals();
    return ExitCodeOf([&] {
      ParseCommandLine(args);
      RunSelectedMode();
    });
  }
  TempDrive drive;
};

TEST_F(ShellFunctionCommandLine, PrintsTheFunctionAloneForTheShellNamedOrTheUsersShell) {
  EXPECT_EQ(Run({"--shell-function", "fish"}), 0);
  EXPECT_EQ(drive.console, ShellFunctionFor("fish", DosProgramPath()));
  // The name may follow "=" or stand as the next argument, the option may be in capitals, and
  // other switches may come before or after it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--shell-function=bash"}, {"--SHELL-FUNCTION", "bash", "/B"},
        {"/n", "--shell-function", "/bin/bash"}}) {
    drive.console.clear();
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(drive.console, ShellFunctionFor("bash", DosProgramPath())) << args[0];
  }
  drive.console.clear();
  // Follows runs that named bash, so it also shows that a shell name does not carry over from one
  // run to the next.
  EXPECT_EQ(Run({"--shell-function"}), 0);  // $SHELL is zsh
  EXPECT_EQ(drive.console, ShellFunctionFor("zsh", DosProgramPath()));
  // errors is not cleared between the five runs above, so a message from an earlier one would show
  // here too.
  EXPECT_EQ(drive.errors, "");
}

TEST_F(ShellFunctionCommandLine, AnUnknownShellIsAnError) {
  // SHELL is still /bin/zsh here: a shell that is named but unknown is an error and does not fall
  // back to $SHELL.
  EXPECT_EQ(Run({"--shell-function", "tcsh"}), 1);
  EXPECT_EQ(drive.console, "");
  EXPECT_NE(drive.errors.find("No shell function for 'tcsh'"), std::string::npos);
  EXPECT_NE(drive.errors.find("bash, zsh, fish"), std::string::npos);
  ::unsetenv("SHELL");
  drive.errors.clear();
  // With no name and no SHELL the lookup gets an empty string, which has its own message.
  EXPECT_EQ(Run({"--shell-function"}), 1);
  EXPECT_NE(drive.errors.find("SHELL is not set"), std::string::npos);
}

// The hint is due only when the user chose a directory the shell cannot
// follow.
TEST_F(ShellFunctionCommandLine, TheHintFollowsAChoiceWithoutTheShellFunction) {
  EXPECT_EQ(ShellHint(), "");
  session.directoryChosen = true;
  // The file and the name in the hint come from the fixture's SHELL.
  EXPECT_EQ(ShellHint(), "  To cd there, add to ~/.zshrc: eval \"$(ZAV --shell-function zsh)\"");
  ::setenv("ZAV_CWD_FILE", (drive.base + "/cwd").c_str(), 1);
  // directoryChosen is still true, so it is ZAV_CWD_FILE, which the shell function sets, that
  // silences the hint.
  EXPECT_EQ(ShellHint(), "");
  ::unsetenv("ZAV_CWD_FILE");
}

}  // namespace
