/*
 * Each move relinks existing nodes in place, so the cursor's pointer stays valid. A swap mends two
 * orders, the sibling chain and the outline's next/prev list, then renumbers, marks the tree
 * unsaved and redraws. Enter keeps the swaps made so far; Esc discards them by loading the tree
 * again.
 */
#include "dirops/reorder.h"

#include "core/error_reports.h"
#include "core/globals.h"
#include "screen/colors.h"
#include "screen/screen.h"
#include "tree/tree_edits.h"
#include "treeview/tree_draw.h"

namespace {

DirNode* PreviousSibling(const DirNode* node) {
  if (!node->parent || node->parent->firstChild == node) return nullptr;
  DirNode* s = node->parent->firstChild;
  while (s->nextSibling != node) s = s->nextSibling;
  return s;
}

// after follows before in the outline.
void Link(DirNode* before, DirNode* after) {
  before->next = after;
  if (after) after->prev = before;
}

void ShowCursorNode() {
  bool scrolled = false;
  while (tree.cursorNode->line < view.firstLine) {
    PageViewUp();
    scrolled = true;
  }
  while (tree.cursorNode->line > view.lastLine) {
    PageViewDown();
    scrolled = true;
  }
  if (!scrolled) RedrawTree();
  DrawCursorNode(true);
}

// Esc: the tree as the structure file (or a new scan) has it, for the
// caller to draw.
void ReloadTree() {
  // Set before the load, so that a load which has to scan can still leave the tree marked unsaved.
  tree.treeSaved = true;
  if (!LoadTree(ShowScanProgress)) EndForLackOfMemory();
  SetNodeColor(session.startDir, colors[kColorStartDir]);
  CentreCursorOn(session.startDir);
}

bool IsEnter(KeyWord key) { return key == kKeyEnter || KeyChar(key) == 0x0D; }
bool IsEsc(KeyWord key) { return key == kKeyEsc || KeyChar(key) == 0x1B; }

// A key of the mode other than Enter and Esc, which end it.
void ReorderKey(KeyWord key) {
  if (key == kKeyResize) {
    FollowScreenSize();
  } else if (key == ExtendedKey(kScanUp)) {
    // Moving up is the previous sibling moving down; the cursor stays on its node and travels with
    // it.
    DirNode* previous = PreviousSibling(tree.cursorNode);
    if (previous) {
      SwapWithNextSibling(previous);
    } else {
      Beep();
    }
  } else if (key == ExtendedKey(kScanDown)) {
    SwapWithNextSibling(tree.cursorNode->nextSibling ? tree.cursorNode : nullptr);
  }
}

// Reads the mode's keys until Enter or Esc, which it returns.
KeyWord RunReorderKeys() {
  for (;;) {
    const KeyWord key = ReadKeyWord();
    if (IsEnter(key) || IsEsc(key)) return key;
    ReorderKey(key);
  }
}

}  // namespace

void SwapWithNextSibling(DirNode* x) {
  if (!x || !x->nextSibling) {
    Beep();
    return;
  }
  DrawCursorNode(false);
  // Every neighbour is read before a link changes. In the outline P, X, Y, Y1, Y2, Q with x = X,
  // before is P, w is X, yLast is Y2 and u is Q; the result is P, Y, Y1, Y2, X, Q.
  DirNode* y = x->nextSibling;
  DirNode* c = PreviousSibling(x);
  DirNode* w = LastInSubtree(x);
  DirNode* yLast = LastInSubtree(y);
  DirNode* u = yLast->next;
  DirNode* before = x->prev;
  const int level = x->level;
  const int32_t line = x->line;
  if (c) {
    c->nextSibling = y;
  } else {
    x->parent->firstChild = y;
  }
  x->nextSibling = y->nextSibling;
  y->nextSibling = x;
  Link(before, y);
  Link(yLast, x);
  w->next = u;
  if (u) u->prev = w;
  // y now starts the changed stretch, so it takes the level and line x had.
  Renumber(y, level, line);
  tree.treeSaved = false;
  ShowCursorNode();
}

TreeRedraw ReorderMode() {
  const uint8_t barColor = colors[kColorCursorBar];
  colors[kColorCursorBar] = colors[kColorQuestionBox];
  DrawCursorNode(true);  // the mode's own bar
  const bool undone = IsEsc(RunReorderKeys());
  if (undone) ReloadTree();
  // Restored on both ways out, before the caller acts on the redraw asked for.
  colors[kColorCursorBar] = barColor;
  return undone ? kRedrawOutline : kRedrawCursorLine;
}
