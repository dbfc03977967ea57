#include "files/file_search.h"

#include <vector>

#include "files/file_window.h"
#include "files/external_programs.h"
#include "core/globals.h"
#include "host/dos.h"
#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/line_editor.h"
#include "screen/reporter.h"
#include "screen/windows.h"
#include "treeview/jump.h"
#include "treeview/tree_draw.h"
#include "tree/ahead_work.h"

FileSearchState fileSearch;

namespace {

// Read-only, hidden, system and archive files: no directories, no label.
constexpr uint8_t kFileMask = 0x27;
constexpr int kSearchNameField = 12;
constexpr std::string_view kSearchLabel = "File to search : ";
constexpr int kSearchRow = 7;

// The directory's first file matching pattern, after lastFound while
// skipping.
bool FindInDirectory(const std::string& dir, std::string_view pattern, bool skipping,
                     std::string& lastFound) {
  std::string search = dir;
  AppendName(search, pattern);
  SearchRec rec;
  bool found = false;
  for (int err = DosFindFirst(search, kFileMask, rec); err == kDosOk && !found;
       err = DosFindNext(rec)) {
    if (skipping) {
      skipping = rec.name != lastFound;
    } else {
      lastFound = rec.name;
      found = true;
    }
  }
  DosFindClose(rec);
  return found;
}

// Directories searched ahead of the one whose files are looked at, at
// most: enough to keep every thread busy, few enough that a match found
// early wastes little.
constexpr size_t kSearchAhead = 4096;

struct AheadMatch {
  std::string name;  // the file found (going in: the one to go on after)
  bool found = false;
};

// The name is asked with the last one offered again; false on Esc or an
// empty name.
bool AskSearchName() {
  const int width = static_cast<int>(kSearchLabel.size()) + kSearchNameField + 4;
  const int left = CenteredLeft(width);
  const uint8_t attr = colors[kColorQuestionBox];
  Window* w = nullptr;
  OpenWindow(w, left, kSearchRow - 1, left + width, kSearchRow + 1, attr, attr, attr, "");
  const EditorOptions saved = editorOptions;
  editorOptions.upperCase = true;  // the name only matches, case ignored
  editorOptions.fieldWidth = kSearchNameField;
  bool escaped = false;
  ReadLine(kSearchLabel, kSearchRow, left + 2, static_cast<int>(kMaxNameBytes), attr,
           colors[kColorCursorBar], escaped, session.searchName);
  editorOptions = saved;
  if (w != nullptr) {
    WindowRemoveTop();
    WindowFree(w);
  }
  return !escaped && !session.searchName.empty();
}

// The file window on the match's directory, with the file highlighted;
// true when the user asked for the next match there (Ctrl-L).
bool ShowFoundFile(const std::string& name) { return FileWindow(name, false); }

// The search draws its find before the file window opens on it; the
// window takes itself away.
TreeRedraw NewFileSearch() {
  view.repeatSearch = false;
  FileSearch();
  return kRedrawNothing;
}

void RepeatFileSearch() {
  view.repeatSearch = true;
  FileSearch();
  view.repeatSearch = false;
}

// Ctrl-L: the file search again when it ran last, else the view's repeat of
// the jump by name.
TreeRedraw RepeatLastSearch() {
  if (view.lastSearchKind != SearchKind::kFile) return RepeatLastJump();
  RepeatFileSearch();
  return kRedrawNothing;
}

// The terminal comes back laid out for its size, as after any program.
TreeRedraw ShellFromTree() {
  CommandShell();
  return kRedrawNothing;
}

constexpr TreeCommand kSearchFile{ExtendedKey(kScanF9), kBrowse, NewFileSearch};
constexpr TreeCommand kRepeatSearch{CtrlKey('L'), kBrowse, RepeatLastSearch};
constexpr TreeCommand kDosShell{CtrlKey('D'), kBrowse, ShellFromTree};
constexpr TreeCommand kSearchCommandList[] = {kSearchFile, kRepeatSearch, kDosShell};

}  // namespace

const TreeCommands kSearchCommands = kSearchCommandList;

void ResetFileSearch() { fileSearch = FileSearchState{}; }

bool SearchFrom(DirNode* start, DirNode* stop, std::string_view pattern, DirNode*& found,
                std::string& lastFound) {
  // A name never holds a separator; the search would look into
  // subdirectories instead.
  if (pattern.empty() || pattern.find_first_of("\\/") != std::string_view::npos) return false;
  std::vector<DirNode*> nodes;
  std::string path = PathOfNode(start);
  for (DirNode* node = start; node != nullptr; NextInOutline(node, path)) {
    nodes.push_back(node);
    if (node == stop) break;
  }
  // The directories are searched ahead, in this order, by the listing
  // threads; the first match in the order is the one taken, as when they
  // are searched one after the other.  Only the first directory goes on
  // after the file found last.
  std::vector<AheadMatch> matches(kSearchAhead + 1);
  const std::string after = lastFound;
  const auto search = [&](size_t i) {
    AheadMatch& match = matches[i % matches.size()];
    match.name = i == 0 ? after : std::string();
    match.found = FindInDirectory(PathOfNode(nodes[i]), pattern, i == 0 && !after.empty(),
                                  match.name);
  };
  DosBeginListingRun();
  AheadWork* ahead = StartAheadWork(nodes.size(), kSearchAhead, search, kListingRun);
  bool any = false;
  for (size_t i = 0; i < nodes.size() && !any; ++i) {
    AwaitWork(ahead, i, search);
    const AheadMatch& match = matches[i % matches.size()];
    if (match.found) {
      lastFound = match.name;
      found = nodes[i];
      any = true;
    }
  }
  StopAheadWork(ahead);
  DosEndListingRun();
  return any;
}

DirNode* LookForFile() {
  Window* status = nullptr;
  OpenStatus(status, "Searching file");
  DirNode* found = nullptr;
  std::string& last = fileSearch.lastFoundName;
  // Going on after the last file only makes sense in its own directory.
  if (PathOfNode(tree.cursorNode) != fileSearch.lastFoundDir) last.clear();
  bool any = SearchFrom(tree.cursorNode, nullptr, session.searchName, found, last);
  if (!any && tree.cursorNode != tree.treeRoot) {
    last.clear();  // the root's files are all candidates
    any = SearchFrom(tree.treeRoot, tree.cursorNode, session.searchName, found, last);
  }
  CloseStatus(status);
  if (any) {
    fileSearch.lastFoundDir = PathOfNode(found);
    return found;
  }
  fileSearch = FileSearchState{};
  return nullptr;
}

void ReportFileNotFound() { reporter.problem("File not found", false); }

DirNode* SearchFileFromCursor() {
  DirNode* found = LookForFile();
  if (!found) ReportFileNotFound();
  return found;
}

void FileSearch() {
  if (view.onTreeScreen && !view.repeatSearch) {
    fileSearch = FileSearchState{};
    if (!AskSearchName()) return;
  }
  view.lastSearchKind = SearchKind::kFile;
  for (;;) {
    DirNode* found = SearchFileFromCursor();
    if (found == nullptr) return;
    view.repeatSearch = false;
    MoveCursorTo(found);
    session.jumpName.clear();
    CursorPath();
    DrawStatus();
    if (!ShowFoundFile(fileSearch.lastFoundName)) return;
    view.repeatSearch = false;
  }
}
