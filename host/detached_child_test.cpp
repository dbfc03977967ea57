#include "host/detached_child.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "tests/support/test_support.h"

namespace {

std::string fifoPath;  // the child waits here until the test lets it go

void WaitForTheTest() {
  const int fd = open(fifoPath.c_str(), O_RDONLY);
  char byte = 0;
  if (fd >= 0) [[maybe_unused]] const ssize_t n = read(fd, &byte, 1);
}

std::string LinkOf(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

// The parent goes on while the child works, and the child holds nothing a
// caller waits on: a pipe reading the parent's output ends although the
// child still runs, in a session of its own, at the lowest priority, its
// standard files on /dev/null.
TEST(DetachedChild, WorksApartFromTheParentAndItsFiles) {
  TempDrive drive;
  fifoPath = drive.base + "/go";
  ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
  int output[2];
  ASSERT_EQ(pipe(output), 0);  // as `$(zav NAME)` reads the program's output
  const int child = DosStartDetached(WaitForTheTest);
  ASSERT_GT(child, 0);
  close(output[1]);
  pollfd end{output[0], POLLIN, 0};
  constexpr int kHangGuardMs = 20000;
  ASSERT_EQ(poll(&end, 1, kHangGuardMs), 1) << "the child kept the pipe open";
  char byte = 0;
  EXPECT_EQ(read(output[0], &byte, 1), 0);
  close(output[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the child still works";
  EXPECT_EQ(getsid(child), child);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(child)), 19);
  for (int fd = 0; fd < 3; ++fd)
    EXPECT_EQ(LinkOf("/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd)), "/dev/null") << fd;
  const int go = open(fifoPath.c_str(), O_WRONLY);
  ASSERT_GE(go, 0);
  ASSERT_EQ(write(go, "g", 1), 1);
  close(go);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A lock is held by one at a time, and given back by closing it.
TEST(DetachedChild, TheLockFileTakesOneHolder) {
  TempDrive drive;
  std::string host;
  ASSERT_EQ(DosCacheFilePath('C', CacheFileKind::kStructure, host), kDosOk);
  host += ".lock";
  DosHandle first = -1, second = -1;
  ASSERT_EQ(DosTryLockCacheFile(host, first), kDosOk);
  EXPECT_EQ(DosTryLockCacheFile(host, second), kDosAccessDenied);
  DosClose(first);
  ASSERT_EQ(DosTryLockCacheFile(host, second), kDosOk);
  DosClose(second);
  EXPECT_EQ(DosTryLockCacheFile(drive.base + "/elsewhere.lock", first), kDosAccessDenied)
      << "only inside the cache";
}

}  // namespace
