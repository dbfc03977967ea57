#include "dirops/drives.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/current_dir.h"
#include "core/error_reports.h"
#include "core/globals.h"
#include "host/dos.h"
#include "screen/colors.h"
#include "screen/pick_list.h"
#include "screen/screen.h"
#include "tree/dir_tree.h"
#include "tree/structure_file.h"
#include "tree/tree_edits.h"
#include "treeview/tree_draw.h"

namespace {

constexpr int kListLeft = 31, kListTop = 8, kListRight = 51;
constexpr size_t kItemHalf = 9;  // blanks on each side of the letter

std::string RootOf(char letter) { return std::string(1, letter) + ":\\"; }

// The directory to enter on drive letter: its current directory, or its
// root when that is refused or has gone meanwhile.
std::string DirectoryToEnter(char letter) {
  std::string path;
  if (DosGetCurrentDir(letter - 'A' + 1, path) != kDosOk) return RootOf(letter);
  uint8_t attr = 0;
  if (DosGetAttr(path, attr) != kDosOk || (attr & kAttrDirectory) == 0) return RootOf(letter);
  return path;
}

// Makes path current; a root that cannot be listed gives no tree, so it
// counts as a failure too.
int ChangeToDrive(const std::string& path) {
  int err = DosChangeDir(path);
  if (err != kDosOk) return err;
  std::vector<FoundEntry> dirs;
  return DosListSubdirs(RootOf(path[0]), dirs);
}

void LoadDriveTree(const std::string& path, bool placeCursor) {
  session.workPath = path;
  session.treeDrive = session.workPath.substr(0, 2);
  session.startDir = session.workPath;
  if (!LoadTree(ShowScanProgress)) EndForLackOfMemory();
  if (tree.cursorNode) tree.cursorNode->color = colors[kColorStartDir];
  if (placeCursor) CentreCursorOn(session.startDir);
}

int IndexOfDrive(const DriveList& list, char letter) {
  for (int i = 0; i < list.count; ++i)
    if (list.entries[static_cast<size_t>(i)].letter == letter) return i;
  return 0;
}

std::string ItemText(const DriveList& list, int item) {
  std::string blanks(kItemHalf, ' ');
  return blanks + list.entries[static_cast<size_t>(item - 1)].letter + blanks;
}

// 0 when the list was left with Esc or could not be shown.
char PickDrive(const DriveList& list) {
  int choice = IndexOfDrive(list, DosCurrentDrive()) + 1, firstShown = 1;
  PickOptions options;
  options.searchMode = true;
  options.searchSelects = true;
  const PickColors pickColors = PickColorsInForce();
  // A long drive map scrolls in a list that ends above the key bar.
  const int bottom = std::min(list.count + kListTop + 1, screenRows - 1);
  const Kept plainKeys(pickKeyReader, &ReadKeyWord);
  bool shown = PickWindow(kListLeft + ColShift(), kListTop, kListRight + ColShift(), bottom,
                          " Choose disk ", [&](int i) { return ItemText(list, i); },
                          list.count, pickColors, choice, firstShown, options);
  if (!shown || pickEndCommand != kPickSelected) return 0;
  return list.entries[static_cast<size_t>(choice - 1)].letter;
}

}  // namespace

DriveList ListDrives() {
  DriveList list;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!DosDriveExists(letter)) continue;
    DriveEntry& entry = list.entries[list.count++];
    entry.letter = letter;
  }
  return list;
}

TreeRedraw ChooseDrive() {
  const DriveList list = ListDrives();
  if (list.count == 0) return kRedrawNothing;
  const char letter = PickDrive(list);
  // The host has no diskettes: choosing the current drive changes nothing.
  if (letter == 0 || letter == DosCurrentDrive()) return kRedrawNothing;
  SaveTreeOnExit();
  return EnterDrive(letter, session.workPath, true) ? kRedrawOutline : kRedrawNothing;
}

bool EnterDrive(char letter, std::string_view fallback, bool placeCursor) {
  const std::string path = DirectoryToEnter(letter);
  session.lastDirError = ChangeToDrive(path);
  const bool entered = session.lastDirError == kDosOk;
  if (entered) {
    LoadDriveTree(path, placeCursor);
  } else {
    ReportError("Error changing disk");
    ChangeDir(fallback);
  }
  session.jumpName.clear();
  return entered;
}
