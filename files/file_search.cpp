#include "files/file_search.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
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
#include "tree/dir_times.h"
#include "tree/freshness.h"
#include "tree/tree_edits.h"

FileSearchState fileSearch;

namespace {

// Read-only, hidden, system and archive files: no directories, no label.
constexpr uint8_t kFileMask = 0x27;
constexpr int kSearchNameField = 12;
constexpr std::string_view kSearchLabel = "File to search : ";
constexpr int kSearchRow = 7;

// Directories searched ahead of the one whose files are looked at, at
// most: enough to keep every thread busy, few enough that a match found
// early wastes little.
constexpr size_t kSearchAhead = 4096;

struct AheadMatch {
  std::string name;  // the file found (going in: the one to go on after)
  bool found = false;
  bool listed = false;    // the directory could be read
  size_t pathLength = 0;  // of its DOS path, without a final backslash
  SearchListing listing;
};

// The first of files, after lastFound while skipping.
bool FirstFileAfter(const std::vector<FoundEntry>& files, bool skipping, std::string& lastFound) {
  for (const FoundEntry& file : files) {
    if (skipping) {
      skipping = file.name != lastFound;
      continue;
    }
    lastFound = file.name;
    return true;
  }
  return false;
}

// One reading of node's directory: its files matching pattern, and its
// subdirectories when the tree is kept true.
void SearchDirectory(const DirNode* node, std::string_view pattern, bool skipping,
                     TreeUpkeep upkeep, AheadMatch& match) {
  const std::string dir = PathOfNode(node);
  match.pathLength = dir.back() == '\\' ? dir.size() - 1 : dir.size();
  const SubdirsToo subdirs =
      upkeep == TreeUpkeep::kFromListings ? SubdirsToo::kYes : SubdirsToo::kNo;
  match.listed = DosListForSearch(dir, pattern, kFileMask, subdirs, match.listing) == kDosOk;
  match.found = FirstFileAfter(match.listing.files, skipping, match.name);
}

// What a search that keeps the tree true learns as it goes: the
// directories whose children changed, in outline order, for the end of the
// pass (the listing threads read the tree meanwhile), and the new ones.
struct ListedChanges {
  int64_t listedAt = 0;  // when the pass began
  std::vector<std::pair<DirNode*, DirListed>> changed;
  std::unordered_set<DirNode*> added;
};

DirListed ListedOf(AheadMatch& match, int64_t listedAt) {
  return {std::move(match.listing.subdirs), match.listing.dirTimeNs, listedAt, match.pathLength};
}

// A directory whose children are as the tree has them only gets its time.
// Its own attributes come first: another volume keeps its children.
void TakeListing(DirNode* node, AheadMatch& match, ListedChanges& changes) {
  if (!match.listed) return;
  const SearchListing& listing = match.listing;
  RecordListedAttr(node, listing.dirAttr);
  if (!ListingChangesChildren(node, listing.subdirs, match.pathLength)) {
    RecordListedTime(node, listing.dirTimeNs, changes.listedAt);
    return;
  }
  changes.changed.emplace_back(node, ListedOf(match, changes.listedAt));
}

// From the last to the first: a change only cuts what lies below it, which
// comes after it in the outline and was changed already.
void ApplyChanges(ListedChanges& changes) {
  bool treeChanged = false;
  for (size_t i = changes.changed.size(); i-- > 0;) {
    auto& [node, listed] = changes.changed[i];
    treeChanged = ApplyListing(node, listed, changes.added) || treeChanged;
  }
  changes.changed.clear();
  if (treeChanged) Renumber(tree.treeRoot, 0, 1);
}

// The directories new to the tree, in outline order: each is searched as
// the others were, and its own subdirectories join to be searched in turn.
bool SearchNewDirectories(ListedChanges& changes, std::string_view pattern, DirNode*& found,
                          std::string& lastFound) {
  std::vector<DirNode*> pending(changes.added.begin(), changes.added.end());
  changes.added.clear();
  // Last in the outline first: the stack gives them back in outline order.
  std::sort(pending.begin(), pending.end(),
            [](const DirNode* a, const DirNode* b) { return a->line > b->line; });
  bool any = false;
  while (!pending.empty() && !any) {
    DirNode* node = pending.back();
    pending.pop_back();
    AheadMatch match;
    SearchDirectory(node, pattern, false, TreeUpkeep::kFromListings, match);
    if (match.found) {
      lastFound = match.name;
      found = node;
      any = true;
    }
    if (!match.listed) {
      ReadAttrFromDisk(node);
      continue;
    }
    RecordListedAttr(node, match.listing.dirAttr);
    std::unordered_set<DirNode*> below;  // all its children: it had none
    ApplyListing(node, ListedOf(match, changes.listedAt), below);
    // The first child is searched next: it follows its parent in the outline.
    std::vector<DirNode*> children;
    for (DirNode* child = node->firstChild; child; child = child->nextSibling)
      children.push_back(child);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  for (DirNode* node : pending) ReadAttrFromDisk(node);
  Renumber(tree.treeRoot, 0, 1);
  return any;
}

// New directories the pass did not reach get their attributes by a look.
void ReadAttrsNotListed(ListedChanges& changes) {
  for (DirNode* node : changes.added) ReadAttrFromDisk(node);
  changes.added.clear();
}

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

constexpr TreeCommand kSearchFile{ExtendedKey(kScanF9), kBrowse, NewFileSearch};
constexpr TreeCommand kRepeatSearch{CtrlKey('L'), kBrowse, RepeatLastSearch};
constexpr TreeCommand kDosShell{CtrlKey('D'), kBrowse, RedrawingNothing<CommandShell>};
constexpr TreeCommand kSearchCommandList[] = {kSearchFile, kRepeatSearch, kDosShell};

}  // namespace

const TreeCommands kSearchCommands = kSearchCommandList;

void ResetFileSearch() { fileSearch = FileSearchState{}; }

bool SearchFrom(DirNode* start, DirNode* stop, std::string_view pattern, DirNode*& found,
                std::string& lastFound, TreeUpkeep upkeep) {
  // A name never holds a separator; the search would look into
  // subdirectories instead.
  if (pattern.empty() || pattern.find_first_of("\\/") != std::string_view::npos) return false;
  std::vector<DirNode*> nodes;
  std::string path = PathOfNode(start);
  for (DirNode* node = start; node != nullptr; NextInOutline(node, path)) {
    nodes.push_back(node);
    if (node == stop) break;
  }
  ListedChanges changes;
  changes.listedAt = NowNanoseconds();
  const bool keepTrue = upkeep == TreeUpkeep::kFromListings;
  // The directories are searched ahead, in this order, by the listing
  // threads; the first match in the order is the one taken, as when they
  // are searched one after the other.  Only the first directory goes on
  // after the file found last.
  std::vector<AheadMatch> matches(kSearchAhead + 1);
  const std::string after = lastFound;
  const auto search = [&](size_t i) {
    AheadMatch& match = matches[i % matches.size()];
    match.name = i == 0 ? after : std::string();
    SearchDirectory(nodes[i], pattern, i == 0 && !after.empty(), upkeep, match);
  };
  DosBeginListingRun();
  AheadWork* ahead = StartAheadWork(nodes.size(), kSearchAhead, search, kListingRun);
  bool any = false;
  for (size_t i = 0; i < nodes.size() && !any; ++i) {
    AwaitWork(ahead, i, search);
    AheadMatch& match = matches[i % matches.size()];
    if (keepTrue) TakeListing(nodes[i], match, changes);
    if (match.found) {
      lastFound = match.name;
      found = nodes[i];
      any = true;
    }
  }
  StopAheadWork(ahead);
  // The directories new to the tree are searched in the same pass, once
  // the tree is no longer read by the threads.
  ApplyChanges(changes);
  if (!any && !changes.added.empty())
    any = SearchNewDirectories(changes, pattern, found, lastFound);
  ReadAttrsNotListed(changes);
  DosEndListingRun();
  return any;
}

DirNode* LookForFile(TreeUpkeep upkeep) {
  Window* status = nullptr;
  OpenStatus(status, "Searching file");
  DirNode* found = nullptr;
  std::string& last = fileSearch.lastFoundName;
  // Going on after the last file only makes sense in its own directory.
  if (PathOfNode(tree.cursorNode) != fileSearch.lastFoundDir) last.clear();
  const int64_t startedAt = NowNanoseconds();
  const bool passedOver = !last.empty();
  bool any = SearchFrom(tree.cursorNode, nullptr, session.searchName, found, last, upkeep);
  if (!any && tree.cursorNode != tree.treeRoot) {
    last.clear();  // the root's files are all candidates
    // The cursor's directory once more only for the files passed over.
    DirNode* stop = passedOver ? tree.cursorNode : tree.cursorNode->prev;
    any = SearchFrom(tree.treeRoot, stop, session.searchName, found, last, upkeep);
  }
  CloseStatus(status);
  // A miss that kept the tree true listed every directory, as a check would.
  if (!any && upkeep == TreeUpkeep::kFromListings) {
    tree.scannedAt = startedAt;
    tree.timesChecked = true;
  }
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
