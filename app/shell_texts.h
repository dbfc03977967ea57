// The texts of shell/zav.sh and shell/zav.fish, compiled in from the files
// themselves (see app/CMakeLists.txt).
#pragma once

#include <string_view>

extern const std::string_view kPosixShellFunction;
extern const std::string_view kFishShellFunction;
