#include "files/file_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dirops/disk_usage.h"
#include "files/file_operations.h"
#include "files/external_programs.h"
#include "core/globals.h"
#include "core/screen_modes.h"
#include "core/settings.h"
#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/line_editor.h"
#include "screen/pick_list.h"
#include "screen/text.h"
#include "tree/freshness.h"
#include "treeview/help.h"
#include "treeview/jump.h"
#include "treeview/tree_draw.h"

namespace {

constexpr int kSortKeysLength = 6;

int ListCount() { return static_cast<int>(FileCount()); }

// ---- The commands ------------------------------------------------------------

FileNext ToggleAndDown() {
  ToggleTag(files.choice);
  files.choice = std::min(files.choice + 1, ListCount());
  return FileNext::kStay;
}

FileNext ReverseAllTags() {
  ReverseTags(ListCount());
  return FileNext::kShowAgain;
}

FileNext ClearAllTags() {
  ClearTags(ListCount());
  return FileNext::kShowAgain;
}

FileNext NewSelectFilter() {
  EditSelectFilter();
  return FileNext::kReadAgain;
}

// The enclosing key loops receive Alt-X in turn and end the program.
FileNext LeaveProgram() {
  PushKey(AltKey('X'));
  return FileNext::kLeave;
}

FileNext FileHelp() {
  ShowHelp(helpFiles);
  return FileNext::kStay;
}

FileNext Zoom() {
  files.fileColumns = files.fileColumns == 1 ? 2 : 1;
  return FileNext::kShowAgain;
}

FileNext UserScreen() {
  ShowUserScreen();
  return FileNext::kStay;
}

FileNext ShowDiskSpace() {
  ShowTreeDriveUsage();
  return FileNext::kStay;
}

FileNext CloseWindow() { return FileNext::kLeave; }

FileNext RepeatSearch() {
  files.searchAgain = true;
  return FileNext::kLeave;
}

// The sort keys: typing starts new keys, the cursor keys edit the old ones.
FileNext Sort() {
  const EditorOptions kept = editorOptions;
  editorOptions.clearOnFirstKey = true;
  std::string keys = settings.sortOrder;
  const bool escaped = InputBox(" Sort by  ", "N, E, D, T, S : ", keys, kSortKeysLength);
  editorOptions = kept;
  if (escaped) return FileNext::kStay;
  settings.sortOrder = UpperCase(keys);
  SortFiles(1, ListCount());
  return settings.sortOrder.empty() ? FileNext::kReadAgain : FileNext::kShowAgain;
}

FileNext Operate(char letter) {
  const bool cancelled = TaggedOperation(letter, files.choice, ListCount());
  return cancelled ? FileNext::kShowAgain : FileNext::kReadAgain;
}
FileNext Delete() { return Operate('D'); }
FileNext Rename() { return Operate('R'); }
FileNext Move() { return Operate('M'); }
FileNext Copy() { return Operate('C'); }
FileNext Attributes() { return Operate('A'); }

// The terminal changed size: the screen follows it and the list is shown
// again at the new size.
FileNext FollowResize() {
  FollowScreenSize();
  DrawKeyBar();
  return FileNext::kStay;
}

constexpr KeyWord F(uint8_t scan) { return ExtendedKey(scan); }

// Enter (view), E (edit), X (execute) and Ctrl-D (shell) are the external
// programs' commands.
constexpr FileCommand kHelp{F(kScanF1), "Help", FileHelp};
constexpr FileCommand kDosShell{CtrlKey('D'), "Dos", ShellFromFileWindow};
constexpr FileCommand kViewFile{kKeyEnter, "LIST", ViewHighlightedFile};
constexpr FileCommand kSort{U'S', "Sort", Sort};
constexpr FileCommand kEditFile{U'E', "Edit", EditHighlightedFile};
constexpr FileCommand kCopy{U'C', "Copy", Copy};
constexpr FileCommand kDelete{U'D', "Delete", Delete};
constexpr FileCommand kExecuteFile{U'X', "eXecute", ExecuteHighlightedFile};
constexpr FileCommand kMove{U'M', "Move", Move};
constexpr FileCommand kRename{U'R', "Rename", Rename};
constexpr FileCommand kAttributes{U'A', "Attributes", Attributes};
constexpr FileCommand kToggleTag{U' ', "", ToggleAndDown};
constexpr FileCommand kReverseTags{AltKey('R'), "", ReverseAllTags};
constexpr FileCommand kClearTags{AltKey('S'), "", ClearAllTags};
constexpr FileCommand kNewFilter{AltKey('F'), "", NewSelectFilter};
constexpr FileCommand kLeaveProgram{AltKey('X'), "", LeaveProgram};
constexpr FileCommand kZoom{F(kScanF10), "", Zoom};
constexpr FileCommand kUserScreen{F(kScanAltF5), "", UserScreen};
constexpr FileCommand kDiskUsage{CtrlKey('U'), "", ShowDiskSpace};
constexpr FileCommand kTabCloses{kKeyTab, "", CloseWindow};
constexpr FileCommand kRepeatSearch{CtrlKey('L'), "", RepeatSearch};
constexpr FileCommand kFollowResize{kKeyResize, "", FollowResize};

// The key bar shows the labelled entries in the order of this table.
constexpr FileCommand kFileWindowCommandList[] = {
    kHelp,       kDosShell,    kViewFile,  kSort,       kEditFile,     kCopy,
    kDelete,     kExecuteFile, kMove,      kRename,     kAttributes,   kToggleTag,
    kReverseTags, kClearTags,  kNewFilter, kLeaveProgram, kZoom,       kUserScreen,
    kDiskUsage,  kTabCloses,   kRepeatSearch, kFollowResize,
};

std::vector<KeyBarEntry> LabelledEntries(FileCommands commands) {
  std::vector<KeyBarEntry> entries;
  for (const FileCommand& command : commands)
    if (!command.label.empty()) entries.push_back({KeyName(command.key), command.label});
  return entries;
}

const std::vector<KeyBarEntry> kFileWindowBarEntries = LabelledEntries(kFileWindowCommandList);

bool KeyMatches(KeyWord commandKey, KeyWord key) {
  if (KeyChar(commandKey) == 0) return KeyChar(key) == 0 && KeyScan(key) == KeyScan(commandKey);
  return UpperChar(KeyChar(key)) == UpperChar(KeyChar(commandKey));
}

// ---- The window ------------------------------------------------------------------

// A command key ends the list with a selection, so that the window carries
// the command out; every other key goes to the list.
KeyWord FileKeyReader() {
  const KeyWord key = ReadKeyWord();
  const FileCommand* command = FindFileCommand(key);
  if (!command) return key;
  files.pending = command->run;
  return kKeyEnter;
}

std::string Title() {
  const std::string count =
      FileCount() == 1 ? std::string(" One file  ") : " " + NumberToText(ListCount()) + " files  ";
  return count + NumberToText(static_cast<long long>(files.listK)) + " K ";
}

// The path row names the highlighted file in full; a path too long for the
// row keeps its end, with '~' where it was cut.
void ShowFilePath(int index) {
  std::string path = session.workPath;
  AppendName(path, FileAt(index).name);
  const size_t width = static_cast<size_t>(std::max(screenCols - view.pathCol, 1));
  WriteAt(PadRight(CutFrontWithMark(path, width), width), view.pathRow, view.pathCol, colors[kColorStartDir]);
}

// Called by the list at every move: the tag counter on the bottom frame row.
void ShowTagCounter(int index) {
  files.choice = index;
  const int col = files.fileColumns == 2 ? 3 : FileWindowLeft() + 2;
  const std::string counter =
      "[ Tagged:" + NumberToText(static_cast<long long>(files.tagKBytes), 6) + " K ]";
  WriteAt(counter, screenRows - 5, col, colors[kColorPickFrame]);
  ShowFilePath(index);
}

// True when the list ended with a command key (files.pending) or Enter.
bool PickFiles() {
  const int left = files.fileColumns == 2 ? 1 : FileWindowLeft();
  PickOptions options;
  options.columns = files.fileColumns;
  options.minRows = screenRows - 9;
  options.itemHook = ShowTagCounter;
  files.choice = std::clamp(files.choice, 1, ListCount());
  files.pending = nullptr;
  const auto line = [](int i) { return FormatFileLine(i); };
  PickWindow(left, 3, screenCols, screenRows - 5, Title(), line, ListCount(), PickColorsInForce(),
             files.choice, files.firstShown, options);
  return pickEndCommand == kPickSelected;
}

void ReadWindowList() {
  files.listK = ReadFileList(session.workPath).totalK;
  if (files.wantName.empty()) return;
  for (int i = 1; i <= ListCount(); ++i) {
    if (FileAt(i).name == files.wantName) {
      files.choice = i;
      files.wantName.clear();
      return;
    }
  }
}

// Nothing listed: the message, and the chance to change a filter that is
// not the default one.
FileNext OfferOtherFilter() {
  ShowMessage("No files in this directory");
  if (view.selectFilter == kDefaultFilter) return FileNext::kLeave;
  const std::string before = view.selectFilter;
  EditSelectFilter();
  return view.selectFilter != before ? FileNext::kReadAgain : FileNext::kLeave;
}

// Shows the list until a command asks for more than showing it again.
FileNext ShowAndRun() {
  for (;;) {
    if (FileCount() == 0) return OfferOtherFilter();
    if (!PickFiles()) return FileNext::kLeave;  // Esc
    const FileNext next = files.pending ? files.pending() : FileNext::kStay;
    files.pending = nullptr;
    if (files.choice >= 1 && files.choice <= ListCount()) files.wantName = FileAt(files.choice).name;
    if (next == FileNext::kStay || (next == FileNext::kShowAgain && !files.single)) continue;
    return next;
  }
}

// ---- The tree's commands -------------------------------------------------------------

// The directory is compared with the disk first, so that the tree shows
// what the file window will list.
void LookBeforeListing() {
  if (!BringUpToDate(tree.cursorNode)) return;
  RedrawAfterEdit();
  DrawCursorNode(true);
  DrawStatus();
}

// The window takes itself away and gives the status rows back.
TreeRedraw OpenFileWindow() {
  LookBeforeListing();
  FileWindow("", false);
  return kRedrawNothing;
}

TreeRedraw OpenForOneCommand() {
  LookBeforeListing();
  FileWindow("", true);
  return kRedrawNothing;
}

constexpr TreeCommand kViewFiles{F(kScanF8), kBrowse, OpenFileWindow};
constexpr TreeCommand kOneCommand{F(kScanAltF8), kBrowse, OpenForOneCommand};
constexpr TreeCommand kEditFilter{AltKey('F'), kBrowse, RedrawingNothing<EditSelectFilter>};
constexpr TreeCommand kTrackMode{CtrlKey('T'), kBrowse, TrackMode};

constexpr TreeCommand kFileCommandList[] = {kViewFiles, kOneCommand, kEditFilter, kTrackMode};

}  // namespace

const FileCommands kFileWindowCommands = kFileWindowCommandList;
const KeyBar kFileWindowBar{kFileWindowBarEntries};
const TreeCommands kFileCommands = kFileCommandList;

const FileCommand* FindFileCommand(KeyWord key) {
  for (const FileCommand& command : kFileWindowCommands)
    if (KeyMatches(command.key, key)) return &command;
  return nullptr;
}

namespace {

// The window's loop, with its key reader and its key bar; the tree's come
// back when it ends.
void RunFileWindow() {
  const Kept keepReader(pickKeyReader, FileKeyReader);
  const Kept keepBar(view.keyBar, &kFileWindowBar);
  DrawKeyBar();
  FileNext next;
  do {
    ReadWindowList();
    next = ShowAndRun();
  } while (next == FileNext::kReadAgain && !files.single);
}

}  // namespace

bool FileWindow(std::string_view name, bool single) {
  ReadClusterSize(session.workPath);
  files.single = single;
  files.choice = files.firstShown = 1;
  files.wantName = name;
  files.searchAgain = false;
  RunFileWindow();
  files.table.clear();
  files.table.shrink_to_fit();
  session.jumpName.clear();
  DrawStatus();
  return files.searchAgain;
}
