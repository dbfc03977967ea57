// The program's version.  It is set in one place, the project's version in
// the top CMakeLists.txt, which also names the package.
#pragma once

#include <string_view>

extern const std::string_view kVersion;  // "1.00"
