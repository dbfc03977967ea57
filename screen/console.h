// Console output: lines at the cursor while the program does not own the
// full screen.
#pragma once

#include <string>
#include <string_view>

void ConsoleWrite(std::string_view text);  // no line end
void PrintLine(std::string_view text);     // text and a line end
// Text the program made itself, lines and all (a shell function), written
// exactly as it is: it holds no names.
void PrintText(std::string_view text);
// An error line: standard error, so that scripts that read standard output
// do not take it for a result.
void PrintErrorLine(std::string_view text);
// Tests: console text goes to sink instead of standard output (nullptr: back).
void CaptureConsole(std::string* sink);
// Tests: error lines go to sink instead of standard error (nullptr: back).
void CaptureErrors(std::string* sink);
