// Reporting errors and ending the program.
#pragma once

#include <string_view>

// While the browse runs: beep and a message box for 1.5 s or a key, then
// return.  Otherwise: the message line, the usage note, and the end.
void ReportError(std::string_view message);
// "Not enough memory" for the tree: the message, then the end, as the
// program cannot go on without its tree.
[[noreturn]] void EndForLackOfMemory();
// Writes the usage note and ends the program with exit code 0.
[[noreturn]] void ShowUsage();
// The three-line diagnostic of a failed change of directory, then a pause of
// 10 s.
void ShowDirDiagnostic(std::string_view path);

// Ends the program: gives the screen back, leaves the lasting directory for
// the shell, exits with code.  Tests replace the exit through endProgramHook
// (which must not return, e.g. it throws).
[[noreturn]] void EndProgram(int code);
extern void (*endProgramHook)(int code);
