// Helpers for the file window's tests: the browse screen over a scanned
// temporary drive with the file commands installed, and host file helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dirops/dirops_testing.h"
#include "files/file_list.h"
#include "files/file_operations.h"
#include "files/file_window.h"

namespace files_testing {

using dirops_testing::HostExists;

inline std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline struct stat StatOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// The names of the listed files, in table order, blank-separated.
inline std::string ListedNames() {
  std::string names;
  for (const FileEntry& e : files.table) names += (names.empty() ? "" : " ") + e.name;
  return names;
}

// The browse screen over dirs, with the file commands and a fresh file
// state; the listing in SRC read when asked.
struct FileScreen : dirops_testing::DiskScreen {
  explicit FileScreen(const std::vector<std::string>& dirs) : DiskScreen(dirs) {
    InstallTreeCommands(kFileCommands);
    ResetFileState();
    files.clusterSize = 4096;
    settings.sortOrder.clear();
  }
  ~FileScreen() {
    ResetFileState();
    for (const std::string& m : mounts) umount2(m.c_str(), MNT_DETACH);
  }

  // Rescans so that the tree knows directories made after the start.
  void Rescan() {
    EXPECT_TRUE(BuildTree(false));
    PlaceCursorAt("C:\\");
    CursorPath();
  }

  // The file window's directory and its files read into the table.
  void ListDir(const std::string& relative) {
    StartAt(relative);
    ReadFileList(session.workPath);
  }

  // Tags the listed files named.
  static void Tag(const std::vector<std::string>& names) {
    for (const std::string& name : names)
      for (int i = 1; i <= static_cast<int>(FileCount()); ++i)
        if (FileAt(i).name == name) ToggleTag(i);
  }

  // Mounts a small tmpfs on the host folder relative (made first); false
  // when the host does not allow it (the test then skips).
  bool MountTmpfs(const std::string& relative, const std::string& size) {
    const std::string where = HostPath(relative);
    std::filesystem::create_directories(where);
    if (geteuid() != 0) return false;
    if (mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return false;
    mounts.push_back(where);
    return true;
  }
  std::vector<std::string> mounts;
};

}  // namespace files_testing
