// Console output: lines at the cursor while the program does not own the
// full screen.
#pragma once

#include <string>
#include <string_view>

void ConsoleWrite(std::string_view text);  // no line end
void PrintLine(std::string_view text);     // text and a line end
// Text written exactly as it is, to standard output: lines the program made
// itself (a shell function), or data for another program (a list of paths).
void PrintText(std::string_view text);
// While on, the console lines (status and the like) go to standard error:
// standard output is data for another program.
void ConsoleLinesToErrors(bool on);
// An error line: standard error, so that scripts that read standard output
// do not take it for a result.
void PrintErrorLine(std::string_view text);
// Tests: console text goes to sink instead of standard output (nullptr: back).
void CaptureConsole(std::string* sink);
// Tests: error lines go to sink instead of standard error (nullptr: back).
void CaptureErrors(std::string* sink);
