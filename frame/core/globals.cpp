#include "frame/core/globals.h"

RunMode runMode = kModeUndecided;
char argDrive = ' ';
std::string argName;
bool forceScan = false;
bool saveEnabled = true;
std::string jumpName;
std::string searchName;
std::string programName = "ZAV";
std::string entryDir;
std::string startDir;
std::string workPath;
std::string treeDrive;
uint16_t chdirSite = 0;
int lastDirError = 0;
std::string datePicture, timePicture;

void InitGlobals() {
  runMode = kModeUndecided;
  argDrive = ' ';
  argName.clear();
  forceScan = false;
  saveEnabled = true;
  jumpName.clear();
  searchName.clear();
  programName = "ZAV";
  entryDir.clear();
  startDir.clear();
  workPath.clear();
  treeDrive.clear();
  chdirSite = 0;
  lastDirError = 0;
  datePicture.clear();
  timePicture.clear();
}
