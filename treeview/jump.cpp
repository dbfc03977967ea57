#include "treeview/jump.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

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
#include "treeview/tree_draw.h"


namespace {

constexpr size_t kJumpNameBytes = 255;  // a host name
constexpr size_t kShownJumpCells = 12;
constexpr int kMaxApproxLength = 8;

enum class MatchKind { kPrefix, kContains, kApprox };

// The counter words of the approximate match: a table for the first 256
// code points, a map for the rest.
struct CounterTable {
  std::array<uint32_t, 256> low{};
  std::unordered_map<char32_t, uint32_t> high;
  uint32_t& operator[](char32_t c) { return c < 256 ? low[c] : high[c]; }
  uint32_t At(char32_t c) const {
    if (c < 256) return low[c];
    auto it = high.find(c);
    return it == high.end() ? 0 : it->second;
  }
};

// The typed text of one pass, prepared once for all the names it is
// compared with.
struct NamePattern {
  MatchKind kind = MatchKind::kPrefix;
  std::string upper;        // the text in upper case (prefix and part)
  size_t length = 0;        // approximate: characters of the text
  CounterTable counters;    // approximate: counter q - 1 is text position q
  uint64_t threshold = 0;
  uint64_t mask = 0;
};

void PrepareApprox(NamePattern& pattern, std::string_view text) {
  std::u32string t;
  for (size_t pos = 0; pos < text.size();) t.push_back(UpperCharAt(text, pos));
  const size_t m = t.size();
  pattern.length = m;
  if (m == 0 || m > kMaxApproxLength) return;
  for (size_t q = 0; q < m; ++q) pattern.counters[t[q]] += uint32_t{1} << (4 * q);
  pattern.threshold = static_cast<uint64_t>(m - 1) << (4 * (m - 1));
  pattern.mask = (uint64_t{1} << (4 * m)) - 1;
}

NamePattern PreparePattern(MatchKind kind, std::string_view text) {
  NamePattern pattern;
  pattern.kind = kind;
  if (kind == MatchKind::kApprox)
    PrepareApprox(pattern, text);
  else
    pattern.upper = UpperCase(text);
  return pattern;
}

bool ApproxMatches(const NamePattern& pattern, std::string_view name) {
  const size_t m = pattern.length;
  if (m > kMaxApproxLength) return false;
  if (m == 0) return true;
  uint64_t state = 0;
  size_t i = 0;
  for (size_t pos = 0; pos < name.size(); ++i) {
    state = ((state << 4) + pattern.counters.At(UpperCharAt(name, pos))) & pattern.mask;
    // The top counter: how many text positions agree with the run of m
    // characters that ends here.
    if (i + 1 >= m && state >= pattern.threshold) return true;
  }
  return false;
}

bool NameMatches(const NamePattern& pattern, std::string_view name) {
  switch (pattern.kind) {
    case MatchKind::kContains: return ContainsFolded(name, pattern.upper);
    case MatchKind::kApprox: return ApproxMatches(pattern, name);
    case MatchKind::kPrefix: break;
  }
  return StartsWithFolded(name, pattern.upper);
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
    field += PadRight(TextRight(session.jumpName, kShownJumpCells), kShownJumpCells);
    field += ']';
  }
  WriteAt(field, row, col, colors[kColorPickFrame]);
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
  for (int i = 1; i <= view.matchCount; ++i) longest = std::max(longest, TextLength(MatchItemText(i)));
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
    for (;;) {
      ShowTypedName(top + 10, left + 2);
      ShowRescanKey(top + 10, left + width - 1);
      const std::string saved = session.jumpName;
      int choice = FirstChoiceAfterCursor();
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

bool ApproxMatch(std::string_view text, std::string_view name) {
  return ApproxMatches(PreparePattern(MatchKind::kApprox, text), name);
}

void CollectMatches(std::string_view text, bool all, DirNode* from, DirNode* stop) {
  view.matches.clear();
  view.matchCount = 0;
  MatchKind kind = MatchKind::kPrefix;
  if (!all && !text.empty()) {
    if (text.front() == '*') kind = MatchKind::kContains;
    if (text.front() == '?') kind = MatchKind::kApprox;
    if (kind != MatchKind::kPrefix) text.remove_prefix(1);
  }
  const NamePattern pattern = PreparePattern(kind, all ? std::string_view() : text);
  for (DirNode* p = from; p && p != stop; p = p->next) {
    if (!all && !NameMatches(pattern, NodeName(p))) continue;
    view.matches.push_back(p);
    ++view.matchCount;
    // The tree screen moves to the first match; the choice window offers at
    // most kMaxMatches.
    if (view.onTreeScreen || view.matchCount >= kMaxMatches) break;
  }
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
  std::string text = " ";
  text += PathOfNode(view.matches[static_cast<size_t>(i - 1)]);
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
  } else {
    const std::string typed = EncodeUtf8(UpperChar(ch));
    if (session.jumpName.size() + typed.size() <= kJumpNameBytes) session.jumpName += typed;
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
