// ZAV: a directory-tree navigator that leaves the shell where the user
// chooses.
#include <clocale>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "host/dos.h"
#include "core/error_reports.h"
#include "core/globals.h"
#include "app/run_modes.h"
#include "core/settings.h"
#include "screen/screen.h"
#include "screen/windows.h"

int main(int argc, char** argv) {
  // Only the parts of the user's locale the program reads: the characters
  // (what the terminal shows) and the system's messages.  The host takes the
  // dates' and times' forms itself.  Each part loaded costs files at every
  // start, and most runs are a jump of a few milliseconds.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  DosNoteProgramName(argc > 0 && argv[0] ? argv[0] : "");
  DosInit();
  UseTerminalScreen();
  InitGlobals();
  shadowsOn = true;
  DefaultSettings();
  if (argc > 0 && argv[0]) session.programName = ProgramNameFrom(argv[0]);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParseCommandLine(args);
  RunSelectedMode();
  WriteVersionLine();
  WriteShellHint();
  EndProgram(0);
}
