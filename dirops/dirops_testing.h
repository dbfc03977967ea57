// Helpers for the directory commands' tests: the browse screen on the
// headless screen over a tree scanned from a temporary drive, with the
// view's and the directory commands installed.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dirops/dir_commands.h"
#include "core/globals.h"
#include "core/settings.h"
#include "host/dos.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/reporter.h"
#include "screen/screen.h"
#include "tree/dir_tree.h"
#include "tree/scan.h"
#include "tree/structure_file.h"
#include "tree/tree_testing.h"
#include "treeview/jump.h"
#include "treeview/tree_commands.h"
#include "treeview/tree_draw.h"
#include "treeview/tree_keys.h"

namespace dirops_testing {

// The node of a path below the root ("UTIL\\A"); the root for "".
inline DirNode* Node(const std::string& relative) {
  return FindNode(relative.empty() ? std::string("C:\\") : "C:\\" + relative);
}

inline bool HostExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A word the shell takes as it is.
inline std::string ShellWord(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// The standard output of a shell command (a peer tool whose figures a test
// compares with); false when it could not run or failed.
inline bool CommandOutput(const std::string& command, std::string& out) {
  out.clear();
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return pclose(pipe) == 0;
}

// The browse screen over the directories dirs of drive C: (host paths
// relative to its root, made first), scanned; the cursor on C:\.
struct DiskScreen : tree_testing::TreeDrive {
  explicit DiskScreen(const std::vector<std::string>& dirs) {
    MakeDirs(dirs);
    SetEditorOptions();
    EXPECT_TRUE(BuildTree(false));
    tree.treeSaved = true;  // as read from a file: nothing asks to save
    ClearTreeCommands();
    InstallTreeCommands(kViewCommands);
    InstallTreeCommands(kDirCommands);
    view.treeKeyHandler = BrowseKeys;
    view.cursorMovedHandler = nullptr;
    view.keyBar = &kBrowseBar;
    session.jumpName.clear();
    view.onTreeScreen = true;
    reporter = kScreenBoxes;
    DrawScreenFrame();
    SetTreeView(1, 2, screenCols, screenRows - 5, true);
    PlaceCursorAt("C:\\");
    CursorPath();
    HeadlessRecordScreens(true);
  }
  ~DiskScreen() {
    HeadlessRecordScreens(false);
    reporter = kConsoleLines;
    view.onTreeScreen = false;
    ClearTreeCommands();
    view.treeKeyHandler = nullptr;
  }

  // Puts the cursor on a directory the way a start there does.
  void StartAt(const std::string& relative) {
    session.startDir = session.entryDir = PathOfNode(Node(relative));
    EXPECT_EQ(DosChangeDir(session.startDir), kDosOk);
    PlaceCursorAt(session.startDir);
    CursorPath();
  }

  // Runs the key loop over keys, ended by Esc.  The Esc comes an hour
  // later, so that no message box's wait discards it.
  char32_t Run(const std::vector<KeyWord>& keys) {
    for (KeyWord k : keys) HeadlessQueueKey(k);
    HeadlessQueueKeyAt(kKeyEsc, NowMs() + kLater);
    return TreeKeyLoop();
  }
  static constexpr uint64_t kLater = 3600 * 1000;

  // Types text (each character a key) after the keys, then Enter.
  static void QueueTyped(std::string_view text) {
    HeadlessQueueText(text);
    HeadlessQueueKey(kKeyEnter);
  }

  // Whether text was on the screen while the program waited for a key.
  static bool Saw(std::string_view text) {
    for (const std::string& screen : HeadlessRecordedScreens())
      if (screen.find(text) != std::string::npos) return true;
    return false;
  }
  static std::string Seen() {
    std::string all;
    for (const std::string& screen : HeadlessRecordedScreens()) all += screen + "\n-----\n";
    return all;
  }
};

}  // namespace dirops_testing
