// The command line: "[disk] [directory] [options]".
#pragma once

#include <string>
#include <vector>

// Reads the arguments (without the program's own name) into runMode and
// the flags.
void ParseCommandLine(const std::vector<std::string>& args);
// The program's short name from the path it was started by.
std::string ProgramNameFrom(const std::string& argv0);
