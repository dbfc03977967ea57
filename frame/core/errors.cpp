#include "frame/core/errors.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/dos/dos.h"
#include "frame/core/globals.h"
#include "frame/core/screen_modes.h"
#include "screen/console.h"
#include "screen/dialogs.h"
#include "screen/screen.h"

void (*endProgramHook)(int code) = nullptr;

void EndProgram(int code) {
  // The screen must be given back before the shell sees anything again, and
  // the lasting directory is left whatever way the program ends.
  LeaveFullScreen();
  DosWriteLastingDirectory();
  if (endProgramHook) endProgramHook(code);
  std::fflush(stdout);
  std::exit(code);
}

void ShowUsage() {
  PrintLine("");
  PrintLine("Usage:    " + session.programName + " [disk] [directory] [options]");
  PrintLine("");
  PrintLine("Options accepted:");
  PrintLine("");
  PrintLine("  /B          : build directory tree");
  PrintLine("  /F filename : jump in filename's directory");
  PrintLine("  /U          : show disk space usage");
  PrintLine("  /?          : show this note");
  PrintLine("");
  EndProgram(0);
}

void ReportError(std::string_view message) {
  if (browseActive) {
    Beep();
    ShowMessage(message);
    return;
  }
  PrintLine(message);
  ShowUsage();
}

void EndForLackOfMemory() {
  ReportError("Not enough memory");
  EndProgram(0);
}

void ShowDirDiagnostic(std::string_view path) {
  std::string site = "---------" + std::to_string(session.chdirSite) + "---------";
  std::string dir = "DIR ==> " + std::string(path);
  std::string rule = "-------------------";
  if (ScreenActive()) {
    WriteAt(site, 6, 1, 0x07);
    WriteAt(dir, 7, 1, 0x07);
    WriteAt(rule, 8, 1, 0x07);
  } else {
    // Outside the full screen the rows of the screen are the console's lines.
    PrintLine(site);
    PrintLine(dir);
    PrintLine(rule);
  }
  Pause(10000);
}
