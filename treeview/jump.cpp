#include "treeview/jump.h"

#include <algorithm>
#include <cstdint>

#include "core/error_reports.h"
#include "core/globals.h"
#include "core/screen_modes.h"
#include "core/settings.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/pick_list.h"
#include "screen/reporter.h"
#include "screen/text.h"
#include "screen/windows.h"
#include "tree/freshness.h"
#include "tree/jump_history.h"
#include "treeview/tree_draw.h"

namespace {

constexpr size_t kJumpNameBytes = 255;  // a host name
constexpr size_t kShownJumpCells = 12;
// The frame's middle, where past kMaxMatches the count of matches shows.
constexpr size_t kTotalFieldCells = 40;
constexpr char32_t kBottomFrame = U'═';

// The choice of the jump mode is ranked when O:R asks; the tree screen's
// jump and Ctrl-L keep the tree order.
bool RankedChoice() { return !view.onTreeScreen && settings.choiceOrder == ChoiceOrder::kRanked; }

// The text to match: jumpName as typed when the typed case is known.
std::string_view TypedText(std::string_view text) {
  const std::string& cased = session.jumpCased;
  return cased.size() == text.size() && SameIgnoringCase(cased, text) ? std::string_view(cased) : text;
}

// The names from below the root down to node.
std::vector<std::string_view> ComponentsOf(const DirNode* node) {
  std::vector<std::string_view> components;
  for (; node && node->parent; node = node->parent) components.push_back(NodeName(node));
  std::reverse(components.begin(), components.end());
  return components;
}

bool NodeMatches(const JumpQuery& query, const DirNode* node) {
  if (!NameMatches(query.name, NodeName(node))) return false;
  if (query.above.empty()) return true;
  const std::vector<std::string_view> components = ComponentsOf(node);
  return PathMatches(query, components);
}

// How much the history says the user chose node lately.
double UsedWeight(const HistoryWeights& weights, const DirNode* node) {
  if (weights.names.empty() || !weights.names.contains(std::string(NodeName(node)))) return 0;
  const std::string path = PathOfNode(node);
  const auto it = weights.byPath.find(path.size() > 3 ? path.substr(3) : std::string());
  return it == weights.byPath.end() ? 0 : it->second;
}

struct RankedMatch {
  MatchRank rank;
  size_t order;  // in the tree
  DirNode* node;
};

bool GoesBefore(const RankedMatch& a, const RankedMatch& b) {
  if (RanksBefore(a.rank, b.rank)) return true;
  return !RanksBefore(b.rank, a.rank) && a.order < b.order;
}

std::vector<RankedMatch> RanksOfMatches(const NamePattern& pattern) {
  const HistoryWeights weights = WeightsAt(ReadHistory(session.treeDrive[0]), NowSeconds());
  std::vector<RankedMatch> ranked;
  ranked.reserve(view.matches.size());
  for (DirNode* node : view.matches) {
    const MatchRank rank = RankOf(pattern, NodeName(node), node->level, UsedWeight(weights, node));
    ranked.push_back({rank, ranked.size(), node});
  }
  return ranked;
}

// Every match best first, the tree order among equals; the best
// kMaxMatches are kept.
void RankMatches(const NamePattern& pattern) {
  std::vector<RankedMatch> ranked = RanksOfMatches(pattern);
  const size_t kept = std::min(ranked.size(), static_cast<size_t>(kMaxMatches));
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<ptrdiff_t>(kept), ranked.end(), GoesBefore);
  view.matches.resize(kept);
  for (size_t i = 0; i < kept; ++i) view.matches[i] = ranked[i].node;
}

// The choice window's own key, in its bottom frame row at its right end.
constexpr std::string_view kRescanField = "[F2 Scan]";

void ShowRescanKey(int row, int right) {
  WriteAt(kRescanField, row, right - static_cast<int>(kRescanField.size()) - 1, colors[kColorPickFrame]);
}

void ShowTypedName(int row, int col) {
  std::string field = "[   <none>   ]";
  if (!session.jumpName.empty()) {
    // Appended, not "[" + ...: GCC 12 warns falsely on that form (-Wrestrict).
    field = "[";
    field += PadRight(TextRightCells(session.jumpName, kShownJumpCells), kShownJumpCells);
    field += ']';
  }
  WriteAt(field, row, col, colors[kColorPickFrame]);
}

// Past kMaxMatches the frame says how many there are; else it is plain.
void ShowMatchTotal(int row, int left, int width) {
  std::string field = CharString(kTotalFieldCells, kBottomFrame);
  if (view.matchTotal > kMaxMatches)
    field = Center(" " + std::to_string(kMaxMatches) + " of " + std::to_string(view.matchTotal) +
                       " — type to narrow ",
                   kTotalFieldCells, kBottomFrame);
  const int col = left + (width - static_cast<int>(kTotalFieldCells)) / 2;
  WriteAt(field, row, col, colors[kColorPickFrame]);
}

void ShowChoiceFrame(int row, int left, int width) {
  ShowTypedName(row, left + 2);
  ShowMatchTotal(row, left, width);
  ShowRescanKey(row, left + width - 1);
}

int FirstChoiceAfterCursor() {
  if (tree.cursorNode) {
    for (int i = 1; i <= view.matchCount; ++i)
      if (view.matches[i - 1]->line > tree.cursorNode->line) return i;
  }
  return 1;
}

// The choice window is 80 columns wide, and wider on a wider terminal when
// its paths need it, so that long paths keep their distinguishing end.
int ChoiceWindowWidth() {
  size_t longest = 0;
  for (int i = 1; i <= view.matchCount; ++i) longest = std::max(longest, TextWidth(MatchItemText(i)));
  const int wanted = static_cast<int>(longest) + 2;  // the frame
  return std::clamp(wanted, kMinScreenCols, std::max(kMinScreenCols, screenCols));
}

// The choice window owns the screen: the rescan's status shows in boxes on
// it rather than as console lines beneath it.
bool RescanBehindChoice() {
  const Kept<Reporter> onScreen(reporter, kScreenBoxes);
  return RescannedAfterMiss();
}

// F2: the drive scanned afresh, whatever the tree came from, for the
// directories made since it was read.  False when memory ran out (told).
bool RescanForChoice() {
  const Kept<Reporter> onScreen(reporter, kScreenBoxes);
  if (RescanDrive() != RescanResult::kOutOfMemory) return true;
  ReportLackOfMemory();
  return false;
}

// The choice window of the jump mode: the user picks one of the matches or
// refines the name by typing.
bool ChooseMatch(DirNode* from, DirNode* stop, DirNode*& target, bool& aborted) {
  if (!SelectTextMode()) {
    aborted = true;  // the error is out: nothing to choose on
    return false;
  }
  const int top = (screenRows - 11) / 2 + 1;
  const int width = ChoiceWindowWidth();
  const int left = (screenCols - width) / 2 + 1;
  const Kept keepReader(pickKeyReader, view.choiceKeyReader);
  Window* w = nullptr;
  bool found = false;
  if (WindowCreate(w, left, top, left + width - 1, top + 10, true, true, true, colors[kColorPickWindow],
                   colors[kColorPickFrame], colors[kColorPickTitle], " Orvex Change Directory ")) {
    WindowShow(w);
    const PickColors colours = PickColorsInForce();
    const Kept keepCells(view.choiceItemCells, width - 2);
    for (;;) {
      ShowChoiceFrame(top + 10, left, width);
      const std::string saved = session.jumpName;
      int choice = RankedChoice() ? 1 : FirstChoiceAfterCursor();
      int firstShown = 1;
      view.choiceRescan = false;
      PickList(w, MatchItemText, view.matchCount, colours, choice, firstShown);
      if (pickEndCommand == kPickSelected) {
        target = view.matches[static_cast<size_t>(choice - 1)];
        found = true;
        break;
      }
      if (view.choiceRescan) {
        // The whole new tree is searched: the name may now match there.
        if (!RescanForChoice()) {
          aborted = true;
          break;
        }
        from = tree.treeRoot->firstChild;
        stop = nullptr;
        CollectMatches(session.jumpName, session.jumpName.empty(), from, stop);
        if (view.matchCount == 0) break;  // the rescan took every match away
        WindowClear();
        continue;
      }
      if (session.jumpName == saved) {  // Esc without typing
        aborted = true;
        break;
      }
      // A typed character or Backspace changed the name.  When nothing
      // matches it in a tree from the structure file, the drive is scanned
      // once; a character that still leaves nothing to choose from is
      // dropped again.
      CollectMatches(session.jumpName, session.jumpName.empty(), from, stop);
      if (view.matchCount == 0 && RescanBehindChoice()) {
        from = tree.treeRoot->firstChild;
        stop = nullptr;
        CollectMatches(session.jumpName, session.jumpName.empty(), from, stop);
      }
      if (session.runFailed) {  // memory ran out: the tree is gone
        aborted = true;
        break;
      }
      if (view.matchCount == 0) {
        session.jumpName = saved;
        CollectMatches(session.jumpName, session.jumpName.empty(), from, stop);
      }
      if (view.matchCount == 0) break;  // the rescan took every match away
      WindowClear();
    }
    WindowRemoveTop();
    WindowFree(w);
  } else {
    aborted = true;
  }
  // The console must be the user's again before the change is reported.
  LeaveFullScreen();
  return found;
}

}  // namespace

bool RescannedAfterMiss() {
  const RescanResult result = RescanAfterMiss();
  if (result == RescanResult::kOutOfMemory) ReportLackOfMemory();
  return result == RescanResult::kRescanned || result == RescanResult::kChecked;
}

void CollectMatches(std::string_view text, bool all, DirNode* from, DirNode* stop) {
  view.matches.clear();
  view.matchTotal = 0;
  const JumpQuery query = PrepareQuery(all ? std::string_view() : TypedText(text), session.jumpWords);
  const bool ranked = RankedChoice();
  for (DirNode* p = from; p && p != stop; p = p->next) {
    if (!NodeMatches(query, p)) continue;
    ++view.matchTotal;
    // The tree screen moves to the first match; the choice window offers
    // at most kMaxMatches, the first ones or, ranked, the best.
    if (ranked || view.matches.size() < kMaxMatches) view.matches.push_back(p);
    if (view.onTreeScreen) break;
  }
  if (ranked) RankMatches(query.name);
  view.matchCount = static_cast<int>(view.matches.size());
}

bool SearchPass(DirNode* from, DirNode* stop, DirNode*& target, std::string& name,
                bool& aborted) {
  if (from == tree.treeRoot && from) from = from->firstChild;  // the root never matches
  if (!from) return false;
  aborted = false;
  CollectMatches(name, false, from, stop);
  if (view.matchCount == 0) return false;
  if (view.matchCount == 1) {
    target = view.matches.front();
    return true;
  }
  return ChooseMatch(from, stop, target, aborted);
}

bool FindByName(DirNode* start, DirNode*& target, std::string& name, bool& aborted) {
  // Asked before the first pass, whose choice window may rescan the tree.
  const bool fromTop = start == tree.treeRoot;
  if (SearchPass(start, nullptr, target, name, aborted)) return true;
  if (aborted) return false;
  if (!fromTop) return SearchPass(tree.treeRoot, start, target, name, aborted);
  return false;
}

DirNode* JumpToName(std::string& name) {
  bool aborted = false;
  DirNode* target = FindJumpTarget(name, aborted);
  if (!target && !view.onTreeScreen && !aborted && !name.empty()) ReportJumpMiss(name, session.treeDrive);
  return target;
}

void ReportJumpMiss(std::string_view name, std::string_view searched) {
  session.chdirSite = kSiteJump;
  ShowDirDiagnostic(name);
  PrintErrorLine("Searched " + std::string(searched));
  ReportError("Unable to change directory");
}

DirNode* FindJumpTarget(std::string& name, bool& aborted) {
  aborted = false;
  if (name.empty()) return nullptr;
  view.lastSearchKind = SearchKind::kName;
  view.jumpFound = true;
  if (name.front() == '\\') name.erase(0, 1);
  DirNode* target = nullptr;
  if (name.empty()) {
    target = tree.treeRoot;
  } else if (name == "..") {
    target = tree.cursorNode ? tree.cursorNode->parent : nullptr;
    if (!target) view.jumpFound = false;
  } else {
    DirNode* start = tree.treeRoot;
    if (view.onTreeScreen) start = view.repeatSearch && tree.cursorNode ? tree.cursorNode->next : tree.cursorNode;
    view.jumpFound = FindByName(start, target, name, aborted);
  }
  if (!target) view.jumpFound = false;
  if (view.onTreeScreen && view.jumpFound) MoveCursorTo(target);
  return view.jumpFound ? target : nullptr;
}

std::string MatchItemText(int i) {
  if (i < 1 || i > view.matchCount) return " ";
  const std::string path = PathOfNode(view.matches[static_cast<size_t>(i - 1)]);
  // A path too long for the line keeps its end, where the name is.
  const size_t cells = static_cast<size_t>(std::max(view.choiceItemCells, 0));
  std::string text = " ";
  text += cells > 2 && TextWidth(path) + 2 > cells ? CutFrontWithMark(path, cells - 2) : path;
  text += ' ';
  return text;
}

KeyWord PickerKeyHook() {
  const KeyWord key = ReadKeyWord();
  if (key == ExtendedKey(kScanF2)) {
    view.choiceRescan = true;
    return kKeyEsc;
  }
  const char32_t ch = KeyChar(key);
  if (ch == 0 || !IsNameChar(ch)) return key;
  if (ch == 0x08) {
    RemoveLastChar(session.jumpName);
    RemoveLastChar(session.jumpCased);
  } else {
    const std::string typed = EncodeUtf8(UpperChar(ch));
    if (session.jumpName.size() + typed.size() <= kJumpNameBytes) {
      session.jumpName += typed;
      session.jumpCased += EncodeUtf8(ch);
    }
  }
  return kKeyEsc;
}

TreeRedraw RepeatNameSearch() {
  view.repeatSearch = true;
  JumpToName(session.jumpName);
  CursorPath();
  view.repeatSearch = false;
  return kRedrawNothing;  // the jump draws its move, as a typed name's does
}

TreeRedraw RepeatLastJump() {
  view.repeatSearch = true;
  if (view.lastSearchKind == SearchKind::kName) JumpToName(session.jumpName);
  view.repeatSearch = false;
  return kRedrawNothing;
}
