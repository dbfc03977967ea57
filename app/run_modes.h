// The five flows the program runs, one per run mode.
#pragma once

#include <string>

// Runs the mode the command line chose, with the console's reporter (the
// browse puts the screen's in for its time).  Errors come back to it, and a
// run that failed ends here with exit code 1.
void RunSelectedMode();
// The directory the run starts in (and its drive's).  False when it could
// not be read or changed to (told: the run failed).
bool SelectStartDir();
void BrowseSession();
// The line the program ends with.
void WriteVersionLine();
// Without ZAV_CWD_FILE the shell cannot follow a directory the user chose:
// the line that tells how to load the shell function, after the version
// line; empty when none is due.  WriteShellHint writes it to a terminal.
std::string ShellHint();
void WriteShellHint();
// The end for a signal (kill, the terminal hanging up): a changed tree is
// kept as at a normal end, then the screen is given back.  RunSelectedMode
// installs it with SetEndSignalAction.
[[noreturn]] void EndBySignal(int signal);
// Puts the commands of the layers above the tree view into its key tables.
void InstallCommands();
