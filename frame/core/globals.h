// The program frame's globals: the run mode, the command-line flags and the
// shared paths.  Paths are DOS paths ("H:\src\zav"); only a root ends in a
// backslash.
#pragma once

#include <cstdint>
#include <string>

enum RunMode : uint8_t {
  kModeUndecided = 0,
  kModeJump = 1,
  kModeBrowse = 2,
  kModeDiskUsage = 3,
  kModeFileSearch = 4,
  kModeUsage = 5,
};

extern RunMode runMode;
extern char argDrive;            // ' ' = none
extern std::string argName;
extern bool forceScan;           // /B
extern bool saveEnabled;         // cleared by /N
extern std::string jumpName;
extern std::string searchName;
extern std::string programName;
extern std::string entryDir;     // current directory when the program started
extern std::string startDir;     // current directory of the tree's drive
extern std::string workPath;     // scratch; the cursor node's path
extern std::string treeDrive;    // "C:"
extern uint16_t chdirSite;
extern int lastDirError;
extern std::string datePicture, timePicture;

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

// Resets every global to its initial value (start-up, and between tests).
void InitGlobals();
