/*
 * Runs ShowHostHelp with $SHELL set to zsh and checks the captured console text for its order, its
 * rows and its width.
 */
#include "app/host_help.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>

#include "core/globals.h"
#include "screen/text.h"
#include "tests/support/test_support.h"

namespace {

// --help: the usage note, then every option, argument and name pattern the
// note leaves out, and the set-up line for the user's own shell.
TEST(HostHelp, FollowsTheUsageNoteWithWhatTheHostAdds) {
  TempDrive drive;
  const char* shell = ::getenv("SHELL");
  // A copy, since the setenv below may invalidate the pointer getenv returned.
  const std::string kept = shell ? shell : "";
  ::setenv("SHELL", "/usr/bin/zsh", 1);
  session.programName = "zav";
  const int code = ExitCodeOf([] { ShowHostHelp(); });
  // Restored before the checks, because a failing ASSERT_NE leaves the test early; a variable that
  // was unset is unset again, not left empty.
  if (shell) ::setenv("SHELL", kept.c_str(), 1); else ::unsetenv("SHELL");
  EXPECT_EQ(code, 0);
  const std::string& out = drive.console;
  EXPECT_EQ(out.find("\nUsage:    zav [disk] [directory] [options]\n"), 0u) << out;
  const size_t noteEnd = out.find("  /?          : show this note\n");
  // With npos as the starting point, every search below would fail too.
  ASSERT_NE(noteEnd, std::string::npos);
  for (const char* added : {"\n  /N ", "\n  --version ", "\n  --shell-function SHELL ", "\n  -- ",
                            "\n  path ", "\n  name ", "\n  *name ", "\n  ?name ", "\n  \\ ", "\n  .. ",
                            "\n  word... name ", "\n  /F filename ",
                            " ~/.zshrc:\n  eval \"$(zav --shell-function zsh)\"\n"}) {
    SCOPED_TRACE(added);
    // Searching from the note's /? row keeps an earlier row of the note from passing for an added
    // one.
    EXPECT_NE(out.find(added, noteEnd), std::string::npos) << out;
  }
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(TextLength(line), 79u) << line;
  EXPECT_EQ(drive.errors, "");
}

}  // namespace
