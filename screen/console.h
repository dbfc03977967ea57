// Console output: lines at the cursor while the program does not own the
// full screen.
#pragma once

#include <string>
#include <string_view>

// The interactive browse runs: status texts and errors go to windows
// instead of console lines.
extern bool browseActive;

void ConsoleWrite(std::string_view text);  // no line end
void PrintLine(std::string_view text);     // text and a line end
// A line on standard error, for what went wrong.
void PrintErrorLine(std::string_view text);
// Tests: console text (of both streams) goes to sink instead (nullptr: back).
void CaptureConsole(std::string* sink);
