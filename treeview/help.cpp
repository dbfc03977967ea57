/*
 * Holds the key tables of four modes and shows one of them in a framed window. Each table is bound
 * to a top row in a HelpPage, and the window's height follows from the number of rows. ShowHelp
 * builds a HelpScreen, waits for a key and lets the destructor take the window down. The bar and
 * cursor are restored by the object's members, so that happens even when no window opened.
 */
#include "treeview/help.h"

#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "screen/windows.h"
#include "treeview/tree_draw.h"

namespace {

// Rows 7 of the target choice's help and 12 of the file window's have "═>"
// where the others have "=>": the key they describe ends the mode.
constexpr std::string_view kBrowseRows[] = {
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

constexpr std::string_view kTargetRows[] = {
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

constexpr std::string_view kTrackRows[] = {
    "Esc      => Exits this mode                F1  => This help screen",
    "↑ ↓ ← →  => Move cursor on tree         Alt-X  => exit program",
    "Ctrl-S   => Cumulated directory size   Ctrl-U  => Show disk free space",
    "◄┘       => View directory contents",
};

// The spacer row holds one blank, not an empty string. Adding or removing a row in a table moves
// the window's bottom edge, which the tests state as a number.
constexpr std::string_view kFilesRows[] = {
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

}  // namespace

// The extern declarations in the header give these constants external linkage; const alone would
// keep them local. Each page only views its table, which lives as long as the program.
const HelpPage helpBrowse{kBrowseRows, 4};
const HelpPage helpTarget{kTargetRows, 4};
const HelpPage helpTrack{kTrackRows, 10};
const HelpPage helpFiles{kFilesRows, 4};

HelpScreen::HelpScreen(const HelpPage& page) : bar_(&kHelpBar) {
  // The members are built before this body runs, so cursor_ exists before the cursor is hidden.
  CursorHide();
  const int shift = ColShift();
  // One row for each text and one for the bottom frame: 13 rows from top 4 end at 18, 4 rows from
  // top 10 at 15.
  const int bottom = page.top + static_cast<int>(page.rows.size()) + 1;
  // Columns 4 to 77 are for 80 columns and shift on wider screens. Without a window no text is
  // written, and ShowHelp still waits for its key.
  if (!OpenWindow(window_, 4 + shift, page.top, 77 + shift, bottom, colors[kColorKeyBar],
                  colors[kColorHelpFrame], colors[kColorHelpTitle], " HELP "))
    return;
  int row = page.top;
  // Written at screen positions, not window ones. The row is raised first to skip the top frame,
  // and column 6 leaves a blank after the frame at 4.
  for (const std::string_view text : page.rows) WriteAt(text, ++row, 6 + shift, colors[kColorKeyBar]);
}

// The window goes first, in this body; the members are destroyed afterwards, cursor_ before bar_.
HelpScreen::~HelpScreen() {
  if (!window_) return;
  // Takes off whichever window is on top, so anything opened over the help must be closed before
  // this runs.
  WindowRemoveTop();
  WindowFree(window_);
}

void ShowHelp(const HelpPage& page) {
  // Needs a name: an unnamed temporary would be destroyed, and its window closed, before the wait.
  const HelpScreen help(page);
  // The key that closes the help, and any other waiting, does nothing else.
  WaitKey(0, true);
}
