/*
 * Builds and prints the --help text: a fixed table of lines, then a set-up hint worked out at run
 * time from $SHELL and the program's name. HostHelpLines only gathers the lines; ShowHostHelp
 * prints them after the usage note and ends the run, so control does not come back to its caller.
 */
#include "app/host_help.h"

#include "core/error_reports.h"
#include "core/globals.h"
#include "host/dos.h"
#include "app/shell_function.h"
#include "screen/console.h"

namespace {

// The options, arguments and name patterns the note above does not name.
constexpr const char* kHostLines[] = {
    "Also accepted:",
    "",
    "  /N                     : never write the structure file",
    "  /F filename            : * and ? in filename are wildcards",
    "  --version              : show the version line",
    "  --shell-function SHELL : print the shell function for SHELL",
    "  --                     : end the options: a name, disk or path follows",
    "  path                   : change to that host directory (/usr/local,",
    "                           ../src); a word of more than two characters",
    "                           that starts with / and holds no other / is",
    "                           a path when that directory exists, else an",
    "                           option (/files is /F)",
    "",
    "Directory names (case is ignored):",
    "",
    "  name                   : the first one whose name starts with name",
    "  *name                  : ... whose name contains name",
    "  ?name                  : ... whose name is name with one character wrong",
    "  \\                      : the root of the drive",
    "  ..                     : the parent of the current directory",
    "  word... name           : name below directories that begin with each",
    "                           word, in order (zav proj api)",
    "",
};

}  // namespace

std::vector<std::string> HostHelpLines() {
  std::vector<std::string> lines(std::begin(kHostLines), std::end(kHostLines));
  // session.programName must be set before this call, as it becomes part of the command shown:
  // "zav" with zsh gives eval "$(zav --shell-function zsh)".
  const ShellSetup setup = ShellSetupFor(DosGetEnv("SHELL"), session.programName);
  lines.push_back("So that Enter leaves the shell in the chosen directory, add to " +
                  setup.startupFile + ":");
  // Stays the last line, as the header promises.
  lines.push_back("  " + setup.line);
  return lines;
}

void ShowHostHelp() {
  // The note goes first because the table opens with "Also accepted:" and lists only what the note
  // leaves out.
  WriteUsageNote(PrintLine);
  for (const std::string& line : HostHelpLines()) PrintLine(line);
  EndProgram(0);
}
