/*
 * Checks the help pages on a headless screen: the window's edges and texts, the wording of chosen
 * rows, the state left after closing, and the place on a wide screen. Positions are written out as
 * numbers, so a change to a table or to the window's layout must be matched here.
 */
#include "treeview/help.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/screen.h"
#include "screen/text.h"
#include "treeview/view_testing.h"

namespace {

using view_testing::Row;
using view_testing::TreeScreen;

struct HelpCase {
  const HelpPage& page;
  int bottom;  // the screen row of the window's bottom edge
};

TEST(HelpTest, WindowHoldsTheRowsOfTheTable) {
  // Each bottom is top plus rows plus 1: helpTarget has 11 rows from top 4, giving 16.
  const HelpCase cases[] = {{helpBrowse, 18}, {helpTarget, 16}, {helpTrack, 15}, {helpFiles, 18}};
  TreeScreen screen({"DOS"});
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.page.rows[0]);
    // Built inside the loop so that each page's window closes before the next one opens.
    const HelpScreen help(c.page);
    const int top = c.page.top;
    EXPECT_EQ(ReadScreen(1, top, 4), "╒");
    // The 74 cells from column 4 to 77 are the whole top edge, so the title may stand anywhere in
    // it.
    EXPECT_NE(ReadScreen(74, top, 4).find(" HELP "), std::string::npos);
    EXPECT_EQ(ReadScreen(1, c.bottom, 77), "╛");
    int row = top;
    for (const std::string_view text : c.page.rows) {
      // TextLength rather than size(), because arrows and frame characters take several bytes in
      // UTF-8 but one cell each.
      EXPECT_EQ(ReadScreen(static_cast<int>(TextLength(text)), ++row, 6), text);
      EXPECT_EQ(CellAt(row, 6).attr, colors[kColorKeyBar]);
    }
    EXPECT_EQ(Row(25), PadRight(std::string(32, ' ') + " Press any key ", 80));
  }
}

TEST(HelpTest, RowsAsTheKeysAreNamed) {
  EXPECT_EQ(helpBrowse.rows[0], "↑ ↓ ← →      => Move cursor on tree     F1  => This help screen");
  // The prefix length is taken in bytes from the same literal, as substr counts bytes.
  EXPECT_EQ(helpBrowse.rows[6].substr(0, std::string_view("◄┘           =>").size()),
            "◄┘           =>");
  EXPECT_EQ(helpTarget.rows[6].substr(0, std::string_view("◄┘           ═>").size()),
            "◄┘           ═>");
  EXPECT_EQ(helpFiles.rows[10], " ");
  EXPECT_EQ(helpFiles.rows[11].substr(0, std::string_view("◄┘     ═>").size()), "◄┘     ═>");
  EXPECT_EQ(helpTrack.rows[3], "◄┘       => View directory contents");
  for (const HelpPage* page : {&helpBrowse, &helpTarget, &helpFiles})
    EXPECT_LE(TextLength(page->rows[0]), 70u);
}

TEST(HelpTest, AnyKeyClosesAndTheScreenComesBack) {
  TreeScreen screen({"DOS", "UTIL", " A"});
  const std::string before = ScreenText();
  const CursorState cursor = CurrentCursor();
  // Queued beforehand, since ShowHelp does not return until it has read a key.
  HeadlessQueueKey(MakeKey(0x1E, U'a'));
  HeadlessQueueKey(MakeKey(0x30, U'b'));  // waiting too: discarded with it
  ShowHelp(helpBrowse);
  EXPECT_EQ(ScreenText(), before);
  EXPECT_EQ(CurrentCursor().row, cursor.row);
  EXPECT_EQ(CurrentCursor().col, cursor.col);
  EXPECT_EQ(CurrentCursor().visible, cursor.visible);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(view.keyBar, &kBrowseBar);
}

TEST(HelpTest, WideScreensCentreTheWindow) {
  TreeScreen screen({"DOS"}, 25, 120);
  const HelpScreen help(helpTrack);
  // At 120 columns everything moves right by 20: the left edge from 4 to 24, the right from 77 to
  // 97 and the text from 6 to 26.
  EXPECT_EQ(ReadScreen(1, 10, 24), "╒");
  EXPECT_EQ(ReadScreen(1, 15, 97), "╛");
  EXPECT_EQ(ReadScreen(3, 11, 26), "Esc");
}

}  // namespace
