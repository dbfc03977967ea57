// The signals that end the program, caught while the full screen is up so
// the terminal is given back and a changed tree is kept.  The handler does
// only what is safe in a handler: a flag and a write to a pipe.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "host/dos.h"

namespace {

constexpr std::array<int, 4> kEndSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

struct EndSignals {
  volatile sig_atomic_t pending = 0;
  int pipe[2] = {-1, -1};
  bool caught = false;
  std::array<struct sigaction, kEndSignals.size()> before{};
};
EndSignals endSignals;

void OnEndSignal(int signal) {
  const int saved = errno;
  if (endSignals.pending == 0) endSignals.pending = signal;
  if (endSignals.pipe[1] >= 0) {
    const char byte = 'e';
    [[maybe_unused]] const ssize_t n = write(endSignals.pipe[1], &byte, 1);
  }
  errno = saved;
}

void MakePipe() {
  if (endSignals.pipe[0] >= 0 || pipe(endSignals.pipe) != 0) return;
  for (int fd : endSignals.pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

}  // namespace

void DosCatchEndSignals() {
  if (endSignals.caught) return;
  MakePipe();
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;  // a copy's read or write goes on; the loop looks
  for (size_t i = 0; i < kEndSignals.size(); ++i)
    sigaction(kEndSignals[i], &action, &endSignals.before[i]);
  endSignals.caught = true;
}

void DosReleaseEndSignals() {
  if (!endSignals.caught) return;
  for (size_t i = 0; i < kEndSignals.size(); ++i)
    sigaction(kEndSignals[i], &endSignals.before[i], nullptr);
  endSignals.caught = false;
}

int DosEndSignal() { return endSignals.pending; }

int DosEndSignalFd() { return endSignals.pipe[0]; }

void DosForgetEndSignal() {
  endSignals.pending = 0;
  char drain[64];
  while (endSignals.pipe[0] >= 0 && read(endSignals.pipe[0], drain, sizeof drain) > 0) {
  }
}

void DosEndBySignal(int signal) {
  // The program has already tidied up: a core file would show nothing.
  const struct rlimit noCore {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached
}
