#include "files/external_programs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/current_dir.h"
#include "core/globals.h"
#include "core/settings.h"
#include "host/dos.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tree/dir_tree.h"
#include "treeview/tree_draw.h"

namespace {

constexpr int kShellNoticeMs = 1000;
constexpr int kParametersField = 40;
constexpr int kParametersLength = 1024;

bool ExtensionIn(std::string_view name, std::initializer_list<std::string_view> extensions) {
  if (name.find('.') == std::string_view::npos) return false;
  const std::string extension = NameExtension(name);
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](std::string_view e) { return SameIgnoringCase(extension, e); });
}

// The child gets the terminal as the user had it: the user's own screen
// and the terminal's normal modes.
bool LeaveScreenForChild() {
  if (!ScreenActive()) return false;
  ScreenEnd();
  return true;
}

// The console's key wait: the terminal is the user's screen then, so the
// key is read from it directly; the type-ahead read with it is dropped.
void WaitForAnyKey() {
  (void)ReadKeyWord();
  FlushKeys();
}

// A terminal made too small meanwhile is waited for: the program's screen
// needs 80 x 24.
void ReturnToScreen() {
  std::string error;
  while (!ScreenBegin(error)) {
    PrintLine(error + ": resize it, then press a key");
    WaitForAnyKey();
  }
}

void ReportRunError(int code) {
  if (code != kDosOk) PrintLine("Dos error number : " + std::to_string(code));
}

void WaitForReturnKey() {
  PrintLine("");
  ConsoleWrite("Hit any key to return to " + session.programName);
  WaitForAnyKey();
  PrintLine("");
}

// A name in a prompt is kept to characters that no shell expands.
std::string PlainName(std::string_view name) {
  std::string plain;
  for (char c : name) {
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == ' ';
    plain += safe ? c : '?';
  }
  return plain;
}

std::string UsualPrompt(InterpreterKind kind) {
  const std::string fromEnv = DosGetEnv("PS1");
  if (!fromEnv.empty()) return fromEnv;
  switch (kind) {
    case kInterpreterBash: return "\\u@\\h:\\w\\$ ";
    case kInterpreterZsh: return "%n@%m %~ %# ";
    default: return "$ ";
  }
}

int RunShell() {
  const std::string interpreter = DosInterpreter();
  const std::string prompt = ShellPrompt(interpreter);
  int exitCode = 0;
  if (!prompt.empty()) return DosRunShell(exitCode, {"PS1=" + prompt});
  PrintLine(ReturnMessage());
  Pause(kShellNoticeMs);
  return DosRunShell(exitCode);
}

std::string HighlightedName() { return FileAt(files.choice).name; }

}  // namespace

FileNext ViewHighlightedFile() {
  ViewFile(HighlightedName());
  return FileNext::kShowAgain;
}

FileNext EditHighlightedFile() {
  EditFile(HighlightedName());
  return FileNext::kReadAgain;
}

FileNext ExecuteHighlightedFile() {
  const std::string name = HighlightedName();
  if (!IsExecutable(session.workPath, name)) return FileNext::kReadAgain;
  const EditorOptions kept = editorOptions;
  editorOptions.upperCase = false;  // parameters keep their case
  std::string parameters;
  const bool escaped = InputBox(" Running " + name + " ", "Parameters : ", parameters,
                                kParametersLength, kParametersField);
  editorOptions = kept;
  if (!escaped) ExecuteFile(name, parameters);
  return FileNext::kReadAgain;
}

FileNext ShellFromFileWindow() {
  CommandShell();
  return FileNext::kReadAgain;
}

std::string QuoteForShell(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string SubstituteName(std::string_view command, std::string_view name) {
  const size_t percent = command.find('%');
  if (percent == std::string_view::npos) return std::string(command);
  const std::string word = !name.empty() && name.front() == '-' ? "./" + std::string(name)
                                                                 : std::string(name);
  return std::string(command.substr(0, percent)) + QuoteForShell(word) +
         std::string(command.substr(percent + 1));
}

bool IsArchive(std::string_view name) {
  return ExtensionIn(name, {"ARC", "ZIP", "LZH", "ZOO", "PAK", "ARJ", "TAR", "GZ", "TGZ",
                            "BZ2", "XZ", "ZST", "7Z", "RAR", "DEB", "JAR"});
}

bool IsExecutable(std::string_view dir, std::string_view name) {
  if (ExtensionIn(name, {"EXE", "COM", "BAT"})) return true;
  std::string path(dir);
  AppendName(path, name);
  return DosOwnerCanExecute(path);
}

std::string ReturnMessage() { return "Type exit to return to " + session.programName; }

std::string ShellPrompt(std::string_view interpreter) {
  const InterpreterKind kind = DosInterpreterKind(interpreter);
  if (DosShellStartupSetsPrompt(kind)) return "";
  return "Type exit to return to " + PlainName(session.programName) + "\n" + UsualPrompt(kind);
}

void RunCommand(std::string_view command, bool wait) {
  ChangeDir(session.workPath);  // reports a failure itself; the command runs all the same
  const bool hadScreen = LeaveScreenForChild();
  int exitCode = 0;
  const int code = command.empty() ? RunShell() : DosRunCommand(command, exitCode);
  ReportRunError(code);
  if (wait || code != kDosOk) WaitForReturnKey();
  if (hadScreen) ReturnToScreen();
  if (session.workPath != session.startDir) ChangeDir(session.startDir);
  // The terminal may have changed size while the child ran.
  if (hadScreen && tree.treeRoot != nullptr) FollowScreenSize();
}

void CommandShell() { RunCommand("", false); }

void ViewFile(std::string_view name) {
  const std::string& command = IsArchive(name) ? settings.archiverCmd : settings.browserCmd;
  RunCommand(SubstituteName(command, HostNameOf(name)), false);
}

void EditFile(std::string_view name) {
  RunCommand(SubstituteName(settings.editorCmd, HostNameOf(name)), false);
}

// The host does not search the current directory for programs, so the
// file is named with its directory.
void ExecuteFile(std::string_view name, std::string_view parameters) {
  RunCommand("./" + QuoteForShell(HostNameOf(name)) + " " + std::string(parameters), true);
}
