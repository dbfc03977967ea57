#include "frame/core/current_dir.h"

#include "frame/dos/dos.h"
#include "frame/core/errors.h"
#include "frame/core/globals.h"

void ChangeDir(std::string_view path) {
  lastDirError = DosChangeDir(path);
  if (lastDirError != 0) {
    ShowDirDiagnostic(path);
    ReportError("Unable to change directory");
  }
}

void ReadCurrentDir(int drive, std::string& path) {
  lastDirError = DosGetCurrentDir(drive, path);
  if (lastDirError != 0) {
    // Refused, the path is the drive's root.  A drive that does not exist
    // is left to the change of directory that follows, which reports it.
    char letter = drive == 0 ? DosCurrentDrive() : static_cast<char>('A' + drive - 1);
    path = std::string(1, letter) + ":\\";
    if (lastDirError != kDosInvalidDrive) ReportError("Error reading directory name");
  }
}
