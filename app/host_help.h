// --help: the usage note, then what the program takes on this host beyond
// it.
#pragma once

#include <string>
#include <vector>

// The lines written after the usage note; the last tells how to load the
// shell function into the user's shell ($SHELL).
std::vector<std::string> HostHelpLines();
// Writes the usage note and HostHelpLines, and ends the program with exit
// code 0.
[[noreturn]] void ShowHostHelp();
