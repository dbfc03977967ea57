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
  const std::string_view* table;
  int rows, top;
};

TEST(HelpTest, WindowHoldsTheRowsOfTheTable) {
  const HelpCase cases[] = {
      {helpBrowse, 13, 4}, {helpTarget, 11, 4}, {helpTrack, 4, 10}, {helpFiles, 13, 4}};
  TreeScreen screen({"DOS"});
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.table[0]);
    const HelpScreen help(c.rows, c.top, c.table);
    EXPECT_EQ(ReadScreen(1, c.top, 4), "╒");
    EXPECT_NE(ReadScreen(74, c.top, 4).find(" HELP "), std::string::npos);
    EXPECT_EQ(ReadScreen(1, c.top + c.rows + 1, 77), "╛");
    for (int i = 1; i <= c.rows; ++i) {
      const std::string_view row = c.table[i - 1];
      EXPECT_EQ(ReadScreen(static_cast<int>(TextLength(row)), c.top + i, 6), row);
      EXPECT_EQ(CellAt(c.top + i, 6).attr, colors[kColorKeyBar]);
    }
    EXPECT_EQ(Row(25), PadRight(std::string(32, ' ') + " Press any key ", 80));
  }
}

TEST(HelpTest, RowsAsTheKeysAreNamed) {
  EXPECT_EQ(helpBrowse[0], "↑ ↓ ← →      => Move cursor on tree     F1  => This help screen");
  EXPECT_EQ(helpBrowse[6].substr(0, std::string_view("◄┘           =>").size()),
            "◄┘           =>");
  EXPECT_EQ(helpTarget[6].substr(0, std::string_view("◄┘           ═>").size()),
            "◄┘           ═>");
  EXPECT_EQ(helpFiles[10], " ");
  EXPECT_EQ(helpFiles[11].substr(0, std::string_view("◄┘     ═>").size()), "◄┘     ═>");
  EXPECT_EQ(helpTrack[3], "◄┘       => View directory contents");
  for (const std::string_view* table : {helpBrowse, helpTarget, helpFiles})
    EXPECT_LE(TextLength(table[0]), 70u);
}

TEST(HelpTest, AnyKeyClosesAndTheScreenComesBack) {
  TreeScreen screen({"DOS", "UTIL", " A"});
  const std::string before = ScreenText();
  const CursorState cursor = CurrentCursor();
  HeadlessQueueKey(MakeKey(0x1E, U'a'));
  HeadlessQueueKey(MakeKey(0x30, U'b'));  // waiting too: discarded with it
  ShowHelp(13, 4, helpBrowse);
  EXPECT_EQ(ScreenText(), before);
  EXPECT_EQ(CurrentCursor().row, cursor.row);
  EXPECT_EQ(CurrentCursor().col, cursor.col);
  EXPECT_EQ(CurrentCursor().visible, cursor.visible);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(view.keyBar, &kBrowseBar);
}

TEST(HelpTest, WideScreensCentreTheWindow) {
  TreeScreen screen({"DOS"}, 25, 120);
  const HelpScreen help(4, 10, helpTrack);
  EXPECT_EQ(ReadScreen(1, 10, 24), "╒");
  EXPECT_EQ(ReadScreen(1, 15, 97), "╛");
  EXPECT_EQ(ReadScreen(3, 11, 26), "Esc");
}

}  // namespace
