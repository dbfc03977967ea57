// The tree key loop: cursor moves, the jump by name for typed characters, and
// the command keys of the three tree modes (browse, target choice, track).
#pragma once

#include <cstdint>

#include "screen/screen.h"
#include "treeview/tree_view.h"


// Runs until Enter or Esc and returns that character (0Dh or 1Bh).  On return
// jumpName is empty and workPath holds the path of cursorNode.
char32_t TreeKeyLoop();

// The moves; each ends with jumpName empty.
void MoveDown();
void MoveUp();
void MoveLeft();
void MoveRight();
void MovePageUp();
void MovePageDown();
// Steps from cursorNode along the outline to the next (else previous) node of
// level; true when one was met, which is then cursorNode.
bool FindLevel(int level, bool forward);

// The handlers of the three modes: each runs the key's command in its mode
// (treeview/tree_commands.h).
TreeRedraw BrowseKeys(KeyWord key);
TreeRedraw TargetKeys(KeyWord key);
TreeRedraw TrackKeys(KeyWord key);
// A tree mode for the life of the keeper: its command handler, the handler
// of cursor moves and the key bar; the mode before comes back when it goes
// (its bar is the caller's to draw).
class KeptTreeMode {
 public:
  KeptTreeMode(TreeKeyHandler handler, CursorMovedHandler moved, const KeyBar* bar)
      : handler_(view.treeKeyHandler, handler),
        moved_(view.cursorMovedHandler, moved),
        bar_(view.keyBar, bar) {}

 private:
  Kept<TreeKeyHandler> handler_;
  Kept<CursorMovedHandler> moved_;
  Kept<const KeyBar*> bar_;
};

// F2: a new scan; the cursor goes back to its directory, or to the nearest
// ancestor that still exists.
TreeRedraw Rescan();
