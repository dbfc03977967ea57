// The program's environment and running commands through the interpreter.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "frame/dos/dos.h"
#include "frame/dos/dos_host.h"

extern char** environ;

// A variable that is unset and one set to nothing both come back as an empty string, so a caller
// cannot tell them apart. The name is copied because getenv needs a terminating zero, which a
// string_view need not have.
std::string DosGetEnv(std::string_view name) {
  const char* value = getenv(std::string(name).c_str());
  return value == nullptr ? std::string() : std::string(value);
}

std::string DosProgramPath() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    // readlink cuts a long path without an error and adds no terminating zero, so a result that
    // fills the buffer may be incomplete. A path of exactly 256 bytes is therefore read again with
    // 512.
    if (static_cast<size_t>(length) < path.size()) {
      path.resize(static_cast<size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

bool DosOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

namespace {

std::string Interpreter() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "/bin/sh";
}

// The child's environment: ours, with each "NAME=value" of extraEnv
// replacing the variable of that name or added at the end.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) env.emplace_back(*entry);
  for (const std::string& extra : extraEnv) {
    size_t equals = extra.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    // The '=' is part of the prefix so that only the whole name matches: "PATH=" does not match an
    // entry starting with "PATHX=".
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

// The pointers lead into the strings themselves, so the vector must outlive the result and must
// not grow or change meanwhile. The null at the end marks where argv and envp stop.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int WaitFor(pid_t child, int& exitCode) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return DosErrorFromErrno(errno);
  }
  if (WIFEXITED(status)) {
    exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // SIGKILL, signal 9, gives 137.
    exitCode = 128 + WTERMSIG(status);  // as shells report it
  } else {
    exitCode = -1;
  }
  return kDosOk;
}

}  // namespace

// The command goes to the interpreter as one argument after "-c", exactly as
// given: quoting is the caller's.  While the child runs, Ctrl-C and Ctrl-Backslash
// belong to it, as with system(): the program itself ignores them.
int DosRunCommand(std::string_view command, int& exitCode, const std::vector<std::string>& extraEnv) {
  // Stays 0 when the interpreter cannot be started, so the result must be looked at before
  // exitCode.
  exitCode = 0;
  std::vector<std::string> args = {Interpreter(), "-c", std::string(command)};
  std::vector<std::string> env = ChildEnvironment(extraEnv);
  std::vector<char*> argv = PointersTo(args);
  std::vector<char*> envp = PointersTo(env);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so without this the child would inherit the SIG_IGN
  // set below and start with Ctrl-C ignored.
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  struct sigaction ignore = {}, oldInt = {}, oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  // Set before the spawn, so that there is no moment when the child runs and Ctrl-C still ends the
  // program. Both old handlers are put back at the end, whether or not the spawn worked.
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  pid_t child = 0;
  bool searchPath = args[0].find('/') == std::string::npos;
  // These calls return the error number instead of setting errno.
  int spawnError = searchPath ? posix_spawnp(&child, argv[0], nullptr, &attr, argv.data(), envp.data())
                              : posix_spawn(&child, argv[0], nullptr, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  int result = kDosOk;
  if (spawnError == 0) {
    result = WaitFor(child, exitCode);
  } else if (spawnError == ENOENT || spawnError == EACCES || spawnError == ENOEXEC ||
             spawnError == ENOTDIR || spawnError == ELOOP) {
    result = kDosFileNotFound;  // the interpreter cannot be run
  } else {
    result = DosErrorFromErrno(spawnError);
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return result;
}
