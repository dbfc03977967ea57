#include "treeview/tree_keys.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_reports.h"
#include "core/globals.h"
#include "core/screen_modes.h"
#include "core/settings.h"
#include "screen/colors.h"
#include "screen/text.h"
#include "tree/dir_tree.h"
#include "tree/freshness.h"
#include "tree/scan.h"
#include "treeview/help.h"
#include "treeview/jump.h"
#include "treeview/tree_commands.h"
#include "treeview/tree_draw.h"


namespace {

constexpr size_t kJumpNameBytes = 255;  // a host name
constexpr char32_t kEsc = 0x1B, kEnter = 0x0D, kBackspace = 0x08;

// ---- Moves -----------------------------------------------------------------

// The deepest node of line: the one before the next line's first node.
DirNode* LastNodeOfLine(int32_t line) {
  if (line >= tree.lineCount) return tree.lastNode;
  DirNode* next = FirstNodeOfLine(line + 1);
  return next ? next->prev : tree.lastNode;
}

void MoveCursorAndClear(DirNode* node) {
  MoveCursorTo(node);
  session.jumpName.clear();
}

void TypeNameChar(char32_t ch) {
  if (ch == kBackspace) {
    RemoveLastChar(session.jumpName);
    JumpToName(session.jumpName);
    return;
  }
  const std::string typed = EncodeUtf8(UpperChar(ch));
  if (session.jumpName.size() + typed.size() > kJumpNameBytes) return;
  session.jumpName += typed;
  JumpToName(session.jumpName);
  // The typed name only grows while some directory matches it.
  if (!view.jumpFound) session.jumpName.resize(session.jumpName.size() - typed.size());
}

// A click puts the cursor on the directory under it; a double click is
// Enter there.  A click beside every directory does nothing.
void ClickInOutline() {
  const MouseEvent click = LastMouseEvent();
  DirNode* node = NodeAtCell(click.row, click.col);
  if (!node) return;
  MoveCursorAndClear(node);
  if (click.action == MouseAction::kDoubleClick) PushKey(kKeyEnter);
}

// The cursor has come to rest in the browse (no key is waiting): its
// directory, changed on disk since it was listed, is listed again.  One
// stat when nothing changed; keys typed ahead do not wait for it.
void LookAtRestingDirectory() {
  if (view.treeKeyHandler != BrowseKeys || KeyWaiting()) return;
  if (!BringUpToDate(tree.cursorNode)) return;
  RedrawAfterEdit();
  DrawCursorNode(true);
  CursorPath();
  DrawStatus();
}

}  // namespace

TreeRedraw BrowseKeys(KeyWord key) { return RunTreeCommand(kTreeBrowse, key); }
TreeRedraw TargetKeys(KeyWord key) { return RunTreeCommand(kTreeTarget, key); }
TreeRedraw TrackKeys(KeyWord key) { return RunTreeCommand(kTreeTrack, key); }

bool FindLevel(int level, bool forward) {
  if (!tree.cursorNode) return false;
  for (DirNode* p = forward ? tree.cursorNode->next : tree.cursorNode->prev; p;
       p = forward ? p->next : p->prev) {
    if (p->level == level) {
      tree.cursorNode = p;
      return true;
    }
  }
  return false;
}

void MoveDown() {
  if (!tree.cursorNode) return;
  DrawCursorNode(false);
  if (tree.cursorNode->nextSibling) {
    tree.cursorNode = tree.cursorNode->nextSibling;
  } else {
    // The next directory below in this column; else the first child; else
    // the next one further down in a column to the left.
    for (int lvl = tree.cursorNode->level;; --lvl) {
      if (FindLevel(lvl, true)) break;
      if (tree.cursorNode->firstChild) {
        tree.cursorNode = tree.cursorNode->firstChild;
        break;
      }
      if (lvl <= 1) break;
    }
  }
  ScrollToCursor();
  DrawCursorNode(true);
  session.jumpName.clear();
}

void MoveUp() {
  if (!tree.cursorNode) return;
  DrawCursorNode(false);
  DirNode* p = tree.cursorNode->prev;
  if (p) {
    if (p->nextSibling == tree.cursorNode) {
      tree.cursorNode = p;  // a childless previous sibling
    } else if (p == tree.treeRoot) {
      tree.cursorNode = tree.treeRoot;
    } else {
      int lvl = tree.cursorNode->level;
      const int32_t start = tree.cursorNode->line;
      for (;;) {
        if (FindLevel(lvl, false)) {
          if (tree.cursorNode->line < start) break;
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
  session.jumpName.clear();
}

void MoveLeft() {
  // At the root the cursor stays, but the key is a move all the same.
  session.jumpName.clear();
  if (!tree.cursorNode || tree.cursorNode == tree.treeRoot) return;
  if (tree.cursorNode->parent == tree.treeRoot) {
    MoveUp();
  } else {
    MoveCursorAndClear(tree.cursorNode->parent);
  }
}

void MoveRight() {
  if (tree.cursorNode && tree.cursorNode->next) MoveCursorTo(tree.cursorNode->next);
  session.jumpName.clear();
}

void MovePageUp() {
  if (!tree.cursorNode) return;
  const int32_t t = std::max<int32_t>(1, tree.cursorNode->line - view.pageRows);
  DirNode* p = LastNodeOfLine(t);
  while (p->parent && p->parent->line == t && p->level > tree.cursorNode->level) p = p->parent;
  PageViewUp();
  MoveCursorTo(p);
  session.jumpName.clear();
}

void MovePageDown() {
  if (!tree.cursorNode) return;
  const int32_t t = std::min<int32_t>(tree.lineCount, tree.cursorNode->line + view.pageRows);
  DirNode* p = FirstNodeOfLine(t);
  if (p) {
    while (p->firstChild && p->level < tree.cursorNode->level) p = p->firstChild;
    PageViewDown();
    MoveCursorTo(p);
  }
  session.jumpName.clear();
}

TreeRedraw Rescan() {
  std::string path = session.workPath;
  if (!BuildTree(false, ShowScanProgress)) EndForLackOfMemory();
  SetNodeColor(session.startDir, colors[kColorStartDir]);
  while (!FindNode(path)) {
    const std::string before = path;
    CutLastComponent(path);
    if (path == before) break;  // a root that is not the tree's: give up
  }
  CentreCursorOn(path);
  session.jumpName.clear();
  return kRedrawOutline;
}

char32_t TreeKeyLoop() {
  char32_t ch = 0;
  do {
    CursorPath();
    DrawStatus();
    LookAtRestingDirectory();
    DirNode* const old = tree.cursorNode;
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
        case kScanHome: MoveCursorAndClear(tree.treeRoot); break;
        case kScanUp: MoveUp(); break;
        case kScanPgUp: MovePageUp(); break;
        case kScanLeft: MoveLeft(); break;
        case kScanRight: MoveRight(); break;
        case kScanEnd: MoveCursorAndClear(tree.lastNode); break;
        case kScanDown: MoveDown(); break;
        case kScanPgDn: MovePageDown(); break;
        case kScanCtrlHome: MoveCursorAndClear(FindNode(session.startDir)); break;
        case kScanMouse: ClickInOutline(); break;
        default: break;
      }
    } else if (IsNameChar(ch)) {
      TypeNameChar(ch);
    }
    // The command's redraw comes before the track mode's look at the files.
    if (view.treeKeyHandler) RedrawAfterCommand(view.treeKeyHandler(key));
    if (tree.cursorNode != old && view.cursorMovedHandler) view.cursorMovedHandler(key);
  } while (ch != kEsc && ch != kEnter);
  session.jumpName.clear();
  CursorPath();
  return ch;
}
