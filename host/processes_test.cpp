/*
 * Runs shell commands through DosRunCommand and checks the exit code, working directory, quoting,
 * child environment and choice of interpreter. The fixture saves COMSPEC and SHELL, then pins the
 * shell to /bin/sh so that the user's own settings cannot change a result; the tear-down puts both
 * back. Run serves the cases where the command must start, while start failures call DosRunCommand
 * directly.
 */
#include <cstdlib>
#include <filesystem>

#include "host/dos.h"
#include "host/dos_test_drive.h"

namespace {

class ProgramsTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    savedComspec = Saved("COMSPEC");
    savedShell = Saved("SHELL");
    unsetenv("COMSPEC");
    setenv("SHELL", "/bin/sh", 1);
  }
  void TearDown() override {
    Restore("COMSPEC", savedComspec);
    Restore("SHELL", savedShell);
    DosDriveTest::TearDown();
  }
  static void Restore(const char* name, const std::string& value) {
    if (value.empty()) {
      unsetenv(name);
    } else {
      setenv(name, value.c_str(), 1);
    }
  }
  int Run(const std::string& command, const std::vector<std::string>& env = {}) {
    // No exit status is negative, so a code left unset cannot pass for a result.
    int code = -99;
    EXPECT_EQ(DosRunCommand(command, code, env), kDosOk) << command;
    return code;
  }
  std::string savedComspec, savedShell;
};

TEST_F(ProgramsTest, ExitCodes) {
  EXPECT_EQ(Run("true"), 0);
  EXPECT_EQ(Run("exit 3"), 3);
  // $$ is the shell itself: it dies of signal 15, reported as 143.
  EXPECT_EQ(Run("kill -TERM $$"), 128 + 15);
}

TEST_F(ProgramsTest, RunsInTheCurrentDirectory) {
  MakeDirs({"A B"});
  ASSERT_EQ(DosChangeDir("C:\\A B"), kDosOk);
  EXPECT_EQ(Run("pwd -P > out"), 0);
  EXPECT_EQ(ReadHostFile(Host("A B/out")), Host("A B") + "\n");
}

TEST_F(ProgramsTest, CommandIsOneArgumentQuotedByTheCaller) {
  // printf repeats its format for each argument, giving "a  b|c|"; the double space survives only
  // if nothing splits the command again.
  EXPECT_EQ(Run("printf '%s|' 'a  b' c > out; test \"$(cat out)\" = 'a  b|c|'"), 0);
}

TEST_F(ProgramsTest, ExtraEnvironmentIsForTheChildOnly) {
  setenv("ZAV_TEST_OLD", "old", 1);
  EXPECT_EQ(Run("test \"$ZAV_TEST_OLD\" = new && test \"$ZAV_TEST_ADDED\" = 'x=y'",
                {"ZAV_TEST_OLD=new", "ZAV_TEST_ADDED=x=y"}),
            0);
  EXPECT_EQ(DosGetEnv("ZAV_TEST_OLD"), "old");
  EXPECT_EQ(DosGetEnv("ZAV_TEST_ADDED"), "");
  unsetenv("ZAV_TEST_OLD");
}

TEST_F(ProgramsTest, InterpreterChoice) {
  setenv("COMSPEC", "/nonexistent/interpreter", 1);
  int code = 0;
  // A COMSPEC that cannot be found is an error, with no fallback to the working SHELL from SetUp.
  EXPECT_EQ(DosRunCommand("true", code), kDosFileNotFound);
  // COMSPEC rules over SHELL; a name without '/' is looked up in PATH.
  setenv("COMSPEC", "sh", 1);
  setenv("SHELL", "/nonexistent/shell", 1);
  EXPECT_EQ(Run("exit 4"), 4);
  unsetenv("COMSPEC");
  EXPECT_EQ(DosRunCommand("true", code), kDosFileNotFound);  // SHELL next
  unsetenv("SHELL");
  EXPECT_EQ(Run("exit 5"), 5);  // then /bin/sh
}

TEST(EnvironmentTest, GetEnv) {
  setenv("ZAV_TEST_VALUE", "a=b;c", 1);
  EXPECT_EQ(DosGetEnv("ZAV_TEST_VALUE"), "a=b;c");
  unsetenv("ZAV_TEST_VALUE");
  EXPECT_EQ(DosGetEnv("ZAV_TEST_VALUE"), "");
}

}  // namespace
