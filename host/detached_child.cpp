#include "host/detached_child.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>

#include "host/dos_host.h"

namespace {

constexpr int kLowestPriority = 19;
constexpr int kFirstOtherFd = 3;
constexpr long kFdsClosedAtMost = 65536;  // beyond this, a loop over close() costs more than it saves

// Nothing of the terminal: standard input and outputs on /dev/null, and no
// other descriptor of the parent's (a pipe a caller reads to its end, the
// terminal's own).
void LetGoOfParentFiles() {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd < kFirstOtherFd; ++fd) {
    if (null >= 0) dup2(null, fd);
  }
#ifdef SYS_close_range
  if (syscall(SYS_close_range, kFirstOtherFd, ~0U, 0) == 0) return;
#endif
  const long limit = std::min(sysconf(_SC_OPEN_MAX), kFdsClosedAtMost);
  for (long fd = kFirstOtherFd; fd < limit; ++fd) close(static_cast<int>(fd));
}

// The lowest share of the processors, and of the disk where the host has
// such a class.
void TakeLowestPriority() {
  [[maybe_unused]] const int niced = setpriority(PRIO_PROCESS, 0, kLowestPriority);
#ifdef SYS_ioprio_set
  constexpr int kIoprioWhoProcess = 1;
  constexpr int kIoprioClassIdle = 3;
  constexpr int kIoprioClassShift = 13;
  syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioClassIdle << kIoprioClassShift);
#endif
}

void DefaultSignals() {
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGPIPE})
    std::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

int DosStartDetached(void (*work)()) {
  const pid_t child = fork();
  if (child != 0) return child < 0 ? -1 : static_cast<int>(child);
  setsid();  // no controlling terminal, and no signal of the shell's job
  TakeLowestPriority();
  DefaultSignals();
  LetGoOfParentFiles();  // last: a reader of the parent's output sees its end now
  work();
  _exit(0);
}

int DosTryLockCacheFile(std::string_view host, DosHandle& handle) {
  HostPath target;
  int err = ResolveCacheFile(host, target);
  if (err == kDosOk) err = EnsureStructureFolder();
  if (err != kDosOk) return err;
  const int fd = open(target.host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return DosErrorFromErrno(errno);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    close(fd);
    return why == EWOULDBLOCK ? kDosAccessDenied : DosErrorFromErrno(why);
  }
  handle = fd;
  return kDosOk;
}
