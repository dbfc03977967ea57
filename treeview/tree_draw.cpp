// Drawing the tree screen.  The outline is drawn straight from the nodes'
// line and column fields; the view keeps which lines and columns it shows,
// and a cursor move scrolls it by rows when it can instead of redrawing.
#include "treeview/tree_draw.h"

#include <algorithm>
#include <vector>

#include "core/globals.h"
#include "core/screen_modes.h"
#include "core/version.h"
#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tree/dir_times.h"
#include "tree/freshness.h"
#include "tree/tree_edits.h"

// ---- Key bars -----------------------------------------------------------------

namespace {

// The browse bar names commands of every layer; the command tables' test
// checks that each of its keys has one.
constexpr KeyBarEntry kBrowseKeys[] = {
    {"F1", "Help"}, {"F2", "Scan"},  {"F3", "Disk"}, {"F4", "Ren"},    {"F5", "MD"},
    {"F6", "RD"},   {"F7", "Order"}, {"F8", "View"}, {"F9", "Search"}, {"F10", "Zoom"},
};
constexpr KeyBarEntry kCursorKeys[] = {
    {"↑", ""},   {"↓", ""},    {"←", ""},    {"→", ""},     {"Home", ""},
    {"End", ""}, {"PgDn", ""}, {"PgUp", ""}, {"^Home", ""}, {"◄┘", ""},
};
constexpr KeyBarEntry kTrackKeys[] = {
    {"All cursor keys", "Walk the tree"}, {"◄┘", "View"}, {"Esc", "Exit"}};
constexpr KeyBarEntry kHelpKeys[] = {{"", " Press any key "}};

// Each key name stands between two control-A characters, which are not
// shown and switch to the key colour and back.
constexpr char kKeyMarker = '\x01';

std::string Marked(std::string_view key) {
  return kKeyMarker + std::string(key) + kKeyMarker;
}

// A one-letter key that its word holds is shown inside the word.
size_t KeyInWord(const KeyBarEntry& entry) {
  return entry.key.size() == 1 ? entry.word.find(entry.key) : std::string_view::npos;
}

std::string EntryText(const KeyBarEntry& entry) {
  if (entry.key.empty()) return std::string(entry.word);
  const size_t at = KeyInWord(entry);
  if (at != std::string_view::npos)
    return std::string(entry.word.substr(0, at)) + Marked(entry.key) +
           std::string(entry.word.substr(at + 1));
  if (entry.word.empty()) return Marked(entry.key);
  return Marked(entry.key) + " " + std::string(entry.word);
}

bool IsFunctionKey(KeyWord key) {
  return KeyChar(key) == 0 && KeyScan(key) >= kScanF1 && KeyScan(key) <= kScanF10;
}

bool IsCtrlLetter(KeyWord key) {
  const char32_t ch = KeyChar(key);
  return ch >= 1 && ch <= 26 && key == CtrlKey(static_cast<char>('A' + ch - 1));
}

}  // namespace

const KeyBar kBrowseBar{kBrowseKeys};
const KeyBar kCursorKeysBar{kCursorKeys, "  "};
const KeyBar kTrackBar{kTrackKeys, "  "};
const KeyBar kHelpBar{kHelpKeys};

std::string KeyBarText(const KeyBar& bar) {
  std::string text;
  for (const KeyBarEntry& entry : bar.entries) {
    if (!text.empty()) text += bar.gap;
    text += EntryText(entry);
  }
  return text;
}

std::string_view KeyName(KeyWord key) {
  static constexpr std::string_view kFunctionKeys[] = {"F1", "F2", "F3", "F4", "F5",
                                                       "F6", "F7", "F8", "F9", "F10"};
  static constexpr std::string_view kCtrlLetters =
      "^A^B^C^D^E^F^G^H^I^J^K^L^M^N^O^P^Q^R^S^T^U^V^W^X^Y^Z";
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const char32_t ch = KeyChar(key);
  if (key == kKeyEnter) return "◄┘";
  if (IsFunctionKey(key)) return kFunctionKeys[KeyScan(key) - kScanF1];
  if (IsCtrlLetter(key)) return kCtrlLetters.substr(2 * (ch - 1), 2);
  if (ch >= U'A' && ch <= U'Z') return kLetters.substr(ch - U'A', 1);
  return "";
}

namespace {

// The keys a bar names by a word or an arrow.
KeyWord KeyOfWordName(std::string_view name) {
  struct NamedKey {
    std::string_view name;
    KeyWord key;
  };
  static constexpr NamedKey kNamedKeys[] = {
      {"◄┘", kKeyEnter},   {"Esc", kKeyEsc},
      {"↑", ExtendedKey(kScanUp)},       {"↓", ExtendedKey(kScanDown)},
      {"←", ExtendedKey(kScanLeft)},     {"→", ExtendedKey(kScanRight)},
      {"Home", ExtendedKey(kScanHome)},  {"End", ExtendedKey(kScanEnd)},
      {"PgUp", ExtendedKey(kScanPgUp)},  {"PgDn", ExtendedKey(kScanPgDn)},
      {"^Home", ExtendedKey(kScanCtrlHome)},
  };
  for (const NamedKey& named : kNamedKeys)
    if (named.name == name) return named.key;
  return 0;
}

KeyWord KeyOfFunctionName(std::string_view name) {
  for (uint8_t scan = kScanF1; scan <= kScanF10; ++scan)
    if (KeyName(ExtendedKey(scan)) == name) return ExtendedKey(scan);
  return 0;
}

// "S" as typed, "^D" with Ctrl.
KeyWord KeyOfLetterName(std::string_view name) {
  const bool ctrl = name.size() == 2 && name[0] == '^';
  const char letter = name.size() == 1 ? name[0] : ctrl ? name[1] : 0;
  if (letter < 'A' || letter > 'Z') return 0;
  return ctrl ? CtrlKey(letter) : MakeKey(LetterScanCode(letter), static_cast<char32_t>(letter));
}

}  // namespace

KeyWord KeyOfName(std::string_view name) {
  if (const KeyWord key = KeyOfWordName(name); key != 0) return key;
  if (const KeyWord key = KeyOfFunctionName(name); key != 0) return key;
  return KeyOfLetterName(name);
}

TreeView view;

namespace {

// The header: the version in a field of its own, then the title.
constexpr size_t kVersionCells = 24;
constexpr std::string_view kTitle = "│  Orvex Change Directory  │";
constexpr int kPathMargin = 4;  // the path row leaves 76 of 80 columns
constexpr size_t kFilterCells = 12;
constexpr size_t kJumpCells = 12;
// Fixed columns of the status row.
constexpr int kLevelLabelCol = 25, kLevelCol = 32, kFilterLabelCol = 37,
              kFilterCol = 45, kCountLabelCol = 62, kCountEndCol = 79;
constexpr std::string_view kCountLabel = "Directories : ";
// The tree's age stands in the separator line below the status row, under
// the directory count (its fields leave no room for it at 80 columns).
constexpr int kAgeEndCol = 79;
constexpr size_t kAgeCells = 20;

int ScreenRowOf(int32_t line) { return view.viewTop + 1 + static_cast<int>(line - view.firstLine); }
int ScreenColOf(int32_t outlineCol) {
  return static_cast<int>(outlineCol - view.firstCol) + view.viewLeft + 1;
}

// A level's slot: the connector (2), the name, and one column of line.
int Slot() { return tree.levelWidth; }
size_t NameCells() { return static_cast<size_t>(tree.levelWidth - 3); }

std::string ShownName(const DirNode* node) { return CutWithMark(NodeName(node), NameCells()); }

// The path row shows the whole path where it fits, else its end.
size_t PathCells() { return static_cast<size_t>(std::max(1, screenCols - kPathMargin)); }
std::string ShownPath(std::string_view path) {
  return PadRight(CutFrontWithMark(path, PathCells()), PathCells());
}

// A mark on the frame where the screen beneath shows a line going on.
void FrameMark(char32_t mark, std::u32string_view set, int readRow, int readCol,
               int writeRow, int writeCol) {
  const std::u32string seen = DecodeUtf8(ReadScreen(1, readRow, readCol));
  const bool goesOn = !seen.empty() && set.find(seen[0]) != std::u32string_view::npos;
  WriteCharAt(goesOn ? mark : U' ', writeRow, writeCol, colors[kColorText]);
}

std::string_view ConnectorOf(const DirNode* node) {
  const bool firstChild = node->prev == node->parent;
  if (firstChild) return node->nextSibling ? "┬─" : "──";
  return node->nextSibling ? "├─" : "└─";
}

void DrawRootSlot() {
  WriteAt(ShownName(tree.treeRoot), view.viewTop + 1, view.viewLeft + 1, tree.treeRoot->color);
  if (tree.treeRoot->firstChild) WriteCharAt(U'─', view.viewTop + 1, view.viewLeft + 4, colors[kColorText]);
}

// Lines from..to (both inside the view).  The walk starts at the first node
// of line from; the pending flags (a vertical line goes on below a level's
// connector) are those of its ancestors, so any depth is covered.
void DrawOutlineLines(int32_t from, int32_t to) {
  DirNode* node = FirstNodeOfLine(from);
  if (!node) return;
  size_t d = node->level;
  std::vector<bool> pending(d + 2, false);
  for (const DirNode* a = node->parent; a && a != tree.treeRoot; a = a->parent)
    pending[a->level] = a->nextSibling != nullptr;

  int row = ScreenRowOf(from);
  for (int32_t j = from; node;) {
    int col = view.firstJoinCol;
    int32_t vcol = 5;
    for (size_t i = 1; i < d; ++i) {
      if (pending[i] && view.firstCol <= vcol && vcol <= view.lastCol)
        WriteCharAt(U'│', row, col, colors[kColorText]);
      if (vcol >= view.firstCol) col += Slot();
      vcol += Slot();
    }
    // The node and its first children, all on line j.
    for (;;) {
      const bool shown = vcol >= view.firstCol && vcol + Slot() <= view.lastCol;
      const std::string name = ShownName(node);
      if (shown) {
        WriteAt(ConnectorOf(node), row, col, colors[kColorText]);
        WriteAt(name, row, col + 2, node->color);
        col += Slot();
      }
      vcol += Slot();
      if (!node->firstChild) break;
      if (shown) {
        const int fill = Slot() - 2 - static_cast<int>(TextWidth(name));
        WriteAt(CharString(static_cast<size_t>(fill), U'─'), row, col - fill, colors[kColorText]);
      }
      if (pending.size() <= d + 1) pending.resize(d + 2, false);
      pending[d] = node->nextSibling != nullptr;
      ++d;
      node = node->firstChild;
    }
    if (view.viewFramed) {
      if (j != 1) FrameMark(U'◄', U"─┬", row, view.firstJoinCol, row, view.firstJoinCol - 1);
      FrameMark(U'►', U"─", row, view.lastJoinCol, row, view.lastJoinCol + 1);
    }
    ++row;
    if (++j > to) break;
    while (!node->nextSibling && node != tree.treeRoot) {
      node = node->parent;
      --d;
      pending[d] = false;
    }
    node = node->nextSibling;
  }
}

void DrawColumnMarks() {
  int col = view.firstJoinCol;
  do {
    FrameMark(U'▲', U"│├└", view.viewTop + 1, col, view.viewTop, col);
    FrameMark(U'▼', U"│├┬", view.viewTop + view.pageRows, col, view.viewTop + view.pageRows + 1, col);
    col += Slot();
  } while (col < view.lastJoinCol);
}

// Scrolls the tree rows (not the frame rows) by lines.
void ScrollTreeRows(bool up, int lines) {
  ScrollArea(up, lines, colors[kColorText], view.viewLeft + 1, view.viewTop + 1, view.viewLeft + view.viewWidth,
             view.viewTop + view.pageRows);
}

// "Tree of 3 days" set into the line, or the bare line; written only when
// it changed since the frame was drawn.
void WriteTreeAge() {
  std::string age = tree.treeFromFile ? TreeAgeText(NowNanoseconds()) : std::string();
  if (view.ageDrawn && age == view.ageShown) return;
  view.ageDrawn = true;
  view.ageShown = age;
  if (!age.empty()) age = " " + age + " ";
  const size_t rule = kAgeCells > TextLength(age) ? kAgeCells - TextLength(age) : 0;
  WriteAt(CharString(rule, U'─') + TextLeft(age, kAgeCells), view.statusRow + 1,
          kAgeEndCol - static_cast<int>(kAgeCells) + 1, colors[kColorSeparator]);
}

void WriteCount() {
  // Fixed columns as on an 80-column screen; a count of more than four digits
  // widens its field to the left, and the label moves left before it.
  const std::string digits = NumberToText(tree.nodeCount);
  const int width = std::max<int>(4, static_cast<int>(TextLength(digits)));
  const int countCol = kCountEndCol - width + 1;
  const int labelCol = std::min(kCountLabelCol, countCol - static_cast<int>(kCountLabel.size()));
  const int gapStart = kFilterCol + static_cast<int>(kFilterCells);
  if (labelCol > gapStart)
    WriteAt(CharString(static_cast<size_t>(labelCol - gapStart), U' '), view.statusRow, gapStart,
            colors[kColorSeparator]);
  WriteAt(kCountLabel, view.statusRow, labelCol, colors[kColorSeparator]);
  WriteAt(PadLeft(digits, static_cast<size_t>(width)), view.statusRow, countCol, colors[kColorSeparator]);
}

}  // namespace

// ---- The frame ----------------------------------------------------------------

void DrawScreenFrame() {
  const int rows = screenRows, cols = screenCols;
  const size_t width = static_cast<size_t>(cols);
  ScrollArea(true, 0, colors[kColorText], 1, 2, cols, rows - 5);
  const std::string header =
      PadRight("Version " + std::string(kVersion), kVersionCells) + std::string(kTitle);
  WriteAt(Center(header, width), 1, 1, colors[kColorHeader]);
  WriteAt(CharString(width, U'─'), rows - 4, 1, colors[kColorSeparator]);
  view.pathRow = rows - 3;
  view.pathCol = 2;
  view.statusRow = view.jumpRow = rows - 2;
  view.jumpCol = 10;
  view.keyRow = rows;
  ScrollArea(true, 0, colors[kColorText], 1, rows - 3, cols, rows - 1);
  WriteAt("Jump to", view.statusRow, 2, colors[kColorSeparator]);
  WriteAt(CharString(width, U'─'), rows - 1, 1, colors[kColorSeparator]);
  view.ageDrawn = false;
  WriteAt("Level: ", view.statusRow, kLevelLabelCol, colors[kColorSeparator]);
  WriteAt("Filter: ", view.statusRow, kFilterLabelCol, colors[kColorSeparator]);
  WriteAt(kCountLabel, view.statusRow, kCountLabelCol, colors[kColorSeparator]);
}

void DrawStatus() {
  // Blank to the row's end: the file window names a file in a longer path.
  const size_t rest = static_cast<size_t>(std::max(screenCols - view.pathCol + 1, 0));
  WriteAt(PadRight(ShownPath(session.workPath), rest), view.pathRow, view.pathCol,
          colors[kColorStartDir]);
  // jumpName may hold a whole host name; its end is what was typed last.
  const std::string jump = TextRightCells(session.jumpName, kJumpCells);
  WriteAt(PadRight(jump, kJumpCells), view.jumpRow, view.jumpCol, colors[kColorTypeAhead]);
  CursorTo(view.jumpCol + static_cast<int>(TextWidth(jump)), view.jumpRow);
  const int level = tree.cursorNode ? tree.cursorNode->level : 0;
  // Five cells: room for the levels of the deepest trees, up to "Filter: ".
  WriteAt(PadRight(NumberToText(level, 2), 5), view.statusRow, kLevelCol, colors[kColorSeparator]);
  WriteAt(PadRight(TextLeftCells(view.selectFilter, kFilterCells), kFilterCells), view.statusRow, kFilterCol,
          colors[kColorSeparator]);
  WriteCount();
  WriteTreeAge();
  DrawKeyBar();
}

KeptKeyBar::KeptKeyBar(const KeyBar* bar) : old_(view.keyBar) {
  view.keyBar = bar;
  DrawKeyBar();
}

KeptKeyBar::~KeptKeyBar() {
  view.keyBar = old_;
  DrawKeyBar();
}

namespace {

// The entry as the bar shows it, without the key colour's markers.
std::string ShownEntry(const KeyBarEntry& entry) {
  std::string text = EntryText(entry);
  std::erase(text, kKeyMarker);
  return text;
}

// The blanks before the bar's text: it is centred on the row.
int BarIndent(const KeyBar& bar) {
  size_t cells = 0;
  for (const KeyBarEntry& entry : bar.entries) cells += TextWidth(ShownEntry(entry));
  if (!bar.entries.empty()) cells += (bar.entries.size() - 1) * TextWidth(bar.gap);
  const auto width = static_cast<size_t>(screenCols);
  return cells >= width ? 0 : static_cast<int>((width - cells) / 2);
}

}  // namespace

std::vector<KeySpot> KeyBarSpots(const KeyBar& bar) {
  std::vector<KeySpot> spots;
  int col = BarIndent(bar) + 1;
  for (const KeyBarEntry& entry : bar.entries) {
    if (&entry != &bar.entries.front()) col += static_cast<int>(TextWidth(bar.gap));
    const std::string shown = ShownEntry(entry);
    const int cells = static_cast<int>(TextWidth(shown));
    if (const KeyWord key = KeyOfName(entry.key); key != 0 && cells > 0)
      spots.push_back({col, col + cells - 1, key, shown});
    col += cells;
  }
  return spots;
}

void DrawKeyBar() {
  const KeyBar& bar = view.keyBar ? *view.keyBar : kCursorKeysBar;
  const std::string text = CharString(static_cast<size_t>(BarIndent(bar)), U' ') + KeyBarText(bar);
  const auto markers = static_cast<size_t>(std::ranges::count(text, kKeyMarker));
  WriteMarked(PadRight(text, static_cast<size_t>(screenCols) + markers), screenRows, 1,
              colors[kColorKeyBar], colors[kColorKeyName]);
  SetKeySpots(screenRows, KeyBarSpots(bar));
}

// ---- The view -----------------------------------------------------------------

void SetTreeView(int left, int top, int right, int bottom, bool framed) {
  view.viewRect = {left, top, right, bottom};
  view.viewScreenCols = screenCols;
  view.viewTop = top - 1;
  view.pageRows = bottom - top + 1;
  view.viewFramed = framed;
  if (framed) {
    view.viewTop = top;
    view.pageRows -= 2;
  }
  view.viewLeft = left - 1;
  view.viewWidth = right - left + 1;
  view.firstJoinCol = view.viewLeft + 5;
  int s = view.firstJoinCol;
  while (s + Slot() <= view.viewLeft + view.viewWidth) s += Slot();
  view.lastJoinCol = s - 1;
  view.firstLine = 1;
  view.lastLine = view.pageRows;
  view.firstCol = 1;
  view.lastCol = view.viewWidth;
}

void RedrawAfterEdit() {
  ScrollToCursor();
  RedrawTree();
}

void ClearTreeView() {
  const TreeView::Rect& rect = view.viewRect;
  ScrollArea(true, 0, colors[kColorText], rect.left, rect.top, rect.right, rect.bottom);
}

DirNode* FirstNodeOfLine(int32_t line) {
  if (!tree.treeRoot || line < 1 || line > tree.lineCount) return nullptr;
  if (line == 1) return tree.treeRoot->firstChild;
  // Down the tree: among a node's children the last one starting at or
  // before line holds it.  Every node on the way starts before line.
  DirNode* node = tree.treeRoot;
  for (;;) {
    DirNode* child = node->firstChild;
    if (!child) return nullptr;
    while (child->nextSibling && child->nextSibling->line <= line) child = child->nextSibling;
    if (child->line == line) return child;  // not a first child: it starts the line
    node = child;
  }
}

void DrawTreeLines(int32_t from, int32_t to) {
  if (from <= view.firstLine && to >= view.lastLine) view.viewDirty = false;
  from = std::max(from, view.firstLine);
  to = std::min(to, view.lastLine);
  if (tree.treeRoot) {
    if (from <= 1 && to >= 1 && view.firstCol == 1) DrawRootSlot();
    if (from <= to) DrawOutlineLines(from, to);
  }
  if (view.viewFramed) DrawColumnMarks();
}

void RedrawTree() {
  ClearTreeView();
  DrawTreeLines(view.firstLine, view.lastLine);
}

void PageViewUp() {
  if (view.firstLine < 2) return;
  view.firstLine = view.pageRows < view.firstLine ? view.firstLine - view.pageRows : 1;
  view.lastLine = view.firstLine + view.pageRows - 1;
  view.viewDirty = true;
}

void PageViewDown() {
  if (tree.lineCount < view.firstLine + view.pageRows) return;
  view.firstLine += view.pageRows;
  view.lastLine += view.pageRows;
  view.viewDirty = true;
}

void ScrollToCursor() {
  const DirNode* n = tree.cursorNode;
  if (!n) return;
  const int32_t oldFirstCol = view.firstCol;
  while (view.lastCol - Slot() < NodeColumn(n)) {
    view.firstCol += Slot();
    view.lastCol += Slot();
  }
  while (NodeColumn(n) < view.firstCol) {
    view.firstCol -= Slot();
    view.lastCol -= Slot();
  }
  if (view.firstCol != oldFirstCol) view.viewDirty = true;
  // A view that is redrawn anyway is not scrolled row by row: the rows would
  // be drawn at the new columns among rows still showing the old ones.
  if (n->line < view.firstLine) {
    const int32_t d = view.firstLine - n->line;
    if (d > view.pageRows / 2) {
      while (n->line < view.firstLine) PageViewUp();
    } else if (view.firstLine > 1) {
      view.firstLine -= d;
      view.lastLine -= d;
      if (!view.viewDirty) {
        ScrollTreeRows(false, static_cast<int>(d));
        DrawTreeLines(view.firstLine, view.firstLine + d);
      }
    }
  }
  if (n->line > view.lastLine) {
    const int32_t d = n->line - view.lastLine;
    if (d > view.pageRows / 2) {
      // PageViewDown stops at the last page (lineCount); a node beyond it
      // must not keep the loop going.
      for (int32_t before = 0; n->line > view.lastLine && before != view.firstLine;) {
        before = view.firstLine;
        PageViewDown();
      }
    } else if (view.firstLine < tree.lineCount) {
      view.firstLine += d;
      view.lastLine += d;
      if (!view.viewDirty) {
        ScrollTreeRows(true, static_cast<int>(d));
        DrawTreeLines(view.lastLine - d, view.lastLine);
      }
    }
  }
}

bool NodeNamePosition(const DirNode* node, int& row, int& col) {
  if (!node || node->line < view.firstLine || node->line > view.lastLine || NodeColumn(node) < view.firstCol ||
      NodeColumn(node) > view.lastCol - Slot())
    return false;
  row = ScreenRowOf(node->line);
  col = node == tree.treeRoot ? view.viewLeft + 1 : ScreenColOf(NodeColumn(node) + 2);
  return true;
}

namespace {

// The level whose slot holds outline column col (the root's is columns 1..4).
int LevelAtColumn(int32_t col) {
  return col < ColumnOfLevel(1) ? 0 : static_cast<int>((col - ColumnOfLevel(1)) / Slot()) + 1;
}

// The nodes of outline line, each a level deeper: the root too on line 1.
DirNode* NodeOfLineAtLevel(int32_t line, int level) {
  if (line == 1 && level == 0) return tree.treeRoot;
  for (DirNode* node = FirstNodeOfLine(line); node; node = node->firstChild)
    if (node->level == level) return node;
  return nullptr;
}

}  // namespace

DirNode* NodeAtCell(int row, int col) {
  if (row <= view.viewTop || row > view.viewTop + view.pageRows) return nullptr;
  if (col <= view.viewLeft || col > view.viewLeft + view.viewWidth) return nullptr;
  const int32_t line = view.firstLine + (row - view.viewTop - 1);
  const int32_t outlineCol = view.firstCol + (col - view.viewLeft - 1);
  DirNode* node = NodeOfLineAtLevel(line, LevelAtColumn(outlineCol));
  int nameRow = 0, nameCol = 0;
  return NodeNamePosition(node, nameRow, nameCol) ? node : nullptr;
}

void DrawCursorNode(bool withBar) {
  const DirNode* n = tree.cursorNode;
  if (!n) return;
  if (withBar && view.viewDirty) RedrawTree();
  int row = 0, col = 0;
  if (!NodeNamePosition(n, row, col)) return;
  const std::string name = ShownName(n);
  if (n == tree.treeRoot) {
    // The root's bar covers its own three characters only: a bar of 12 would
    // hide its first child, which shares the line.
    WriteAt(name, row, col, withBar ? colors[kColorCursorBar] : n->color);
    return;
  }
  if (withBar) {
    WriteAt(PadRight(name, NameCells()), row, col, colors[kColorCursorBar]);
    return;
  }
  const size_t length = TextWidth(name);
  WriteAt(name, row, col, n->color);
  WriteAt(CharString(NameCells() - length, n->firstChild ? U'─' : U' '), row,
          col + static_cast<int>(length), colors[kColorText]);
}

void MoveCursorTo(DirNode* node) {
  DrawCursorNode(false);
  if (node) {
    tree.cursorNode = node;
    ScrollToCursor();
  }
  DrawCursorNode(true);
}

void RedrawScreen() {
  DrawScreenFrame();
  DrawStatus();
  RedrawTree();
  DrawCursorNode(true);
}

void RelayoutKeep(int left, int top, int right, int bottom, bool framed) {
  const int32_t keptLine = view.firstLine, keptCol = view.firstCol;
  ClearTreeView();
  SetTreeView(left, top, right, bottom, framed);
  view.firstLine = keptLine;
  view.firstCol = keptCol;
  view.lastLine = view.firstLine + view.pageRows - 1;
  view.lastCol = view.firstCol + view.viewWidth - 1;
  ScrollToCursor();
  DrawTreeLines(view.firstLine, view.lastLine);
  DrawCursorNode(true);
}

void RelayoutReset(int left, int top, int right, int bottom, bool framed) {
  ClearTreeView();
  SetTreeView(left, top, right, bottom, framed);
  ScrollToCursor();
  RedrawTree();
  DrawCursorNode(true);
}

void CentreCursorOn(std::string_view path) {
  if (DirNode* found = FindNode(path)) tree.cursorNode = found;
  if (!tree.cursorNode) tree.cursorNode = tree.treeRoot;
  if (!tree.cursorNode) return;
  view.firstLine = tree.cursorNode->line - view.pageRows / 2;
  if (view.firstLine < 1 || view.pageRows >= tree.lineCount) view.firstLine = 1;
  view.lastLine = view.firstLine + view.pageRows - 1;
}

void PlaceCursorAt(std::string_view path) {
  CentreCursorOn(path);
  if (tree.cursorNode) RedrawAfterCommand(kRedrawOutline);
}

void RedrawAfterCommand(TreeRedraw changed) {
  switch (changed) {
    case kRedrawNothing: break;
    case kRedrawCursorLine:
      if (tree.cursorNode) DrawTreeLines(tree.cursorNode->line, tree.cursorNode->line);
      DrawCursorNode(true);
      break;
    case kRedrawOutline:
      RedrawAfterEdit();
      DrawCursorNode(true);
      break;
    case kRedrawFrame: RedrawScreen(); break;
  }
}

// ---- Line modes and the terminal's size ------------------------------------------

TreeRedraw ToggleLines() {
  // The terminal's full height plays the part of the 8x8-font mode; a
  // terminal of 24 or 25 lines has nothing to switch to.
  if (terminalRows <= kShortScreenRows) return kRedrawNothing;
  if (screenRows > kShortScreenRows) {
    UseLines25();
  } else {
    UseLinesFull();
  }
  RelayoutKeep(1, 2, screenCols, screenRows - 5, true);
  return kRedrawFrame;
}

void FollowScreenSize() {
  // The view keeps its left edge and its distance from the right edge (the
  // track mode keeps a file list there).
  const TreeView::Rect& rect = view.viewRect;
  const int rightMargin = view.viewScreenCols - rect.right;
  const int right = std::max(rect.left + 2 * Slot(), screenCols - rightMargin);
  RelayoutKeep(rect.left, rect.top, right, screenRows - 5, view.viewFramed);
  RedrawScreen();
}

// ---- Scan progress -----------------------------------------------------------

namespace {

constexpr uint64_t kProgressFlushMs = 50;

// The path without the drive ("\UTIL\A"), blank for the root.
std::string ProgressText(const DirNode* node) {
  const std::string path = PathOfNode(node);
  return node->parent ? path.substr(2) : std::string();
}

void WriteProgress(const DirNode* node) {
  WriteAt(ShownPath(ProgressText(node)), screenRows - 3, 2, colors[kColorStartDir]);
}

}  // namespace

// Only what is sent to the terminal can be seen, and sending is done only
// now and then, so the row is written when it is sent, and once more at the
// end.
void ShowScanProgress(const DirNode* reached) {
  if (!reached) {
    if (view.progressNode) WriteProgress(view.progressNode);
    view.progressNode = nullptr;
    return;
  }
  view.progressNode = reached;
  const uint64_t now = NowMs();
  if (now - view.progressSentMs < kProgressFlushMs) return;
  view.progressSentMs = now;
  WriteProgress(reached);
  ScreenFlush();
}
