#include "treeview/jump.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "frame/core/errors.h"
#include "frame/core/globals.h"
#include "frame/core/screen_modes.h"
#include "frame/core/settings.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/pick_list.h"
#include "screen/text.h"
#include "screen/windows.h"
#include "treeview/tree_draw.h"


namespace {

constexpr size_t kJumpNameBytes = 255;  // a host name
constexpr size_t kShownJumpCells = 12;
constexpr int kMaxApproxLength = 8;

enum class MatchKind { kPrefix, kContains, kApprox };

bool NameMatches(MatchKind kind, std::string_view text, std::string_view name) {
  switch (kind) {
    case MatchKind::kContains: return ContainsIgnoringCase(name, text);
    case MatchKind::kApprox: return ApproxMatch(text, name);
    case MatchKind::kPrefix: break;
  }
  return StartsWithIgnoringCase(name, text);
}

std::u32string Folded(std::string_view text) {
  std::u32string chars = DecodeUtf8(text);
  for (char32_t& c : chars) c = UpperChar(c);
  return chars;
}

// The counter words of ApproxMatch: a table for the first 256 code points,
// a map for the rest.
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

void RemoveLastChar(std::string& text) {
  if (!text.empty()) text = TextLeft(text, TextLength(text) - 1);
}

void ShowTypedName(int row, int col) {
  const std::string field =
      session.jumpName.empty() ? std::string("[   <none>   ]")
                       : "[" + PadRight(TextRight(session.jumpName, kShownJumpCells), kShownJumpCells) + "]";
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

// The choice window of the jump mode: the user picks one of the matches or
// refines the name by typing.
bool ChooseMatch(DirNode* from, DirNode* stop, DirNode*& target, bool& aborted) {
  SelectTextMode();
  const int top = (screenRows - 11) / 2 + 1;
  const int width = ChoiceWindowWidth();
  const int left = (screenCols - width) / 2 + 1;
  const Kept keepReader(pickKeyReader, view.choiceKeyReader);
  Window* w = nullptr;
  bool found = false;
  if (WindowCreate(w, left, top, left + width - 1, top + 10, true, true, true, colors[kColorPickWindow],
                   colors[kColorPickFrame], colors[kColorPickTitle], " Orvex Change Directory ")) {
    WindowShow(w);
    const PickColors colours{colors[kColorPickWindow], colors[kColorPickFrame], colors[kColorPickTitle],
                             colors[kColorPickBar], colors[kColorPickMarked], colors[kColorPickMarkedBar]};
    for (;;) {
      ShowTypedName(top + 10, left + 2);
      const std::string saved = session.jumpName;
      int choice = FirstChoiceAfterCursor();
      int firstShown = 1;
      PickList(w, MatchItemText, view.matchCount, colours, choice, firstShown);
      if (pickEndCommand == kPickSelected) {
        target = view.matches[static_cast<size_t>(choice - 1)];
        found = true;
        break;
      }
      if (session.jumpName == saved) {  // Esc without typing
        aborted = true;
        break;
      }
      // A typed character or Backspace changed the name; a character that
      // leaves nothing to choose from is dropped again.
      do {
        CollectMatches(session.jumpName, session.jumpName.empty(), from, stop);
        if (view.matchCount == 0) session.jumpName = saved;
      } while (view.matchCount == 0);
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

bool ApproxMatch(std::string_view text, std::string_view name) {
  const std::u32string t = Folded(text);
  const size_t m = t.size();
  if (m > kMaxApproxLength) return false;
  if (m == 0) return true;
  // Eight 4-bit counters; counter q - 1 belongs to text position q.
  CounterTable counters;
  for (size_t q = 0; q < m; ++q) counters[t[q]] += uint32_t{1} << (4 * q);
  const uint64_t threshold = static_cast<uint64_t>(m - 1) << (4 * (m - 1));
  const uint64_t mask = (uint64_t{1} << (4 * m)) - 1;
  uint64_t state = 0;
  const std::u32string n = Folded(name);
  for (size_t i = 0; i < n.size(); ++i) {
    state = ((state << 4) + counters.At(n[i])) & mask;
    // The top counter: how many text positions agree with the run of m
    // characters that ends here.
    if (i + 1 >= m && state >= threshold) return true;
  }
  return false;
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
  for (DirNode* p = from; p && p != stop; p = p->next) {
    if (!all && !NameMatches(kind, text, NodeName(p))) continue;
    view.matches.push_back(p);
    ++view.matchCount;
    // The tree screen moves to the first match; the choice window offers at
    // most kMaxMatches.
    if (browseActive || view.matchCount >= kMaxMatches) break;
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
  if (SearchPass(start, nullptr, target, name, aborted)) return true;
  if (aborted) return false;
  if (start != tree.treeRoot) return SearchPass(tree.treeRoot, start, target, name, aborted);
  return false;
}

DirNode* JumpToName(std::string& name) {
  if (name.empty()) return nullptr;
  view.lastSearchKind = 1;
  view.jumpFound = true;
  bool aborted = false;
  if (name.front() == '\\') name.erase(0, 1);
  DirNode* target = nullptr;
  if (name.empty()) {
    target = tree.treeRoot;
  } else if (name == "..") {
    target = tree.cursorNode ? tree.cursorNode->parent : nullptr;
    if (!target) view.jumpFound = false;
  } else {
    DirNode* start = tree.treeRoot;
    if (browseActive) start = view.repeatSearch && tree.cursorNode ? tree.cursorNode->next : tree.cursorNode;
    view.jumpFound = FindByName(start, target, name, aborted);
  }
  if (!target) view.jumpFound = false;
  if (browseActive) {
    if (view.jumpFound) MoveCursorTo(target);
    return view.jumpFound ? target : nullptr;
  }
  if (view.jumpFound) return target;
  if (!aborted) {
    session.chdirSite = kSiteJump;
    ShowDirDiagnostic(name);
    ReportError("Unable to change directory");
  }
  return nullptr;
}

std::string MatchItemText(int i) {
  if (i < 1 || i > view.matchCount) return " ";
  return " " + PathOfNode(view.matches[static_cast<size_t>(i - 1)]) + " ";
}

KeyWord PickerKeyHook() {
  const KeyWord key = ReadKeyWord();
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

void RepeatNameSearch() {
  view.repeatSearch = true;
  JumpToName(session.jumpName);
  CursorPath();
  view.repeatSearch = false;
}
