// The file window: the files of the cursor's directory in a pick list beside
// the tree (or zoomed across the screen), where files are tagged and the
// commands on them are started; and the track mode, a preview of the
// cursor's files that follows the tree cursor.
#pragma once

#include <span>
#include <string_view>

#include "files/file_list.h"
#include "screen/screen.h"
#include "treeview/tree_commands.h"
#include "treeview/tree_view.h"

// One key of the file window.  An extended key (character 0) is matched by
// its scan code, any other by its character as a capital.  The label is the
// command's word on the file window's key bar ("" when the bar does not
// show it), with the key letter as a capital where the bar shows it inside
// the word.
struct FileCommand {
  KeyWord key;
  std::string_view label;
  FileProcedure run;
};
using FileCommands = std::span<const FileCommand>;

// Every key of the file window; a key without an entry moves the list or
// does nothing.
extern const FileCommands kFileWindowCommands;
const FileCommand* FindFileCommand(KeyWord key);
// The file window's key bar: the labelled commands.
extern const KeyBar kFileWindowBar;

// The tree's file commands: F8 (Tab is the view's "as F8"), Alt-F8, Alt-F
// and Ctrl-T.
extern const TreeCommands kFileCommands;

// Opens the window on session.workPath with the file name highlighted (empty: the
// first file); single: it closes after the first command.  True when it was
// left with Ctrl-L, asking the file search for the next match.
bool FileWindow(std::string_view name, bool single);
// Ctrl-T: the track mode, until Esc; the whole outline is drawn again after it.
TreeRedraw TrackMode();
