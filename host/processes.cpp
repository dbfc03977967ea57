// The program's environment and running commands through the interpreter.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/dos.h"
#include "host/dos_host.h"
#include "host/os.h"

extern char** environ;

std::string DosGetEnv(std::string_view name) {
  const char* value = getenv(std::string(name).c_str());
  return value == nullptr ? std::string() : std::string(value);
}

bool DosEnvIsSet(std::string_view name) { return getenv(std::string(name).c_str()) != nullptr; }

namespace {

std::string notedProgramPath;  // as the program was started; empty when not noted

}  // namespace

void DosNoteProgramName(std::string_view argv0) { notedProgramPath = OsProgramPath(argv0); }

std::string DosProgramPath() {
  return notedProgramPath.empty() ? OsProgramPath({}) : notedProgramPath;
}

bool DosOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::string DosInterpreter() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "/bin/sh";
}

namespace {

// The child's environment: ours, with each "NAME=value" of extraEnv
// replacing the variable of that name or added at the end.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) env.emplace_back(*entry);
  for (const std::string& extra : extraEnv) {
    size_t equals = extra.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    std::string_view prefix(extra.data(), equals + 1);
    bool replaced = false;
    for (std::string& entry : env) {
      if (std::string_view(entry).substr(0, prefix.size()) == prefix) {
        entry = extra;
        replaced = true;
      }
    }
    if (!replaced) env.push_back(extra);
  }
  return env;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A child stopped by Ctrl-Z would leave the program waiting on a job that
// nobody can resume (the program is not a job-control shell), so it is
// continued at once: Ctrl-Z does nothing while a child runs.
int WaitFor(pid_t child, int& exitCode) {
  int status = 0;
  for (;;) {
    if (waitpid(child, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (!WIFSTOPPED(status)) break;
    kill(child, SIGCONT);
  }
  if (WIFEXITED(status)) {
    exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exitCode = 128 + WTERMSIG(status);  // as shells report it
  } else {
    exitCode = -1;
  }
  return kDosOk;
}

// An interactive shell takes the terminal for its own process group and
// does not always give it back: the program takes it back, so that its own
// reads and writes are not stopped as those of a background job.
void TakeTerminalBack() {
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;
  if (tcgetpgrp(tty) != getpgrp()) {
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ignore, &old);
    tcsetpgrp(tty, getpgrp());
    sigaction(SIGTTOU, &old, nullptr);
  }
  close(tty);
}

int SpawnError(int error) {
  if (error == ENOENT || error == EACCES || error == ENOEXEC || error == ENOTDIR ||
      error == ELOOP)
    return kDosFileNotFound;  // the interpreter cannot be run
  return DosErrorFromErrno(error);
}

// Runs the interpreter with args (after its name) and waits for it.  While
// it runs, Ctrl-C and Ctrl-Backslash belong to it, as with system(): the
// program itself ignores them.
int RunInterpreter(std::vector<std::string> args, int& exitCode,
                   const std::vector<std::string>& extraEnv) {
  exitCode = 0;
  args.insert(args.begin(), DosInterpreter());
  std::vector<std::string> env = ChildEnvironment(extraEnv);
  std::vector<char*> argv = PointersTo(args);
  std::vector<char*> envp = PointersTo(env);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  struct sigaction ignore = {}, oldInt = {}, oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  pid_t child = 0;
  bool searchPath = args[0].find('/') == std::string::npos;
  int spawnError = searchPath ? posix_spawnp(&child, argv[0], nullptr, &attr, argv.data(), envp.data())
                              : posix_spawn(&child, argv[0], nullptr, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  int result = spawnError == 0 ? WaitFor(child, exitCode) : SpawnError(spawnError);
  if (spawnError == 0) TakeTerminalBack();
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return result;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string HomeFile(const char* name) {
  const char* home = getenv("HOME");
  return home != nullptr && home[0] != '\0' ? std::string(home) + "/" + name : std::string();
}

}  // namespace

// The command goes to the interpreter as one argument after "-c", exactly as
// given: quoting is the caller's.
int DosRunCommand(std::string_view command, int& exitCode, const std::vector<std::string>& extraEnv) {
  return RunInterpreter({"-c", std::string(command)}, exitCode, extraEnv);
}

int DosRunShell(int& exitCode, const std::vector<std::string>& extraEnv) {
  return RunInterpreter({}, exitCode, extraEnv);
}

InterpreterKind DosInterpreterKind(std::string_view interpreter) {
  size_t slash = interpreter.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? interpreter : interpreter.substr(slash + 1);
  if (!name.empty() && name.front() == '-') name.remove_prefix(1);  // a login shell's name
  if (name == "sh" || name == "dash" || name == "ash") return kInterpreterSh;
  if (name == "bash") return kInterpreterBash;
  if (name == "zsh") return kInterpreterZsh;
  return kInterpreterOther;
}

// The files an interactive, non-login shell of that kind reads as it starts.
std::vector<std::string> DosShellStartupFiles(InterpreterKind kind) {
  switch (kind) {
    case kInterpreterSh: {
      std::string env = DosGetEnv("ENV");
      return env.empty() ? std::vector<std::string>{} : std::vector<std::string>{env};
    }
    case kInterpreterBash:
      return {"/etc/bash.bashrc", "/etc/bashrc", HomeFile(".bashrc")};
    case kInterpreterZsh: {
      std::string dir = DosGetEnv("ZDOTDIR");
      if (dir.empty()) dir = DosGetEnv("HOME");
      return {"/etc/zshenv", "/etc/zsh/zshenv", "/etc/zshrc", "/etc/zsh/zshrc",
              dir + "/.zshenv", dir + "/.zshrc"};
    }
    case kInterpreterOther: break;
  }
  return {};
}

bool DosShellStartupSetsPrompt(InterpreterKind kind) {
  if (kind == kInterpreterOther) return true;  // unknown: assume it does
  for (const std::string& file : DosShellStartupFiles(kind)) {
    if (file.empty()) continue;
    std::string text = FileText(file);
    // Any mention counts: a prompt set in a sourced file or a theme cannot
    // be told apart from a comment without running the shell.
    if (text.find("PS1") != std::string::npos || text.find("PROMPT") != std::string::npos)
      return true;
  }
  return false;
}

bool DosOwnerCanExecute(std::string_view path) {
  HostPath resolved;
  if (ResolvePath(path, resolved) != kDosOk) return false;
  struct stat st {};
  return stat(resolved.host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}
