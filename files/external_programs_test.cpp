#include "files/external_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/globals.h"
#include "core/settings.h"
#include "host/dos.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so a child that never wrote its file shows up
// as a failed comparison.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary drive with the interpreter chosen by the test: COMSPEC,
// SHELL, HOME and ENV are set for it and put back afterwards.
struct ProgramsTest : ::testing::Test {
  void SetUp() override {
    for (const char* name : {"COMSPEC", "SHELL", "HOME", "ENV", "PS1"}) {
      const char* value = std::getenv(name);
      // nullopt keeps "not set" apart from "set but empty", so TearDown can unset the first and
      // restore the second.
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::unsetenv("COMSPEC");
    ::unsetenv("ENV");
    ::unsetenv("PS1");
    ::setenv("SHELL", "/bin/sh", 1);
    ::setenv("HOME", drive.base.c_str(), 1);
    // With both paths equal RunCommand skips its change back to startDir; tests of the return set
    // them apart.
    session.workPath = session.startDir = "C:\\";
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1); else ::unsetenv(name.c_str());
    }
  }
  // A stand-in interpreter named name (outside the drive) running script.
  std::string StandIn(const std::string& name, const std::string& script) {
    fs::create_directories(drive.base + "/bin");
    const std::string path = drive.base + "/bin/" + name;
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable and run.
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::string CurrentDir() {
    std::string dir;
    DosGetCurrentDir(0, dir);
    return dir;
  }
  // As a member it exists before SetUp, which needs drive.base for HOME, and outlives TearDown.
  TempDrive drive;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// In the quote case the name it's becomes 'it'\''s': the quoted part closes, an escaped quote
// follows, and a new quoted part opens.
TEST(SubstituteNameTest, OnlyTheFirstPercentTakesTheQuotedName) {
  struct Case {
    const char* command;
    const char* name;
    const char* result;
  } cases[] = {
      {"less %", "NOTES.TXT", "less 'NOTES.TXT'"},
      {"diff % %", "a", "diff 'a' %"},
      {"vi", "a.txt", "vi"},
      {"%", "it's", "'it'\\''s'"},
      {"rm %", "-rf", "rm './-rf'"},
      {"cat %|less", "a b;c", "cat 'a b;c'|less"},
  };
  for (const Case& c : cases) EXPECT_EQ(SubstituteName(c.command, c.name), c.result) << c.command;
}

// Through a real shell: the name arrives as one argument, as it is, and
// nothing in it runs.
TEST_F(ProgramsTest, HostileNamesStayOneArgument) {
  for (std::string name : {"$(touch pwned).txt", "a b;c", "it's", "`touch pwned`", "x\ny",
                           "*", "\\\"$HOME\"", "-n"}) {
    // Only the first "%" is replaced, so the "%s" of both printf calls survive. "set --" makes the
    // name the positional parameters: a name split in two would leave 2 in count, an expanded one
    // would change name.
    const std::string command =
        SubstituteName("set -- %; printf %s \"$#\" > count; printf %s \"$1\" > name", name);
    int exitCode = -1;
    ASSERT_EQ(DosRunCommand(command, exitCode), kDosOk);
    EXPECT_EQ(ReadText(drive.HostPath("count")), "1") << name;
    const std::string expected = name == "-n" ? "./-n" : name;
    EXPECT_EQ(ReadText(drive.HostPath("name")), expected);
    EXPECT_FALSE(fs::exists(drive.HostPath("pwned"))) << name;
  }
}

TEST(ExtensionTest, ArchivesAndProgramsIgnoringCase) {
  for (const char* name : {"DATA.ZIP", "data.zip", "x.Arj", "src.tar", "src.tar.gz", "a.tgz",
                           "b.bz2", "c.xz", "d.zst", "e.7z", "f.rar", "g.deb", "h.jar", "OLD.LZH"})
    EXPECT_TRUE(IsArchive(name)) << name;
  // "zip" has no dot and is refused before its extension is looked at; "zipx" fails because the
  // whole extension has to match.
  for (const char* name : {"READ.ME", "zip", "ZIP.", "notes.txt", "archive.zipx"})
    EXPECT_FALSE(IsArchive(name)) << name;
}

TEST_F(ProgramsTest, ExecutableByExtensionOrByTheOwnersPermission) {
  drive.MakeFile("SETUP.EXE");
  drive.MakeFile("run.bat");
  drive.MakeFile("tool");
  drive.MakeFile("notes.txt");
  drive.MakeDirs({"bin.d"});
  ::chmod(drive.HostPath("tool").c_str(), 0744);
  ::chmod(drive.HostPath("notes.txt").c_str(), 0644);
  EXPECT_TRUE(IsExecutable("C:\\", "SETUP.EXE"));
  EXPECT_TRUE(IsExecutable("C:\\", "run.bat"));
  EXPECT_TRUE(IsExecutable("C:\\", "x.Com"));  // by its name alone
  EXPECT_TRUE(IsExecutable("C:\\", "tool"));
  EXPECT_FALSE(IsExecutable("C:\\", "notes.txt"));
  // Directories normally carry the owner's execute bit too, so this holds only if the permission
  // check also looks at the kind of entry.
  EXPECT_FALSE(IsExecutable("C:\\", "bin.d"));
  EXPECT_FALSE(IsExecutable("C:\\", "missing"));
}

TEST_F(ProgramsTest, ACommandRunsInTheShownDirectoryAndStartDirIsCurrentAfter) {
  drive.MakeDirs({"UTIL"});
  session.workPath = "C:\\UTIL";
  HeadlessQueueText("k");
  RunCommand("pwd -P > here", false);
  // "pwd -P" prints the path with links resolved, so the expected path is made canonical as well;
  // the temporary directory may lie behind a link.
  EXPECT_EQ(ReadText(drive.HostPath("UTIL/here")), fs::canonical(drive.HostPath("UTIL")).string() + "\n");
  EXPECT_EQ(CurrentDir(), "C:\\");
  EXPECT_TRUE(KeyWaiting());  // no key wait without the flag
  EXPECT_EQ(drive.console, "");
}

TEST_F(ProgramsTest, TheWaitFlagWaitsForAKeyAndDropsTheTypeAhead) {
  // Two keys, because the wait reads "a" and must then flush "b".
  HeadlessQueueText("ab");
  RunCommand("true", true);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(drive.console, "\nHit any key to return to ZAV\n");
}

TEST_F(ProgramsTest, AMissingInterpreterIsDosError2ThenTheKeyWait) {
  ::setenv("COMSPEC", (drive.base + "/no/such/shell").c_str(), 1);
  HeadlessQueueText("k");
  // The wait flag is false here: the key is taken because the run itself returned an error code.
  RunCommand("true", false);
  EXPECT_EQ(drive.console, "Dos error number : 2\n\nHit any key to return to ZAV\n");
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(ProgramsTest, AFailingCommandIsTheUsersOwnAndReportsNothing) {
  // The child's exit status lands in exitCode, which RunCommand doesn't look at; only a failure to
  // start the interpreter is reported.
  RunCommand("exit 7", false);
  RunCommand("no-such-command-anywhere 2>/dev/null", false);
  EXPECT_EQ(drive.console, "");
}

TEST_F(ProgramsTest, ExecuteRunsTheFileOfTheDirectoryWithItsParameters) {
  drive.MakeFile("my tool", "#!/bin/sh\nprintf '%s|' \"$@\" > out\n");
  ::chmod(drive.HostPath("my tool").c_str(), 0755);
  HeadlessQueueText("k");
  // The name is quoted but the parameters go to the shell as typed, giving ./'my tool' /Q 'Two
  // Words'. The shell splits them into two arguments, and printf repeats its format for each.
  ExecuteFile("my tool", "/Q 'Two Words'");
  EXPECT_EQ(ReadText(drive.HostPath("out")), "/Q|Two Words|");
  EXPECT_FALSE(KeyWaiting());  // the key wait took the key
}

TEST_F(ProgramsTest, ViewTakesTheArchiverForArchivesAndEditTheEditor) {
  settings.browserCmd = "echo view % > out";
  settings.archiverCmd = "echo list % > out";
  settings.editorCmd = "echo edit % > out";
  ViewFile("READ.ME");
  EXPECT_EQ(ReadText(drive.HostPath("out")), "view READ.ME\n");
  ViewFile("Data.Zip");
  EXPECT_EQ(ReadText(drive.HostPath("out")), "list Data.Zip\n");
  // The two spaces survive only inside quotes; echo would join separate words with one.
  EditFile("a  b.txt");
  EXPECT_EQ(ReadText(drive.HostPath("out")), "edit a  b.txt\n");
  settings.editorCmd = "echo edit > out";  // no "%": no name
  EditFile("a.txt");
  EXPECT_EQ(ReadText(drive.HostPath("out")), "edit\n");
}

TEST_F(ProgramsTest, TheShellPromptSaysHowToComeBack) {
  EXPECT_EQ(ShellPrompt("/bin/sh"), "Type exit to return to ZAV\n$ ");
  ::setenv("PS1", "my> ", 1);
  EXPECT_EQ(ShellPrompt("/usr/bin/dash"), "Type exit to return to ZAV\nmy> ");
  session.programName = "z$(x)`y`";  // never expanded by the shell
  EXPECT_EQ(ShellPrompt("sh"), "Type exit to return to z??x??y?\nmy> ");
  // The session outlives this test, and others compare messages with this name.
  session.programName = "ZAV";
  // A start-up file that may set its own prompt, or a shell of another
  // kind: the message is written before the shell starts instead.
  const std::string env = drive.base + "/shrc";
  std::ofstream(env) << "PS1='$ '\n";
  ::setenv("ENV", env.c_str(), 1);
  EXPECT_EQ(ShellPrompt("/bin/sh"), "");
  EXPECT_EQ(ShellPrompt("/usr/bin/fish"), "");
  ::setenv("HOME", (drive.base + "/empty").c_str(), 1);
  // System-wide start-up files could set bash's prompt on some hosts, so a prompt is expected only
  // where neither exists; HOME already names a directory that was never made.
  if (!fs::exists("/etc/bash.bashrc") && !fs::exists("/etc/bashrc")) {
    EXPECT_NE(ShellPrompt("/bin/bash"), "");
  }
}

// The shell runs alone (no "-c"), with the prompt in PS1; a shell whose
// start-up files may set the prompt gets the message first, then a second.
TEST_F(ProgramsTest, TheShellGetsThePromptOrTheMessageFirst) {
  // (PS1 is looked at only when it came in the environment.)
  const std::string script =
      "printf '%s|' \"$#\" > \"$HOME/seen\"; env | grep -q '^PS1=' && printf %s \"$PS1\" >> \"$HOME/seen\"";
  ::setenv("COMSPEC", StandIn("sh", script).c_str(), 1);
  CommandShell();
  // "0|" is the argument count, followed by the prompt received in PS1.
  EXPECT_EQ(ReadText(drive.base + "/seen"), "0|Type exit to return to ZAV\n$ ");
  EXPECT_EQ(drive.console, "");

  ::setenv("COMSPEC", StandIn("othershell", script).c_str(), 1);
  const uint64_t before = NowMs();
  CommandShell();
  // The pause that leaves the message readable lasts 1000 ms before the shell starts.
  EXPECT_GE(NowMs() - before, 1000u);
  // No prompt follows the count, since this shell is started without PS1; the script's first
  // redirection also emptied the file left by the previous run.
  EXPECT_EQ(ReadText(drive.base + "/seen"), "0|");
  EXPECT_EQ(drive.console, "Type exit to return to ZAV\n");
}

// The directory the user leaves the shell in is the shell's own.
TEST_F(ProgramsTest, TheShellsDirectoryStaysItsOwn) {
  drive.MakeDirs({"UTIL", "WIN"});
  session.startDir = "C:\\UTIL";
  // Makes startDir current beforehand, as the drive's own current directory is not set by
  // assigning the session's path.
  ASSERT_EQ(DosChangeDir(session.startDir), kDosOk);
  session.workPath = "C:\\WIN";
  ::setenv("COMSPEC", StandIn("sh", "cd /; pwd > \"$HOME/seen\"").c_str(), 1);
  CommandShell();
  EXPECT_EQ(ReadText(drive.base + "/seen"), "/\n");
  EXPECT_EQ(CurrentDir(), "C:\\UTIL");
}

TEST_F(ProgramsTest, TheScreenIsGivenBackWhileTheChildRunsAndTakenAgainAfter) {
  std::string error;
  // RunCommand gives up and retakes the screen only if it was active at the call, so it has to be
  // started here.
  ASSERT_TRUE(ScreenBegin(error));
  RunCommand("true", false);
  EXPECT_TRUE(ScreenActive());
  ScreenEnd();
}

}  // namespace
