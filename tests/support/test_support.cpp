#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frame/dos/dos.h"
#include "frame/core/errors.h"
#include "frame/core/globals.h"
#include "frame/core/screen_modes.h"
#include "frame/core/settings.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace fs = std::filesystem;

namespace {

void ThrowProgramEnded(int code) { throw ProgramEnded{code}; }

// Restores permissions so that a test that made folders unreadable can
// still be cleaned up.
void MakeRemovable(const fs::path& path) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(
           path, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
}

}  // namespace

TempDrive::TempDrive() {
  std::string pattern = (fs::temp_directory_path() / "zav-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  if (!made) ADD_FAILURE() << "mkdtemp failed";
  base = pattern;
  root = base + "/drive";
  cache = base + "/cache";
  fs::create_directories(root);
  fs::create_directories(cache);
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  ::unsetenv("ZAV_CWD_FILE");
  ::unsetenv("ZAV");
  if (::chdir(root.c_str()) != 0) ADD_FAILURE() << "chdir failed";
  DosSetDriveMap("C=" + root);
  InitGlobals();
  DefaultSettings();
  ResetScreenState();
  UseHeadlessScreen(25, 80);
  CaptureConsole(&console);
  CaptureErrors(&errors);
  endProgramHook = ThrowProgramEnded;
}

TempDrive::~TempDrive() {
  if (FullScreenActive()) LeaveFullScreen();
  CaptureConsole(nullptr);
  CaptureErrors(nullptr);
  endProgramHook = nullptr;
  ResetScreenState();
  if (::chdir(fs::temp_directory_path().c_str()) != 0) {
  }
  MakeRemovable(base);
  std::error_code ec;
  fs::remove_all(base, ec);
}

void TempDrive::MakeDirs(const std::vector<std::string>& dirs) const {
  for (const auto& dir : dirs) fs::create_directories(root + "/" + dir);
}

void TempDrive::MakeFile(const std::string& relative, std::string_view content) const {
  fs::path path = root + "/" + relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string TempDrive::HostPath(const std::string& relative) const {
  return relative.empty() ? root : root + "/" + relative;
}

namespace {

// Once per process: a mount namespace of its own, whose mounts do not
// propagate back to the host's.
bool OwnMountNamespace() {
  static const bool own = ::unshare(CLONE_NEWNS) == 0 &&
                          ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return own;
}

}  // namespace

BindMount::BindMount(const std::string& from, const std::string& to) : target(to) {
  made = OwnMountNamespace() && ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

BindMount::~BindMount() {
  if (made) ::umount2(target.c_str(), MNT_DETACH);
}

PendingEndSignal::PendingEndSignal(int signal) {
  DosCatchEndSignals();
  ::raise(signal);
}

PendingEndSignal::~PendingEndSignal() {
  DosReleaseEndSignals();
  DosForgetEndSignal();
}
