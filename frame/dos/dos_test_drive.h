// A fixture for the DOS layer's own tests: a temporary folder whose "drive"
// subfolder is drive C:, with XDG_CACHE_HOME at its "cache" subfolder and the
// working directory at C:\.  It needs nothing above the DOS layer (the
// program-wide TempDrive brings up the screen and the globals as well).
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/dos/dos.h"

class DosDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zav-dos-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    char real[PATH_MAX];
    ASSERT_NE(realpath(pattern.c_str(), real), nullptr);
    base = real;
    root = base + "/drive";
    cache = base + "/cache";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(cache);
    savedHome = Saved("HOME");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    unsetenv("ZAV_CWD_FILE");
    ASSERT_EQ(chdir(root.c_str()), 0);
    DosSetDriveMap("C=" + root);
  }

  void TearDown() override {
    if (chdir("/") != 0) {
    }
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             base, std::filesystem::directory_options::skip_permission_denied, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
    }
    chmod(base.c_str(), 0700);
    std::filesystem::remove_all(base, ec);
    if (savedHome.empty()) {
      unsetenv("HOME");
    } else {
      setenv("HOME", savedHome.c_str(), 1);
    }
    unsetenv("XDG_CACHE_HOME");
  }

  static std::string Saved(const char* name) {
    const char* value = getenv(name);
    return value == nullptr ? std::string() : std::string(value);
  }

  // Host path of a path relative to the drive's root.
  std::string Host(const std::string& relative = "") const {
    return relative.empty() ? root : root + "/" + relative;
  }
  void MakeDirs(std::initializer_list<std::string> dirs) const {
    for (const std::string& dir : dirs) std::filesystem::create_directories(Host(dir));
  }
  void MakeFile(const std::string& relative, const std::string& content = "") const {
    std::filesystem::path path = Host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }
  static std::string WorkingDir() {
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
  }

  std::string base;   // the temporary folder
  std::string root;   // base + "/drive": the root of C:
  std::string cache;  // base + "/cache": XDG_CACHE_HOME
  std::string savedHome;
};
