/*
 * Looks a shell up by its bare name and builds one of two texts: the function with the program's
 * path filled in, or the start-up line that loads it. Both go through FindShell but differ on a
 * miss: ShellFunctionFor returns nullopt, ShellSetupFor falls back to plain sh. PrintShellFunction
 * turns the first into output and an exit status.
 */
#include "app/shell_function.h"

#include <array>

#include "core/error_reports.h"
#include "core/globals.h"
#include "host/dos.h"
#include "app/shell_texts.h"
#include "screen/console.h"

// Only wording for the error line: lookups go through kShells, so a name added here gains no
// function.
const std::string_view kKnownShells = "bash, zsh, fish, sh, dash, ksh, mksh, ash, busybox";

namespace {

enum class ShellKind { kNone, kPosix, kFish };

struct KnownShell {
  std::string_view name;
  ShellKind kind;
  std::string_view startupFile;
};

// Any other shell is taken for a plain sh where its start-up file is named.
constexpr KnownShell kPlainSh{"sh", ShellKind::kPosix, "~/.profile"};

constexpr std::array kShells{
    KnownShell{"bash", ShellKind::kPosix, "~/.bashrc"},
    KnownShell{"zsh", ShellKind::kPosix, "~/.zshrc"},
    KnownShell{"fish", ShellKind::kFish, "~/.config/fish/config.fish"},
    kPlainSh,
    KnownShell{"dash", ShellKind::kPosix, "~/.profile"},
    KnownShell{"ksh", ShellKind::kPosix, "~/.kshrc"},
    KnownShell{"ksh93", ShellKind::kPosix, "~/.kshrc"},
    KnownShell{"mksh", ShellKind::kPosix, "~/.mkshrc"},
    KnownShell{"ash", ShellKind::kPosix, "~/.profile"},
    KnownShell{"busybox", ShellKind::kPosix, "~/.profile"},
};

// "/usr/bin/zsh" and a login shell's "-bash" are zsh and bash.
std::string ShellName(std::string_view shell) {
  // The path is cut before the dash, so the dash is tested on the base name. "/bin/" leaves an
  // empty name, which matches no row.
  size_t slash = shell.find_last_of('/');
  if (slash != std::string_view::npos) shell.remove_prefix(slash + 1);
  if (!shell.empty() && shell[0] == '-') shell.remove_prefix(1);
  std::string name(shell);
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name;
}

// The pointer is into the static table, so it stays valid for the whole run; null means no match.
const KnownShell* FindShell(std::string_view shell) {
  const std::string name = ShellName(shell);
  for (const KnownShell& known : kShells)
    if (known.name == name) return &known;
  return nullptr;
}

// 'text' for a POSIX shell: a quote inside becomes '\''.
std::string PosixQuoted(std::string_view text) {
  std::string quoted = "'";
  // POSIX single quotes have no escape, so the quoted run is closed, an escaped quote added and a
  // new run opened: it's gives 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// 'text' for fish: inside single quotes only \ and ' are escaped.
std::string FishQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// A path with control characters stays out of the function: "zav" from
// the PATH serves instead.
bool Printable(std::string_view text) {
  // Unsigned, because where char is signed the bytes of a UTF-8 name would be negative and count
  // as control characters.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return !text.empty();
}

// The function's default program, "zav" from the PATH, becomes program.
std::string WithProgram(std::string_view function, std::string_view marker,
                        const std::string& quoted) {
  std::string text(function);
  size_t at = text.find(marker);
  // The marker must end in the three letters of "zav": the POSIX one has 15 characters, so the
  // replacement starts 12 past the match. Without a match the text stays as it is.
  if (at != std::string::npos) text.replace(at + marker.size() - 3, 3, quoted);
  return text;
}

}  // namespace

std::optional<std::string> ShellFunctionFor(std::string_view shell, std::string_view program) {
  const KnownShell* known = FindShell(shell);
  if (known == nullptr) return std::nullopt;
  const bool posix = known->kind == ShellKind::kPosix;
  const std::string_view function = posix ? kPosixShellFunction : kFishShellFunction;
  if (!Printable(program)) return std::string(function);
  // The markers repeat the line break and indent of the function texts, so a change to that line
  // there must be made here too.
  if (posix) return WithProgram(function, "\n  _zav_bin=zav", PosixQuoted(program));
  return WithProgram(function, "\n    set -l zav_bin zav", FishQuoted(program));
}

ShellSetup ShellSetupFor(std::string_view shell, std::string_view programName) {
  const KnownShell* known = FindShell(shell);
  if (known == nullptr) known = &kPlainSh;
  // The table's name goes into the line, not the caller's: "/bin/bash" gives bash, and tcsh gives
  // sh.
  const std::string name(known->name);
  const std::string program(programName);
  if (known->kind == ShellKind::kFish)
    return {std::string(known->startupFile), program + " --shell-function fish | source"};
  return {std::string(known->startupFile),
          "eval \"$(" + program + " --shell-function " + name + ")\""};
}

void PrintShellFunction() {
  const std::string shell =
      session.shellName.empty() ? DosGetEnv("SHELL") : session.shellName;
  std::optional<std::string> function = ShellFunctionFor(shell, DosProgramPath());
  if (!function) {
    PrintErrorLine(shell.empty() ? std::string("No shell named, and SHELL is not set")
                                 : "No shell function for '" + shell + "'");
    PrintErrorLine("Shells: " + std::string(kKnownShells));
    // This must not return, since function is empty here and is dereferenced below.
    EndProgram(1);
  }
  PrintText(*function);
  EndProgram(0);
}
