// The command keys of the three tree modes.  Each layer keeps its commands
// as named entries in an array of its own (the view's are below, the
// directory commands' in dirops, the file commands' in files); the program
// installs the arrays lowest layer first, and an entry installed later takes
// its key over in its modes.  The key bars of the tree modes (tree_draw.h)
// name these keys.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/screen.h"
#include "treeview/tree_view.h"

enum TreeMode : uint8_t { kTreeBrowse = 1, kTreeTarget = 2, kTreeTrack = 4 };
constexpr uint8_t kBrowse = kTreeBrowse, kTarget = kTreeTarget, kTrack = kTreeTrack;

struct TreeCommand {
  // An extended key (character 0) is matched by its scan code, any other key
  // by its character.
  KeyWord key;
  uint8_t modes;        // the TreeMode bits it works in
  TreeRedraw (*run)();  // carries the command out, says what it changed
};
using TreeCommands = std::span<const TreeCommand>;

// An entry for a command that leaves the tree screen as it found it (a
// help page, a report's window, a box or another program takes itself
// away again): it runs act and redraws nothing.
template <void (*act)()>
TreeRedraw RedrawingNothing() {
  act();
  return kRedrawNothing;
}

// The view's own commands: help, rescan, lines, the user screen, Tab and
// the repeated search.
extern const TreeCommands kViewCommands;

void InstallTreeCommands(TreeCommands commands);
// Back to no commands at all (the view's included).
void ClearTreeCommands();
// The command key runs in mode; nullptr when it has none.
const TreeCommand* FindTreeCommand(TreeMode mode, KeyWord key);
// Runs key's command in mode and gives back what it changed; a key without
// one does nothing.
TreeRedraw RunTreeCommand(TreeMode mode, KeyWord key);
