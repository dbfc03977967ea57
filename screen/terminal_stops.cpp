// Job control while the program holds the terminal: a stop (Ctrl-Z, SIGTSTP)
// and a continue (SIGCONT) are only noted by their handlers, and acted on
// where the terminal back end looks for input, so that the shell always gets
// its screen and modes back before the program stops.  Around a hand-over of
// the terminal the stop is held back, and takes effect once it is complete.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "screen/screen_internal.h"

namespace {

struct JobStops {
  volatile sig_atomic_t stopPending = 0;
  volatile sig_atomic_t continued = 0;
  int wakeFd = -1;
  bool caught = false;
  struct sigaction stopBefore {};
  struct sigaction continueBefore {};
};
JobStops jobStops;

void Wake() {
  if (jobStops.wakeFd < 0) return;
  const char byte = 's';
  [[maybe_unused]] const ssize_t n = write(jobStops.wakeFd, &byte, 1);
}

void OnStop(int) {
  const int saved = errno;
  jobStops.continued = 0;  // from now on: continued after this stop
  jobStops.stopPending = 1;
  Wake();
  errno = saved;
}

void OnContinue(int) {
  const int saved = errno;
  jobStops.continued = 1;
  Wake();
  errno = saved;
}

void Catch(int signal, void (*handler)(int), struct sigaction& before) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, &before);
}

bool StopIgnored() {
  struct sigaction now {};
  sigaction(SIGTSTP, nullptr, &now);
  return now.sa_handler == SIG_IGN;
}

void SetStopDefault() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

sigset_t StopOnly() {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  return only;
}

}  // namespace

void CatchStops(int wakeFd) {
  // A program started with stops ignored (no job control) keeps it so.
  if (jobStops.caught || StopIgnored()) return;
  jobStops.wakeFd = wakeFd;
  jobStops.stopPending = 0;
  jobStops.continued = 0;
  Catch(SIGTSTP, OnStop, jobStops.stopBefore);
  Catch(SIGCONT, OnContinue, jobStops.continueBefore);
  jobStops.caught = true;
}

void ReleaseStops() {
  if (!jobStops.caught) return;
  sigaction(SIGTSTP, &jobStops.stopBefore, nullptr);
  sigaction(SIGCONT, &jobStops.continueBefore, nullptr);
  jobStops.caught = false;
  // Held back while stops are blocked, it stops the program once unblocked.
  if (jobStops.stopPending && !jobStops.continued) raise(SIGTSTP);
  jobStops.stopPending = 0;
}

sigset_t BlockStops() {
  const sigset_t only = StopOnly();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &only, &before);
  return before;
}

void UnblockStops(const sigset_t& before) { sigprocmask(SIG_SETMASK, &before, nullptr); }

bool StopNoted() { return jobStops.stopPending != 0; }

bool ContinueNoted() {
  const bool noted = jobStops.continued != 0;
  jobStops.continued = 0;
  return noted;
}

void StopUntilContinued() {
  const bool continuedSince = jobStops.continued != 0;
  jobStops.stopPending = 0;
  jobStops.continued = 0;
  if (continuedSince) return;
  SetStopDefault();
  const sigset_t only = StopOnly();
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &only, &before);
  // Stops here, unless the process group is orphaned (nobody could
  // continue it): the kernel then drops the stop and the program goes on.
  raise(SIGTSTP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  struct sigaction unused {};
  Catch(SIGTSTP, OnStop, unused);
  jobStops.continued = 0;  // this very continue: the caller takes the terminal again
}

void PauseInHandOver() {
  static const char* given = std::getenv("ZAV_TEST_HANDOVER_PAUSE_MS");
  const long ms = given != nullptr ? std::atol(given) : 0;
  if (ms <= 0) return;
  timespec wait{static_cast<time_t>(ms / 1000), (ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
}
