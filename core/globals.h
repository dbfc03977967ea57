// The program's globals: the run mode, the command-line flags and the
// shared paths.  Paths are DOS paths ("H:\src\zav"); only a root ends in a
// backslash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum RunMode : uint8_t {
  kModeUndecided = 0,
  kModeJump = 1,
  kModeBrowse = 2,
  kModeDiskUsage = 3,
  kModeFileSearch = 4,
  kModeUsage = 5,
  kModeVersion = 6,  // --version
  kModeShellFunction = 7,  // --shell-function SHELL
  kModeHelp = 8,  // --help: the usage note and what the host adds
  kModeUsageError = 9,  // an argument that cannot be read (usageError says why)
  kModeList = 10,  // --list: every directory of the tree, for other tools
  kModeComplete = 11,  // --complete WORD: what the shells offer for WORD
};

// The state of one run of the program: what the command line asked for, the
// paths it works with, and the outcome of the last change of directory.
struct Session {
  RunMode runMode = kModeUndecided;
  char argDrive = ' ';          // ' ' = none
  std::string argName;
  std::string argHostPath;      // a directory given as a host path ("/usr/local")
  bool forceScan = false;       // /B
  bool saveEnabled = true;      // cleared by /N
  std::string jumpName;
  std::string jumpCased;        // jumpName as typed, case kept (a ranked choice asks)
  // The names typed before the last, case kept: each must begin a
  // component above the directory jumped to ("zav proj api").
  std::vector<std::string> jumpWords;
  std::string searchName;
  std::string programName = "ZAV";
  std::string entryDir;         // current directory when the program started
  std::string startDir;         // current directory of the tree's drive
  std::string workPath;         // scratch; the cursor node's path
  std::string chosenFrom;       // while a copy or move's target is chosen: its source
  std::string treeDrive;        // "C:"
  uint16_t chdirSite = 0;
  int lastDirError = 0;
  std::string datePicture, timePicture;
  int screenLines = 0;          // the line count last selected
  bool directoryChosen = false; // the user chose where the shell goes
  std::string shellName;        // --shell-function SHELL; empty: $SHELL
  std::string usageError;       // the error line of kModeUsageError
  bool runFailed = false;       // an error ended the run: exit code 1 at the end
  int nameArgs = 0;             // names and host paths on the command line
  char listEnd = '\n';          // --list: what ends each path (-0: NUL)
  std::string completeWord;     // --complete WORD
};
extern Session session;

// Places that change directory, shown by the directory diagnostic.
enum ChdirSite : uint16_t {
  kSiteDeleteToParent = 1,
  kSiteDeleteBack = 2,
  kSiteBrowseEnter = 3,
  kSiteBrowseLeave = 4,
  kSiteStartDrive = 5,
  kSiteFoundByName = 6,
  kSiteJump = 7,
};

// Resets the session to its initial state (start-up, and between tests).
inline void InitGlobals() { session = {}; }
