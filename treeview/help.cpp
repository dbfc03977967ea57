#include "treeview/help.h"

#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "screen/windows.h"
#include "treeview/tree_draw.h"

// Rows 7 of helpTarget and 12 of helpFiles have "═>" where the others have
// "=>": the key they describe ends the mode.
const std::string_view helpBrowse[13] = {
    "↑ ↓ ← →      => Move cursor on tree     F1  => This help screen",
    "Home         => Move cursor to root     F2  => Rescan disk",
    "End          => Move cursor to last     F3  => Change disk",
    "PgUp, PgDn   => Move cursor one page    F4  => Rename directory",
    "Ctrl-Home    => Go to start directory   F5  => Create directory",
    "Alt-F5       => Show user screen        F6  => Delete empty directory",
    "◄┘           => Change directory for    F7  => Reorder directories",
    "                highlighted and exits.  F8  => View directory contents",
    "Esc, Alt-X   => Exits and DO NOT        F9  => Go to file's directory",
    "                CHANGE SUB-DIRECTORY.   F10 => Toggle 25 - 43/50 lines",
    "Ctrl-D       => call DOS             Ctrl-U => Show disk free space",
    "Ctrl-K       => kill directories     Ctrl-L => repeat last search",
    "Ctrl-S       => Cumulated dir size   Ctrl-T => track directory",
};

const std::string_view helpTarget[11] = {
    "↑ ↓ ← →      => Move cursor on tree     F1  => This help screen",
    "Home         => Move cursor to root     F2  => Rescan disk",
    "End          => Move cursor to last     F3  => Change disk",
    "PgUp, PgDn   => Move cursor one page    F4  => Rename directory",
    "Ctrl-Home    => Go to start directory   F5  => Create directory",
    "                                        F6  => Delete empty directory",
    "◄┘           ═> Choice directory        F7  => Reorder directories",
    "                                        F10 => Toggle 25 - 43/50 lines",
    "Esc, Alt-X   => Exits this choice    Alt-F5 => Show user screen",
    "Ctrl-K       => kill directories     Ctrl-U => Show disk free space",
    "Ctrl-S       => Cumulated dir size   Ctrl-L => repeat last search",
};

const std::string_view helpTrack[4] = {
    "Esc      => Exits this mode                F1  => This help screen",
    "↑ ↓ ← →  => Move cursor on tree         Alt-X  => exit program",
    "Ctrl-S   => Cumulated directory size   Ctrl-U  => Show disk free space",
    "◄┘       => View directory contents",
};

const std::string_view helpFiles[13] = {
    "Esc    => Exits this mode           Alt-X  => exit program",
    "A      => change Attributes file(s) F10    => (un)Zoom",
    "C      => Copy file(s)              Alt-F  => change select filter",
    "D      => Delete file(s)            Alt-F5 => show user screen",
    "E      => Edit highlighted file",
    "M      => Move file(s)              Ctrl-D => call DOS",
    "R      => Rename file(s)            Ctrl-U => Show disk free space",
    "S      => Sort files (in window)",
    "X      => eXecute highlighted file  Space  => (un)tag highlighted file",
    "Alt-R  => Reverse all tags          Alt-S  => Suppress all tags",
    " ",
    "◄┘     ═> View highlighted file with ARCHIVER program if .ARC,",
    "          .ARJ, .PAK, .LZH, .ZIP or ZOO, else by BROWSER program",
};

HelpScreen::HelpScreen(int rows, int top, const std::string_view* table) : bar_(&kHelpBar) {
  CursorHide();
  const int shift = ColShift();
  if (OpenWindow(window_, 4 + shift, top, 77 + shift, top + rows + 1, colors[kColorKeyBar],
                 colors[kColorHelpFrame], colors[kColorHelpTitle], " HELP ")) {
    for (int i = 1; i <= rows; ++i) WriteAt(table[i - 1], top + i, 6 + shift, colors[kColorKeyBar]);
  }
}

HelpScreen::~HelpScreen() {
  if (!window_) return;
  WindowRemoveTop();
  WindowFree(window_);
}

void ShowHelp(int rows, int top, const std::string_view* table) {
  const HelpScreen help(rows, top, table);
  // The key that closes the help, and any other waiting, does nothing else.
  WaitKey(0, true);
}
