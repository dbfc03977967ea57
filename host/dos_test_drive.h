// The DOS layer's test fixture: the program-wide TempDrive (a temporary
// folder whose "drive" subfolder is C:, XDG_CACHE_HOME at its "cache"
// subfolder, the working directory at C:\) with the paths made canonical,
// so they compare with what the host reports, and helpers for host files.
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/dos.h"
#include "tests/support/test_support.h"

class DosDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedHome = Saved("HOME");
    drive = std::make_unique<TempDrive>();
    base = Canonical(drive->base);
    root = base + "/drive";
    cache = base + "/cache";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    ASSERT_EQ(WorkingDir(), root);
  }

  void TearDown() override {
    drive.reset();  // removes the folder, unreadable parts included
    if (savedHome.empty()) {
      unsetenv("HOME");
    } else {
      setenv("HOME", savedHome.c_str(), 1);
    }
    unsetenv("XDG_CACHE_HOME");
  }

  static std::string Canonical(const std::string& path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) != nullptr ? real : path;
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

  std::unique_ptr<TempDrive> drive;
  std::string base;   // the temporary folder
  std::string root;   // base + "/drive": the root of C:
  std::string cache;  // base + "/cache": XDG_CACHE_HOME
  std::string savedHome;
};
