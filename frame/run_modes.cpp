/*
 * Carries out the mode held in runMode: the tree commands are installed first, then the routine
 * for that mode runs. Jump, browse and file search begin with SelectStartDir, which notes the
 * directory the program was started in, moves to the requested drive and sets startDir and
 * treeDrive before the tree is loaded. The steps hand their results on through globals such as
 * workPath and lastDirError, so their order matters. Browsing ends either in the directory chosen
 * with Enter or back in entryDir.
 */
#include "frame/run_modes.h"

#include "dirops/change_to_node.h"
#include "dirops/dir_commands.h"
#include "frame/core/current_dir.h"
#include "frame/dos/dos.h"
#include "frame/core/errors.h"
#include "frame/core/globals.h"
#include "frame/core/screen_modes.h"
#include "frame/core/settings.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "tree/dir_tree.h"
#include "tree/structure_file.h"
#include "tree/tree_edits.h"
#include "treeview/jump.h"
#include "treeview/tree_commands.h"
#include "treeview/tree_draw.h"
#include "treeview/tree_keys.h"

namespace {

// With '.' as separator, format 1 gives "dd.mm.yy"; any format other than 1 or 2 puts the month
// first.
std::string TwoDigitPicture(const CountryInfo& country) {
  std::string sep(1, country.dateSeparator);
  switch (country.dateFormat) {
    case 1: return "dd" + sep + "mm" + sep + "yy";
    case 2: return "yy" + sep + "mm" + sep + "dd";
    default: return "mm" + sep + "dd" + sep + "yy";
  }
}

void FixDatePictures() {
  CountryInfo country = DosCountryInfo();
  datePicture = TwoDigitPicture(country);
  std::string sep(1, country.timeSeparator);
  timePicture = country.clock24 ? "hh" + sep + "mm" : "hh" + sep + "mmt";
}

void RunJump() {
  SelectStartDir();
  LoadTree(false);
  JumpToName(jumpName);
}

void RunBrowse() {
  ReadSettings();
  SelectStartDir();
  EnterFullScreen();
  BrowseSession();
  LeaveFullScreen();
}

void RunDiskUsage() {
  ReadSettings();
  if (argDrive == ' ') {
    // The path starts with its drive letter, which becomes the drive when none was given.
    ReadCurrentDir(0, workPath);
    argDrive = workPath[0];
  }
}

void RunFileSearch() {
  SelectStartDir();
  LoadTree(false);
  searchName = argName;
}

// Enter changes to the highlighted directory; a failure leaves the user in
// the tree.  Esc and Alt-X go back to where the program started.
void RunTreeUntilLeft() {
  for (;;) {
    char32_t key = TreeKeyLoop();
    if (key == 0x0D) {
      chdirSite = kSiteBrowseEnter;
      ChangeDir(workPath);
      // ChangeDir reports through lastDirError, so it has to be read before anything else changes
      // directory.
      if (lastDirError == 0) return;
      continue;
    }
    chdirSite = kSiteBrowseLeave;
    // If startDir is still entryDir, no drive was switched at the start and there is nothing to
    // undo.
    if (entryDir != startDir) ChangeDir(entryDir);
    return;
  }
}

}  // namespace

void SelectStartDir() {
  ReadCurrentDir(0, entryDir);
  workPath = entryDir;
  if (argDrive != ' ' && argDrive != entryDir[0]) {
    // Drives are numbered from 1, so 'C' gives 3; 0 stands for the current drive, as in the call
    // above.
    ReadCurrentDir(argDrive - 'A' + 1, workPath);
    chdirSite = kSiteStartDrive;
    ChangeDir(workPath);
  }
  treeDrive = workPath.substr(0, 2);
  startDir = workPath;
}

void BrowseSession() {
  FixDatePictures();
  browseActive = true;
  treeKeyHandler = BrowseKeys;
  CursorHide();
  SetEditorOptions();
  DrawScreenFrame();
  LoadTree(true);
  keyBar = &kBrowseBar;
  CursorNormal();
  SetNodeColor(startDir, colors[kColorStartDir]);
  SetTreeView(1, 2, screenCols, screenRows - 5, true);
  PlaceCursorAt(startDir);
  RunTreeUntilLeft();
  SaveTreeOnExit();
  FlushKeys();
}

void RunSelectedMode() {
  InstallCommands();
  switch (runMode) {
    case kModeJump: RunJump(); break;
    case kModeBrowse: RunBrowse(); break;
    case kModeDiskUsage: RunDiskUsage(); break;
    case kModeFileSearch: RunFileSearch(); break;
    // If ShowUsage returns, control runs on into the next case, which only breaks.
    case kModeUsage: ShowUsage();
    case kModeUndecided: break;
  }
}

void WriteVersionLine() {
  // A POSIX shell does not start its prompt on a new line as COMMAND.COM
  // did, so the line is ended here.
  PrintLine("  ZAV Version 1.00 - Orvex Change Directory");
}

void InstallCommands() {
  changeToNodeHook = ChangeToNode;
  // Clearing has to come before both installs, or it would drop commands just added.
  ClearTreeCommands();
  InstallTreeCommands(kViewCommands);
  InstallTreeCommands(kDirCommands);
}
