#include "app/run_modes.h"

#include "dirops/change_to_node.h"
#include "dirops/dir_commands.h"
#include "dirops/disk_usage.h"
#include "files/file_window.h"
#include "files/file_search.h"
#include "core/current_dir.h"
#include "host/dos.h"
#include "app/host_help.h"
#include "app/index_answers.h"
#include "app/shell_function.h"
#include "core/error_reports.h"
#include "core/globals.h"
#include "core/screen_modes.h"
#include "core/settings.h"
#include "core/version.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/dialogs.h"
#include "screen/reporter.h"
#include "screen/screen.h"
#include "tree/dir_tree.h"
#include "tree/freshness.h"
#include "tree/jump_history.h"
#include "tree/name_index.h"
#include "tree/refresh.h"
#include "tree/scan.h"
#include "tree/structure_file.h"
#include "tree/tree_edits.h"
#include "treeview/jump.h"
#include "treeview/tree_commands.h"
#include "treeview/tree_draw.h"
#include "treeview/tree_keys.h"

namespace {

std::string TwoDigitPicture(const CountryInfo& country) {
  std::string sep(1, country.dateSeparator);
  switch (country.dateFormat) {
    case 1: return "dd" + sep + "mm" + sep + "yy";
    case 2: return "yy" + sep + "mm" + sep + "dd";
    default: return "mm" + sep + "dd" + sep + "yy";
  }
}

// A tree for the jump or the file search; false when memory ran out (told).
bool LoadTreeOrTell() {
  if (LoadTree(nullptr)) return true;
  ReportLackOfMemory();
  return false;
}

// The drive the command line named, from its own current directory.
void EnterArgDrive() {
  ReadCurrentDir(session.argDrive - 'A' + 1, session.workPath);
  if (session.runFailed) return;
  session.chdirSite = kSiteStartDrive;
  ChangeDir(session.workPath);
}

void FixDatePictures() {
  CountryInfo country = DosCountryInfo();
  session.datePicture = TwoDigitPicture(country);
  std::string sep(1, country.timeSeparator);
  session.timePicture = country.clock24 ? "hh" + sep + "mm" : "hh" + sep + "mmt";
}

// The directory a jump reached is compared with the disk; what changed
// (treeChanged: before, on the way there) is kept at once (unless /N), as no
// browse follows to save it.
void LookAtTarget(DirNode* target, bool treeChanged = false) {
  if ((BringUpToDate(target) || treeChanged) && session.saveEnabled) SaveTree();
  SaveChangedTimes();
}

// The jump's target, one still on the disk: a match whose directory is gone
// leaves the tree (dropped tells) and the search goes on.
DirNode* FindPresentTarget(bool& aborted, bool& dropped) {
  DirNode* target = FindJumpTarget(session.jumpName, aborted);
  while (target && DropIfVanished(target)) {
    dropped = true;
    target = FindJumpTarget(session.jumpName, aborted);
  }
  return target;
}

// The target on the tree's drive.  A tree from the structure file may just
// not know the directory yet: a miss scans it once.  A parent is no name to
// look for.
DirNode* FindOnDrive(bool& aborted, bool& dropped) {
  DirNode* target = FindPresentTarget(aborted, dropped);
  if (target || aborted || session.jumpName.empty() || session.jumpName == "..") return target;
  if (!RescannedAfterMiss()) return nullptr;  // also when memory ran out (the run failed)
  dropped = false;  // the rescan kept the tree as it is now
  return FindPresentTarget(aborted, dropped);
}

// After a miss on a drive whose root lies inside another drive's (H: in
// C:), the search goes on in that drive's tree, from its own current
// directory, unless the command line named the drive.  False when there is
// none, or when reading it failed (told).
bool EnterEnclosingDrive() {
  const char enclosing = DosEnclosingDrive(session.treeDrive[0]);
  if (enclosing == 0 || session.argDrive != ' ' || session.jumpName == "..") return false;
  // A scan lists the current drive.
  DosSelectDrive(enclosing);
  ReadCurrentDir(0, session.workPath);
  if (session.runFailed) return false;
  session.treeDrive = session.workPath.substr(0, 2);
  session.startDir = session.workPath;
  return LoadTreeOrTell();
}

// "H:", "H: and C:", "D:, H: and C:".
void AddSearchedDrive(std::string& searched, std::string_view drive) {
  const size_t last = searched.rfind(" and ");
  if (last != std::string::npos) searched.replace(last, 5, ", ");
  if (!searched.empty()) searched += " and ";
  searched += drive;
}

// The start directory's drive's tree; false when it could not be had (told).
bool LoadStartTree() { return SelectStartDir() && LoadTreeOrTell(); }

// A host path on the command line: exactly that directory, placed in the
// tree as the start directory would be.  One that is no directory on a
// drive is the jump's failure.
void RunHostPathJump() {
  std::string target;
  DirNode* node = nullptr;
  if (DosDirFromHostPath(session.argHostPath, target) == kDosOk) {
    session.argDrive = target[0];
    if (!LoadStartTree()) return;
    node = PlacePath(target);
  }
  if (!node) {
    session.chdirSite = kSiteJump;
    ShowDirDiagnostic(session.argHostPath);
    ReportError("Unable to change directory");
    return;
  }
  LookAtTarget(node);
  ChangeToNode(node);
  RememberChosenDir(PathOfNode(node));
  StartRefreshIfDue();
}

void RunJump() {
  if (!session.argHostPath.empty()) {
    RunHostPathJump();
    return;
  }
  ReadChoiceOrder();
  if (!SelectStartDir()) return;
  if (AnsweredFromIndex()) return;
  if (!LoadTreeOrTell()) return;
  // An index that was missing or out of step is made for the next jump.
  if (tree.treeFromFile) RefreshNameIndex();
  bool aborted = false;
  bool dropped = false;
  std::string searched;
  DirNode* target = nullptr;
  do {
    AddSearchedDrive(searched, session.treeDrive);
    dropped = false;  // of this drive's tree
    target = FindOnDrive(aborted, dropped);
  } while (!target && !aborted && !session.runFailed && EnterEnclosingDrive());
  if (!target) {
    if (!aborted && !session.runFailed) ReportJumpMiss(session.jumpName, searched);
    return;
  }
  LookAtTarget(target, dropped);
  ChangeToNode(target);
  RememberChosenDir(PathOfNode(target));
  // The answer is out: a detached child checks the tree for the next jump.
  StartRefreshIfDue();
}

// /B where no terminal can show the tree (cron, a timer): the drive is
// scanned and its structure file written, so that later runs start from a
// fresh tree.  A file that could not be written fails the run.
void RunScanWithoutTerminal() {
  if (!SelectStartDir()) return;
  // The scan's own save under /B is made here, where its outcome counts.
  session.forceScan = false;
  if (!BuildTree(false)) {
    ReportLackOfMemory();
    return;
  }
  if (!SaveTree()) session.runFailed = true;
}

void RunBrowse() {
  if (session.forceScan && !TerminalAvailable()) {
    RunScanWithoutTerminal();
    return;
  }
  ReadSettings();
  tree.levelWidth = static_cast<uint8_t>(settings.levelWidth);
  if (!SelectStartDir() || !EnterFullScreen()) return;
  BrowseSession();
  LeaveFullScreen();
}

void RunDiskUsage() {
  ReadSettings();
  if (session.argDrive == ' ') {
    ReadCurrentDir(0, session.workPath);
    if (session.runFailed) return;
    session.argDrive = session.workPath[0];
  }
  if (!DosDriveExists(session.argDrive)) {
    ReportError("Disk information not available");
    return;
  }
  // Without a terminal the report goes to standard output as lines.
  if (!TerminalAvailable()) {
    PrintDiskUsage(session.argDrive);
    return;
  }
  if (!SelectTextMode()) return;
  ShowDiskUsage(session.argDrive);
  LeaveFullScreen();
}

// A miss ends as the command line's errors do, with the directory kept.
// The search lists every directory anyway: what it lists keeps the tree
// true, so a tree from the structure file that lacked the file's directory
// needs no rescan, and what changed is kept as after a jump.
void RunFileSearch() {
  if (!LoadStartTree()) return;
  session.searchName = session.argName;
  DirNode* found = LookForFile(TreeUpkeep::kFromListings);
  if (!found) {
    KeepTreeMadeTrue();
    ReportFileNotFound();
    session.runFailed = true;
    return;
  }
  LookAtTarget(found, !tree.treeSaved);
  ChangeToNode(found);
}

// Enter changes to the highlighted directory; a failure leaves the user in
// the tree.  Esc and Alt-X go back to where the program started.
void RunTreeUntilLeft() {
  for (;;) {
    char32_t key = TreeKeyLoop();
    if (key == 0x0D) {
      // The tree saved at the end holds the chosen directory as it is now.
      BringUpToDate(tree.cursorNode);
      session.chdirSite = kSiteBrowseEnter;
      ChangeDir(session.workPath);
      if (session.lastDirError == 0) {
        session.directoryChosen = true;
        RememberChosenDir(session.workPath);
        return;
      }
      ForgetVanishedChoice();
      continue;
    }
    session.chdirSite = kSiteBrowseLeave;
    if (session.entryDir != session.startDir) ChangeDir(session.entryDir);
    return;
  }
}

}  // namespace

bool SelectStartDir() {
  ReadCurrentDir(0, session.entryDir);
  session.workPath = session.entryDir;
  if (session.runFailed) return false;
  if (session.argDrive != ' ' && session.argDrive != session.entryDir[0]) EnterArgDrive();
  session.treeDrive = session.workPath.substr(0, 2);
  session.startDir = session.workPath;
  return !session.runFailed;
}

void BrowseSession() {
  FixDatePictures();
  // Errors and states show on the screen now, and the tree's edits are
  // saved at the end.
  const Kept<Reporter> onScreen(reporter, kScreenBoxes);
  const Kept<bool> treeScreen(view.onTreeScreen, true);
  view.treeKeyHandler = BrowseKeys;
  CursorHide();
  SetEditorOptions();
  DrawScreenFrame();
  if (!LoadTree(ShowScanProgress)) {
    ReportLackOfMemory();
    return;
  }
  view.keyBar = &kBrowseBar;
  CursorNormal();
  SetNodeColor(session.startDir, colors[kColorStartDir]);
  SetTreeView(1, 2, screenCols, screenRows - 5, true);
  PlaceCursorAt(session.startDir);
  RunTreeUntilLeft();
  SaveTreeOnExit();
  FlushKeys();
}

void RunSelectedMode() {
  InstallCommands();
  reporter = kConsoleReporter;
  SetEndSignalAction(EndBySignal);
  switch (session.runMode) {
    case kModeJump: RunJump(); break;
    case kModeBrowse: RunBrowse(); break;
    case kModeDiskUsage: RunDiskUsage(); break;
    case kModeFileSearch: RunFileSearch(); break;
    case kModeUsage: ShowUsage();
    case kModeHelp: ShowHostHelp();
    case kModeUsageError: ReportUsageError(session.usageError);
    case kModeShellFunction: PrintShellFunction();
    case kModeList: RunList(); break;
    case kModeComplete: RunComplete(); break;
    case kModeVersion:  // the version line alone, as every run ends
    case kModeUndecided: break;
  }
  // Every error of the run came back here: the run ends as it failed.
  if (session.runFailed) EndProgram(1);
}

void WriteVersionLine() {
  // A POSIX shell does not start its prompt on a new line as COMMAND.COM
  // did, so the line is ended here.
  PrintLine("  ZAV Version " + std::string(kVersion) + " - Orvex Change Directory");
}

std::string ShellHint() {
  if (!session.directoryChosen || !DosGetEnv("ZAV_CWD_FILE").empty()) return {};
  ShellSetup setup = ShellSetupFor(DosGetEnv("SHELL"), session.programName);
  return "  To cd there, add to " + setup.startupFile + ": " + setup.line;
}

void WriteShellHint() {
  // A script reading the output gets none of it: it is meant for a person.
  std::string hint = ShellHint();
  if (!hint.empty() && DosOutputIsTerminal()) PrintLine(hint);
}

void EndBySignal(int signal) {
  // The keyboard is looked at only where the tree is whole: never in the
  // middle of a scan or a change.  A question meanwhile is answered Esc.
  if (tree.treeRoot != nullptr) SaveTreeOnExit();
  EndProgramBySignal(signal);
}

void InstallCommands() {
  ClearTreeCommands();
  InstallTreeCommands(kViewCommands);
  InstallTreeCommands(kDirCommands);
  InstallTreeCommands(kFileCommands);
  ResetFileState();
  InstallTreeCommands(kSearchCommands);
}
