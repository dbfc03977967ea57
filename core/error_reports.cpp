#include "core/error_reports.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/dos.h"
#include "core/globals.h"
#include "core/screen_modes.h"
#include "screen/console.h"
#include "screen/dialogs.h"
#include "screen/screen.h"

void (*endProgramHook)(int code) = nullptr;

namespace {
constexpr int kDiagnosticMs = 10000;
constexpr int kExitUsageError = 2;  // the host's tools' status for a bad command line
}

void EndProgram(int code) {
  // The screen must be given back before the shell sees anything again.
  // Only a directory the user chose moves the shell: on every other end it
  // stays exactly where it was.
  // A shell that is not moved as asked is a failure of the run.
  LeaveFullScreen();
  std::string failure;
  if (session.directoryChosen && !DosWriteLastingDirectory(failure)) {
    PrintErrorLine("Cannot pass the directory on: " + failure);
    if (code == 0) code = 1;
  }
  if (endProgramHook) endProgramHook(code);
  std::fflush(stdout);
  std::exit(code);
}

void EndProgramBySignal(int signal) {
  LeaveFullScreen();
  if (endProgramHook) endProgramHook(128 + signal);
  std::fflush(stdout);
  std::fflush(stderr);
  DosEndBySignal(signal);
}

void WriteUsageNote(void (*print)(std::string_view)) {
  print("");
  print("Usage:    " + session.programName + " [disk] [directory] [options]");
  print("");
  print("Options accepted:");
  print("");
  print("  /B          : build directory tree");
  print("  /F filename : jump in filename's directory");
  print("  /U          : show disk space usage");
  print("  /?          : show this note");
  print("");
}

void ShowUsage() {
  WriteUsageNote(PrintLine);
  EndProgram(0);
}

void ReportUsageError(std::string_view message) {
  PrintErrorLine(message);
  WriteUsageNote(PrintErrorLine);
  EndProgram(kExitUsageError);
}

namespace {

void ConsoleError(std::string_view message) {
  // The note that follows an error belongs with it, on standard error.
  PrintErrorLine(message);
  WriteUsageNote(PrintErrorLine);
  session.runFailed = true;
}

}  // namespace

const Reporter kConsoleReporter = {ConsoleError, kConsoleLines.problem, kConsoleLines.openStatus,
                                   kConsoleLines.closeStatus, false};

void ReportError(std::string_view message) { reporter.error(message); }

void ReportLackOfMemory() {
  ReportError("Not enough memory");
  session.runFailed = true;  // also where the message was a box
}

void EndForLackOfMemory() {
  ReportLackOfMemory();
  EndProgram(1);
}

void ShowDirDiagnostic(std::string_view path) {
  std::string site = "---------" + std::to_string(session.chdirSite) + "---------";
  std::string dir = "DIR ==> " + std::string(path);
  std::string rule = "-------------------";
  if (!ScreenActive()) {
    // Outside the full screen the lines stay on the console: a pause would
    // only stall the shell.
    PrintErrorLine(site);
    PrintErrorLine(dir);
    PrintErrorLine(rule);
    return;
  }
  WriteAt(site, 6, 1, 0x07);
  WriteAt(dir, 7, 1, 0x07);
  WriteAt(rule, 8, 1, 0x07);
  // On the screen the lines stay up 10 s, or until a key, which is dropped.
  // A change of the terminal's size is kept for the screen's owner.
  if (WaitForKey(kDiagnosticMs) && ReadKeyWord() == kKeyResize) PushKey(kKeyResize);
}
