// Reporting errors and ending the program.
#pragma once

#include <string_view>

#include "screen/reporter.h"

// An error, told by the reporter in force; it always returns.  During the
// browse: a beep and a message box for 1.5 s or a key.  On the console
// (kConsoleReporter): the message line and the usage note on standard
// error, and the run failed (session.runFailed), for the run mode to end
// with exit code 1.
void ReportError(std::string_view message);
// The console reporter of the run modes outside the browse.
extern const Reporter kConsoleReporter;
// "Not enough memory" for the tree: the message, and the run failed
// wherever it ran, as the program cannot go on without its tree.  The
// caller gives up and returns.
void ReportLackOfMemory();
// The same, and the end at once: for the browse, whose keys would act on
// a tree that is gone.
[[noreturn]] void EndForLackOfMemory();
// Writes the usage note (asked for) and ends the program with exit code 0.
[[noreturn]] void ShowUsage();
// The usage note, line by line, through print (PrintLine, PrintErrorLine).
void WriteUsageNote(void (*print)(std::string_view));
// A command line that cannot be read: the message and the usage note on
// standard error, and the end with exit code 2, as the host's tools end.
[[noreturn]] void ReportUsageError(std::string_view message);
// The three-line diagnostic of a failed change of directory: on the full
// screen for 10 s or until a key; outside it as lines on standard error.
void ShowDirDiagnostic(std::string_view path);

// Ends the program: gives the screen back, leaves the lasting directory for
// the shell when the user chose one (session.directoryChosen), exits with
// code.  Tests replace the exit through endProgramHook
// (which must not return, e.g. it throws).
[[noreturn]] void EndProgram(int code);
extern void (*endProgramHook)(int code);
// Ends the program for a signal (see DosCatchEndSignals): gives the screen
// back, then ends as the signal would, so the parent sees it (the hook gets
// 128 + signal, the shell's number for it).  The directory is never left
// for the shell: the user chose none.
[[noreturn]] void EndProgramBySignal(int signal);
