// What the fuzz targets share: a scratch drive C: in a temporary folder, a
// headless screen, and an end of the program that comes back as an
// exception instead of leaving the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzProgramEnded {
  int code;
};

// Once per process: the scratch drive, the headless screen, the console
// captured (and dropped), EndProgram trapped.  Removed again at exit.
void FuzzSetUp();
// Before each input: the globals and settings as at start-up.
void FuzzResetState();
// The input cut at its NUL bytes.
std::vector<std::string> FuzzSplit(const uint8_t* data, size_t size);
