// Changing and reading the current directory, with the program's reporting.
#pragma once

#include <string>
#include <string_view>

// Makes path current (its drive first); sets lastDirError; on failure the
// diagnostic and "Unable to change directory".
void ChangeDir(std::string_view path);
// drive 0 = current, 1 = A, ...  On failure path is the drive's root and
// "Error reading directory name" is reported.
void ReadCurrentDir(int drive, std::string& path);
