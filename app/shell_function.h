// The shell functions that let ZAV change the shell's directory: a program
// cannot change its parent's directory, so the function runs ZAV with
// ZAV_CWD_FILE set and changes to the directory written there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The shells a function is kept for, for the error line.
extern const std::string_view kKnownShells;

// The function for shell (a name such as "bash", or a path such as
// "/bin/zsh" or a login shell's "-bash"), running program when no ZAV_BIN
// is set; nullopt when no function fits the shell.
std::optional<std::string> ShellFunctionFor(std::string_view shell, std::string_view program);

// The line that loads the function in shell's start-up file, and that file:
// for bash, {"~/.bashrc", "eval \"$(zav --shell-function bash)\""}.
struct ShellSetup {
  std::string startupFile;
  std::string line;
};
ShellSetup ShellSetupFor(std::string_view shell, std::string_view programName);

// --shell-function: prints the function for session.shellName (else $SHELL)
// and ends the program; an unknown shell ends it with status 1.
[[noreturn]] void PrintShellFunction();
