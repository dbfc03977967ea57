#include "core/current_dir.h"

#include "host/dos.h"
#include "core/error_reports.h"
#include "core/globals.h"

void ChangeDir(std::string_view path) {
  session.lastDirError = DosChangeDir(path);
  if (session.lastDirError != 0) {
    ShowDirDiagnostic(path);
    ReportError("Unable to change directory");
  }
}

void ReadCurrentDir(int drive, std::string& path) {
  session.lastDirError = DosGetCurrentDir(drive, path);
  if (session.lastDirError != 0) {
    // Refused, the path is the drive's root.  A drive that does not exist
    // is left to the change of directory that follows, which reports it.
    char letter = drive == 0 ? DosCurrentDrive() : static_cast<char>('A' + drive - 1);
    path = std::string(1, letter) + ":\\";
    if (session.lastDirError != kDosInvalidDrive) ReportError("Error reading directory name");
  }
}
