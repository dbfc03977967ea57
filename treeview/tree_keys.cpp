#include "treeview/tree_keys.h"

#include <algorithm>
#include <string>
#include <vector>

#include "frame/core/globals.h"
#include "frame/core/screen_modes.h"
#include "frame/core/settings.h"
#include "screen/colors.h"
#include "screen/text.h"
#include "tree/dir_tree.h"
#include "tree/scan.h"
#include "treeview/help.h"
#include "treeview/jump.h"
#include "treeview/tree_commands.h"
#include "treeview/tree_draw.h"

TreeKeyHandler treeKeyHandler = nullptr;
TreeKeyHandler cursorMovedHandler = nullptr;

namespace {

constexpr size_t kJumpNameBytes = 255;  // a host name
constexpr char32_t kEsc = 0x1B, kEnter = 0x0D, kBackspace = 0x08;

// ---- Moves -----------------------------------------------------------------

// The deepest node of line: the one before the next line's first node.
DirNode* LastNodeOfLine(int32_t line) {
  if (line >= lineCount) return lastNode;
  DirNode* next = FirstNodeOfLine(line + 1);
  return next ? next->prev : lastNode;
}

void MoveCursorAndClear(DirNode* node) {
  MoveCursorTo(node);
  jumpName.clear();
}

void TypeNameChar(char32_t ch) {
  if (ch == kBackspace) {
    if (!jumpName.empty()) jumpName = TextLeft(jumpName, TextLength(jumpName) - 1);
    JumpToName(jumpName);
    return;
  }
  const std::string typed = EncodeUtf8(UpperChar(ch));
  if (jumpName.size() + typed.size() > kJumpNameBytes) return;
  jumpName += typed;
  JumpToName(jumpName);
  // The typed name only grows while some directory matches it.
  if (!jumpFound) jumpName.resize(jumpName.size() - typed.size());
}

}  // namespace

void BrowseKeys(KeyWord key) { RunTreeCommand(kTreeBrowse, key); }
void TargetKeys(KeyWord key) { RunTreeCommand(kTreeTarget, key); }
void TrackKeys(KeyWord key) { RunTreeCommand(kTreeTrack, key); }

bool FindLevel(int level, bool forward) {
  if (!cursorNode) return false;
  for (DirNode* p = forward ? cursorNode->next : cursorNode->prev; p;
       p = forward ? p->next : p->prev) {
    if (p->level == level) {
      cursorNode = p;
      return true;
    }
  }
  return false;
}

void MoveDown() {
  if (!cursorNode) return;
  DrawCursorNode(false);
  if (cursorNode->nextSibling) {
    cursorNode = cursorNode->nextSibling;
  } else {
    // The next directory below in this column; else the first child; else
    // the next one further down in a column to the left.
    for (int lvl = cursorNode->level;; --lvl) {
      if (FindLevel(lvl, true)) break;
      if (cursorNode->firstChild) {
        cursorNode = cursorNode->firstChild;
        break;
      }
      if (lvl <= 1) break;
    }
  }
  ScrollToCursor();
  DrawCursorNode(true);
  jumpName.clear();
}

void MoveUp() {
  if (!cursorNode) return;
  DrawCursorNode(false);
  DirNode* p = cursorNode->prev;
  if (p) {
    if (p->nextSibling == cursorNode) {
      cursorNode = p;  // a childless previous sibling
    } else if (p == treeRoot) {
      cursorNode = treeRoot;
    } else {
      int lvl = cursorNode->level;
      const int32_t start = cursorNode->line;
      for (;;) {
        if (FindLevel(lvl, false)) {
          if (cursorNode->line < start) break;
        } else if (lvl > 1) {
          --lvl;
        } else {
          break;
        }
      }
    }
  }
  ScrollToCursor();
  DrawCursorNode(true);
  jumpName.clear();
}

void MoveLeft() {
  // At the root the cursor stays, but the key is a move all the same.
  jumpName.clear();
  if (!cursorNode || cursorNode == treeRoot) return;
  if (cursorNode->parent == treeRoot) {
    MoveUp();
  } else {
    MoveCursorAndClear(cursorNode->parent);
  }
}

void MoveRight() {
  if (cursorNode && cursorNode->next) MoveCursorTo(cursorNode->next);
  jumpName.clear();
}

void MovePageUp() {
  if (!cursorNode) return;
  const int32_t t = std::max<int32_t>(1, cursorNode->line - pageRows);
  DirNode* p = LastNodeOfLine(t);
  while (p->parent && p->parent->line == t && p->level > cursorNode->level) p = p->parent;
  PageViewUp();
  MoveCursorTo(p);
  jumpName.clear();
}

void MovePageDown() {
  if (!cursorNode) return;
  const int32_t t = std::min<int32_t>(lineCount, cursorNode->line + pageRows);
  DirNode* p = FirstNodeOfLine(t);
  if (p) {
    while (p->firstChild && p->level < cursorNode->level) p = p->firstChild;
    PageViewDown();
    MoveCursorTo(p);
  }
  jumpName.clear();
}

void Rescan() {
  std::string path = workPath;
  BuildTree(false);
  SetNodeColor(startDir, colors[kColorStartDir]);
  while (!FindNode(path)) {
    const std::string before = path;
    CutLastComponent(path);
    if (path == before) break;  // a root that is not the tree's: give up
  }
  PlaceCursorAt(path);
  jumpName.clear();
}

char32_t TreeKeyLoop() {
  char32_t ch = 0;
  do {
    CursorPath();
    DrawStatus();
    DirNode* const old = cursorNode;
    const KeyWord key = ReadKeyWord();
    ch = KeyChar(key);
    if (key == kKeyResize) {
      FollowScreenSize();
    } else if (ch == 0) {
      const uint8_t scan = KeyScan(key);
      if (scan == KeyScan(AltKey('X'))) {
        // Every enclosing mode that reads the pushed key ends too.
        ch = kEsc;
        PushKey(AltKey('X'));
        break;
      }
      switch (scan) {
        case kScanHome: MoveCursorAndClear(treeRoot); break;
        case kScanUp: MoveUp(); break;
        case kScanPgUp: MovePageUp(); break;
        case kScanLeft: MoveLeft(); break;
        case kScanRight: MoveRight(); break;
        case kScanEnd: MoveCursorAndClear(lastNode); break;
        case kScanDown: MoveDown(); break;
        case kScanPgDn: MovePageDown(); break;
        case kScanCtrlHome: MoveCursorAndClear(FindNode(startDir)); break;
        default: break;
      }
    } else if (IsNameChar(ch)) {
      TypeNameChar(ch);
    }
    if (treeKeyHandler) treeKeyHandler(key);
    if (cursorNode != old && cursorMovedHandler) cursorMovedHandler(key);
  } while (ch != kEsc && ch != kEnter);
  jumpName.clear();
  CursorPath();
  return ch;
}
