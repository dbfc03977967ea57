/*
 * Gives tests a temporary drive and the means to change and inspect the host around it. TempDrive
 * builds the folders, points drive C and the working directory at them, resets the program's
 * global state and captures its output; its destructor undoes this. The mount, signal and
 * capability helpers change the process in their constructors and put it back in their
 * destructors, so they belong in a scope. DigestFolder taken before and after an action, with
 * DigestChanges on the two results, tells what the action did to a folder.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <linux/capability.h>
#include <sys/syscall.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/dos.h"
#include "host/os.h"
#include "core/error_reports.h"
#include "core/globals.h"
#include "core/screen_modes.h"
#include "core/settings.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace fs = std::filesystem;

namespace {

// Turns an end of the program into an exception, so a test can catch the exit code and the test
// process lives on.
void ThrowProgramEnded(int code) { throw ProgramEnded{code}; }

// Restores permissions so that a test that made folders unreadable can
// still be cleaned up.
void MakeRemovable(const fs::path& path) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(
           path, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // A folder is opened up before the iterator advances into it, so one that was unreadable can
    // still be entered. Links are left out because chmod follows them and would change a folder
    // outside the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
}

}  // namespace

TempDrive::TempDrive() {
  std::string pattern = (fs::temp_directory_path() / "zav-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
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
  // A jump's refresh child would work on the drive behind the test's back.
  ::setenv("ZAV_REFRESH", "0", 1);
  if (::chdir(root.c_str()) != 0) ADD_FAILURE() << "chdir failed";
  DosSetDriveMap("C=" + root);
  InitGlobals();
  DefaultSettings();
  ResetScreenState();
  UseHeadlessScreen(25, 80);
  CaptureConsole(&console);
  ConsoleLinesToErrors(false);
  CaptureErrors(&errors);
  endProgramHook = ThrowProgramEnded;
}

TempDrive::~TempDrive() {
  if (FullScreenActive()) LeaveFullScreen();
  // The captures point at members of this object and must be detached before those are destroyed.
  CaptureConsole(nullptr);
  CaptureErrors(nullptr);
  endProgramHook = nullptr;
  ResetScreenState();
  // The working directory lies inside the tree about to be removed, so the process leaves it
  // first.
  if (::chdir(fs::temp_directory_path().c_str()) != 0) {
  }
  // Permissions come first, because remove_all cannot empty a folder it may not read or write.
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
  // The static runs unshare once and keeps the answer for later mounts. Making the whole tree
  // private is part of success, as mounts could otherwise still propagate to the host.
  static const bool own = ::unshare(CLONE_NEWNS) == 0 &&
                          ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return own;
}

}  // namespace

BindMount::BindMount(const std::string& from, const std::string& to) : target(to) {
  // The tests run left to right, so the process gets its own namespace only if the first check
  // holds. A refused mount leaves made false and the destructor then unmounts nothing.
  made = OsTellsMountsOfOneDevice() && OwnMountNamespace() && ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

BindMount::~BindMount() {
  // MNT_DETACH takes the mount out of the tree even while something still uses it.
  if (made) ::umount2(target.c_str(), MNT_DETACH);
}

PendingEndSignal::PendingEndSignal(int signal) {
  // Catching starts before the raise, since an end signal left to its default action would kill
  // the test process.
  DosCatchEndSignals();
  ::raise(signal);
}

PendingEndSignal::~PendingEndSignal() {
  DosReleaseEndSignals();
  DosForgetEndSignal();
}

TmpfsMount::TmpfsMount(const std::string& to, const std::string& size) : target(to) {
  // The size goes into the mount options, so "64k" becomes "size=64k" and a test can fill the file
  // system up.
  made = OwnMountNamespace() &&
         ::mount("tmpfs", to.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

TmpfsMount::~TmpfsMount() {
  if (made) ::umount2(target.c_str(), MNT_DETACH);
}

namespace {

std::string ContentHash(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "unreadable";
  // std::hash is only sure to agree within one run, so digests are for comparing in memory, not
  // for storing.
  return std::to_string(std::hash<std::string>{}(std::string(std::istreambuf_iterator<char>(in), {})));
}

std::string EntryDigest(const std::string& path, const struct stat& st) {
  std::string kind = S_ISDIR(st.st_mode) ? "dir" : S_ISLNK(st.st_mode) ? "link" : S_ISREG(st.st_mode) ? "file" : "other";
  // The mode is printed in decimal: 0644 shows as 420. Times are not part of the digest, so a mere
  // touch goes unnoticed.
  std::string digest = kind + " mode " + std::to_string(st.st_mode & 07777);
  if (S_ISREG(st.st_mode)) digest += " size " + std::to_string(st.st_size) + " hash " + ContentHash(path);
  if (S_ISLNK(st.st_mode)) digest += " -> " + fs::read_symlink(path).string();
  return digest;
}

void DigestInto(const std::string& folder, const std::string& relative,
                const std::vector<std::string>& skipped, FolderDigest& digest) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    // The trailing slash keeps this key apart from the folder's own entry, which its parent has
    // already recorded.
    digest[relative + "/"] = "unlistable";
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    // The full path is compared as text, so skipped entries must begin with folder exactly as it
    // was passed in. A skipped folder is not entered either.
    if (std::find(skipped.begin(), skipped.end(), path) != skipped.end()) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    digest[relative + "/" + name] = EntryDigest(path, st);
    // The type comes from lstat, so a link to a folder is recorded but not followed and cannot
    // cause a loop.
    if (S_ISDIR(st.st_mode)) DigestInto(path, relative + "/" + name, skipped, digest);
  }
  ::closedir(dir);
}

}  // namespace

FolderDigest DigestFolder(const std::string& folder, const std::vector<std::string>& skipped) {
  FolderDigest digest;
  DigestInto(folder, "", skipped, digest);
  return digest;
}

// Gone entries get "-", changed ones "~" and new ones "+"; a rename shows as one "-" and one "+".
// An empty result means both digests are equal.
std::string DigestChanges(const FolderDigest& before, const FolderDigest& after) {
  std::string changes;
  for (const auto& [path, what] : before) {
    auto now = after.find(path);
    if (now == after.end()) changes += "- " + path + ": " + what + "\n";
    else if (now->second != what) changes += "~ " + path + ": " + what + " => " + now->second + "\n";
  }
  for (const auto& [path, what] : after)
    if (before.count(path) == 0) changes += "+ " + path + ": " + what + "\n";
  return changes;
}

namespace {

// The thread's effective capabilities with the two that pass over file
// permissions on or off; false when the host refuses.
bool SetPermissionOverride(bool on) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  // capset replaces the whole sets, so the current ones are read first and only two bits change.
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    const uint32_t bit = 1u << (cap % 32);
    if (on) {
      // Only the effective set was lowered; the permitted set still has the bits, which is what
      // allows them to be raised again.
      data[cap / 32].effective |= data[cap / 32].permitted & bit;
    } else {
      data[cap / 32].effective &= ~bit;
    }
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

// Permission checks already apply to a user other than root, so nothing is dropped then and the
// destructor has nothing to restore.
AsOrdinaryUser::AsOrdinaryUser() { dropped = ::geteuid() == 0 && SetPermissionOverride(false); }

AsOrdinaryUser::~AsOrdinaryUser() {
  if (dropped) SetPermissionOverride(true);
}
