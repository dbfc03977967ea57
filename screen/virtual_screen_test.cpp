/*
 * Writes cells to a headless screen and reads them back to check drawing, clipping, saving,
 * geometry and character widths. The fixture sets up a 25 by 80 screen before a test, while the
 * geometry tests pick their own sizes; the size and the cells are state that the free functions
 * share. WriteAt, SetCell and ScrollRect change the grid, and CellAt, ReadScreen and ScreenText
 * give it back as one cell, a run of cells or the whole text. Cells are addressed from 1, row
 * before column, but rectangles go left, top, right, bottom and CursorTo takes the column first.
 */
#include <gtest/gtest.h>

#include "screen/screen.h"
#include "screen/screen_internal.h"
#include "screen/wide_testing.h"

namespace {

class VirtualScreen : public testing::Test {
 protected:
  void SetUp() override { UseHeadlessScreen(25, 80); }

  // The characters of one row from col, count cells.
  static std::string Row(int row, int col = 1, int count = 80) {
    // ReadScreen takes the count first; Row puts it last so that it can default to a full row of
    // 80 cells.
    return ReadScreen(count, row, col);
  }
};

TEST_F(VirtualScreen, StartsBlankInNormalAttribute) {
  EXPECT_EQ(screenRows, 25);
  EXPECT_EQ(screenCols, 80);
  EXPECT_EQ(CellAt(1, 1), (Cell{U' ', 0x07}));
  EXPECT_EQ(CellAt(25, 80), (Cell{U' ', 0x07}));
  // Blank rows trim to nothing and newlines stand only between rows, so 25 rows leave 24 newlines.
  EXPECT_EQ(ScreenText(), std::string(24, '\n'));
}

TEST_F(VirtualScreen, WriteAtPutsOneCodePointPerCellAndCutsAtTheEdge) {
  // Five code points take columns 10 to 14 although most of them need several bytes, so column 15
  // must still hold the blank from the start.
  WriteAt("│é─▲x", 3, 10, 0x1F);
  EXPECT_EQ(Row(3, 10, 5), "│é─▲x");
  EXPECT_EQ(CellAt(3, 11), (Cell{U'é', 0x1F}));
  EXPECT_EQ(CellAt(3, 15), (Cell{U' ', 0x07}));

  // Only columns 77 to 80 are left, which is room for "abcd"; "ef" is dropped.
  WriteAt("abcdef", 5, 77, 0x70);
  EXPECT_EQ(Row(5, 77, 4), "abcd");
  EXPECT_EQ(CellAt(6, 1).ch, U' ');  // no wrap to the next row

  // x falls on column -1 and y on column 0, so z is the first character to land on the screen, in
  // column 1.
  WriteAt("xyz", 7, -1, 0x70);  // starts left of the screen
  EXPECT_EQ(Row(7, 1, 2), "z ");
  WriteAt("lost", 0, 1, 0x70);
  WriteAt("lost", 26, 1, 0x70);
  EXPECT_EQ(ScreenText().find("lost"), std::string::npos);
}

TEST_F(VirtualScreen, BadUtf8ShowsAsReplacementCharacters) {
  // The literal is split because "\xff" would otherwise take the following b as another hex digit.
  // The lone 0xff gives one replacement character, and so does the cut-off three-byte sequence at
  // the end, not one for each of its two bytes.
  WriteAt("a\xff" "b\xe2\x94", 1, 1, 0x07);
  EXPECT_EQ(Row(1, 1, 4), "a\uFFFDb\uFFFD");
}

TEST_F(VirtualScreen, WriteMarkedSwitchesAttributesOnControlA) {
  // The control-A bytes take no cell: "F1" fills columns 1 and 2, "Help" 3 to 6 and " F2" 7 to 9.
  // The first one switches to 0x3F and the second one back to 0x30.
  WriteMarked("F1\x01Help\x01 F2", 2, 1, 0x30, 0x3F);
  EXPECT_EQ(Row(2, 1, 9), "F1Help F2");
  EXPECT_EQ(CellAt(2, 1).attr, 0x30);
  EXPECT_EQ(CellAt(2, 3).attr, 0x3F);
  EXPECT_EQ(CellAt(2, 6).attr, 0x3F);
  EXPECT_EQ(CellAt(2, 7).attr, 0x30);
  EXPECT_EQ(CellAt(2, 10), (Cell{U' ', 0x07}));
}

TEST_F(VirtualScreen, ReadScreenRunsOnIntoTheNextRowAndStopsAtTheEnd) {
  WriteAt("ab", 1, 79, 0x07);
  WriteAt("cd", 2, 1, 0x07);
  EXPECT_EQ(ReadScreen(4, 1, 79), "abcd");
  WriteAt("yz", 25, 79, 0x07);
  // Ten cells are asked for but only two remain before the end of the screen, so the result is
  // shorter than the count.
  EXPECT_EQ(ReadScreen(10, 25, 79), "yz");
  EXPECT_EQ(ReadScreen(3, 26, 1), "");
}

TEST_F(VirtualScreen, SetCellAndCellAtIgnoreCellsOutside) {
  SetCell(0, 5, Cell{U'x', 0x70});
  SetCell(3, 81, Cell{U'x', 0x70});
  // Reading outside the grid gives a default Cell, so callers need no range check of their own.
  EXPECT_EQ(CellAt(0, 5), Cell{});
  EXPECT_EQ(ScreenText().find('x'), std::string::npos);
}

// Rows 1..5 of columns 1..3 hold "111".."555"; scrolling the rectangle of
// rows 2..4, columns 2..3 leaves column 1 and rows 1 and 5 alone.
class ScrollRectTest : public VirtualScreen {
 protected:
  void SetUp() override {
    VirtualScreen::SetUp();
    for (int r = 1; r <= 5; ++r) WriteAt(std::string(3, static_cast<char>('0' + r)), r, 1, 0x07);
  }
  static std::string Column123() {
    std::string text;
    for (int r = 1; r <= 5; ++r) text += Row(r, 1, 3) + "|";
    return text;
  }
};

TEST_F(ScrollRectTest, UpDownAndBlank) {
  struct Case {
    bool up;
    int lines;
    const char* expected;
  };
  // Up by one moves "33" and "44" to rows 2 and 3 and blanks row 4. A count of 0 blanks the
  // rectangle, and so does 7, which is more than its three rows.
  const Case cases[] = {
      {true, 1, "111|233|344|4  |555|"},
      {false, 1, "111|2  |322|433|555|"},
      {true, 2, "111|244|3  |4  |555|"},
      {true, 0, "111|2  |3  |4  |555|"},
      {false, 7, "111|2  |3  |4  |555|"},
  };
  for (const Case& c : cases) {
    // Each case needs the untouched digits again, since the scroll before it has already moved
    // them.
    SetUp();
    // After the attribute come left 2, top 2, right 3, bottom 4.
    ScrollRect(c.up, c.lines, 0x1F, 2, 2, 3, 4);
    EXPECT_EQ(Column123(), c.expected) << "up " << c.up << " lines " << c.lines;
  }
  EXPECT_EQ(CellAt(3, 2).attr, 0x1F);  // blanks take the given attribute
  EXPECT_EQ(CellAt(3, 1).attr, 0x07);
}

TEST_F(ScrollRectTest, RectangleReachingOffScreenIsClipped) {
  // Columns 1 to 200 and rows 4 to 40 are cut to 80 and 25. Row 5 then moves up into row 4, and
  // the blank line comes in at row 25, the last real row.
  ScrollRect(true, 1, 0x07, 1, 4, 200, 40);
  EXPECT_EQ(Row(4, 1, 3), "555");
  EXPECT_EQ(Row(25, 1, 3), "   ");
}

TEST_F(VirtualScreen, SaveAndRestoreGiveTheRectangleBack) {
  WriteAt("under the box", 10, 20, 0x1F);
  // The block spans columns 18 to 40 and rows 9 to 11, so column 41 and row 8 are the nearest
  // cells that must keep the attribute of the later clear.
  const ScreenBlock saved = ScreenSave(18, 9, 40, 11);
  ClearScreen(0x30);
  ScreenRestore(saved);
  EXPECT_EQ(Row(10, 20, 13), "under the box");
  EXPECT_EQ(CellAt(10, 20).attr, 0x1F);
  EXPECT_EQ(CellAt(10, 41).attr, 0x30);  // outside the block: untouched
  EXPECT_EQ(CellAt(8, 20).attr, 0x30);
}

TEST_F(VirtualScreen, SaveReachingOffScreenRestoresOnlyTheScreenPart) {
  WriteAt("ab", 25, 79, 0x4F);
  // Only columns 79 and 80 of rows 24 and 25 exist. The part outside must not shift the saved
  // cells, so b has to come back in column 80.
  const ScreenBlock saved = ScreenSave(79, 24, 82, 26);
  ClearScreen(0x07);
  ScreenRestore(saved);
  EXPECT_EQ(CellAt(25, 80), (Cell{U'b', 0x4F}));
}

TEST_F(VirtualScreen, CursorSaveAndRestore) {
  CursorTo(12, 7);
  CursorHide();
  const CursorState saved = CursorSave();
  CursorTo(1, 1);
  CursorNormal();
  // The cursor must be visible here, or the hidden state after the restore would prove nothing.
  EXPECT_TRUE(CurrentCursor().visible);
  CursorRestore(saved);
  EXPECT_EQ(CurrentCursor().col, 12);
  EXPECT_EQ(CurrentCursor().row, 7);
  EXPECT_FALSE(CurrentCursor().visible);
}

TEST_F(VirtualScreen, ScreenTextTrimsTrailingBlanksOfEachRow) {
  WriteAt("one  ", 1, 3, 0x07);
  WriteAt("two", 2, 1, 0x07);
  const std::string text = ScreenText();
  // Leading blanks stay and trailing ones go, even those written on purpose: 6 characters for the
  // first row with its newline, 4 for the second and 2 newlines of empty rows make 12.
  EXPECT_EQ(text.substr(0, 12), "  one\ntwo\n\n\n");
}

// ---- Geometry ----------------------------------------------------------------

TEST(ScreenGeometry, SizeFollowsTheTerminalButNeverBelow80By24) {
  UseHeadlessScreen(50, 132);
  EXPECT_EQ(screenRows, 50);
  EXPECT_EQ(screenCols, 132);
  // The 52 columns beyond 80 are halved: (132 - 80) / 2 = 26.
  EXPECT_EQ(ColShift(), 26);
  UseHeadlessScreen(20, 60);
  // terminalRows keeps the real height while screenRows stops at the minimum of 24.
  EXPECT_EQ(terminalRows, 20);
  EXPECT_EQ(screenRows, 24);
  EXPECT_EQ(screenCols, 80);
  EXPECT_EQ(ColShift(), 0);
}

TEST(ScreenGeometry, SetScreenLinesIsClampedToTheTerminal) {
  UseHeadlessScreen(50, 80);
  SetScreenLines(25);
  EXPECT_EQ(screenRows, 25);
  SetScreenLines(10);
  EXPECT_EQ(screenRows, 24);
  SetScreenLines(43);
  EXPECT_EQ(screenRows, 43);
  SetScreenLines(99);
  EXPECT_EQ(screenRows, 50);
}

TEST(ScreenGeometry, ResizeKeepsTheSelectedLinesOrFollowsTheFullHeight) {
  UseHeadlessScreen(50, 80);
  WriteAt("kept", 1, 1, 0x1F);
  HeadlessResize(60, 100);  // full height selected: follows
  EXPECT_EQ(screenRows, 60);
  EXPECT_EQ(screenCols, 100);
  EXPECT_EQ(ReadScreen(4, 1, 1), "kept");
  // A resize reaches the program as a key, so it is read from the same input as the keyboard.
  EXPECT_EQ(ReadKeyWord(), kKeyResize);

  SetScreenLines(25);
  HeadlessResize(40, 100);
  EXPECT_EQ(screenRows, 25);
  SetScreenLines(35);
  HeadlessResize(30, 100);  // the selection no longer fits: cut to the terminal
  EXPECT_EQ(screenRows, 30);
  HeadlessResize(45, 100);  // and comes back when it fits again
  EXPECT_EQ(screenRows, 35);

  // Too small (the terminal shows the size needed meanwhile): the screen
  // keeps its size and every cell, whole again when the terminal grows back.
  WriteAt("right edge", 35, 91, 0x1F);
  // The sizes fail in both directions, in columns only and in rows only. The first element names
  // std::pair so that the list has an element type.
  for (auto [rows, cols] : {std::pair{20, 70}, {30, 79}, {23, 120}}) {
    HeadlessResize(rows, cols);
    EXPECT_EQ(screenRows, 35);
    EXPECT_EQ(screenCols, 100);
    EXPECT_EQ(terminalRows, rows);
    EXPECT_EQ(terminalCols, cols);
  }
  HeadlessResize(45, 100);
  EXPECT_EQ(ReadScreen(10, 35, 91), "right edge");
  EXPECT_EQ(ReadScreen(4, 1, 1), "kept");
}

TEST(ScreenGeometry, TheNoticeOfATooSmallTerminalFitsItAndTellsTheSizeNeeded) {
  for (auto [rows, cols] : {std::pair{20, 79}, {23, 200}, {10, 30}, {3, 12}, {1, 5}}) {
    const std::vector<std::string> lines = TooSmallNotice(rows, cols);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), static_cast<size_t>(rows));
    std::string all;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), static_cast<size_t>(cols)) << line;
      // The notice is broken to fit the width; joining its lines with a space makes the sentence
      // searchable again.
      all += line + " ";
    }
    // With fewer than five rows only the fit is checked, so the 3 by 12 and 1 by 5 terminals may
    // get a shortened text.
    if (rows >= 5) {
      EXPECT_NE(all.find("at least 80 columns and 24 lines; found " + std::to_string(cols) +
                         " columns and " + std::to_string(rows) + " lines."),
                std::string::npos)
          << all;
    }
  }
}

// Codes below 0x20 map to the glyphs the code page draws for them, not to control characters, and
// 0xFF maps to the no-break space.
TEST(Cp437, GlyphsOfTheControlRangeAndTheUpperHalf) {
  EXPECT_EQ(Cp437ToUnicode(0x01), U'☺');
  EXPECT_EQ(Cp437ToUnicode(0x10), U'►');
  EXPECT_EQ(Cp437ToUnicode(0x18), U'↑');
  EXPECT_EQ(Cp437ToUnicode(0x1F), U'▼');
  EXPECT_EQ(Cp437ToUnicode(0x41), U'A');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'⌂');
  EXPECT_EQ(Cp437ToUnicode(0x81), U'ü');
  EXPECT_EQ(Cp437ToUnicode(0xB0), U'░');
  EXPECT_EQ(Cp437ToUnicode(0xB3), U'│');
  EXPECT_EQ(Cp437ToUnicode(0xCD), U'═');
  EXPECT_EQ(Cp437ToUnicode(0xD5), U'╒');
  EXPECT_EQ(Cp437ToUnicode(0xDB), U'█');
  EXPECT_EQ(Cp437ToUnicode(0xE1), U'ß');
  EXPECT_EQ(Cp437ToUnicode(0xFE), U'■');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U'\u00A0');
}

}  // namespace

namespace {

// Each name as the terminal draws it: a wide character in its cell and a
// second one after it, a mark in the cell of its character; the text after
// a name starts in the column its width gives.
TEST_F(VirtualScreen, NamesTakeTheColumnsTheTerminalGivesThem) {
  // The keeper must live through the writes, since the widths come from the current locale.
  const wide_testing::Utf8Widths utf8;
  struct Case {
    const char* name;
    int width;
  };
  // Three wide characters take 6 columns, five letters and a wide emoji 7, and the accent and the
  // joiner none.
  const Case cases[] = {{wide_testing::kCjk, 6}, {wide_testing::kEmoji, 7},
                        {wide_testing::kCombining, 3}, {wide_testing::kJoined, 2}};
  for (const Case& c : cases) {
    ClearScreen(0x07);
    WriteAt(std::string(c.name) + "|", 2, 1, 0x07);
    EXPECT_EQ(CellAt(2, c.width + 1).ch, U'|') << c.name;
    // The count is in cells, but the second cell of a wide character adds no text: seven cells
    // read back as three characters and the bar.
    EXPECT_EQ(Row(2, 1, c.width + 1), std::string(c.name) + "|");
  }
  // The joined name was the last case, so its a is still on the screen with the joiner kept as a
  // mark in its cell.
  EXPECT_EQ(CellAt(2, 1), (Cell{U'a', 0x07, {U'\u200D'}}));
  ClearScreen(0x07);
  WriteAt(wide_testing::kCjk, 3, 1, 0x1F);
  EXPECT_EQ(CellAt(3, 2), (Cell{kWideTail, 0x1F}));
  EXPECT_EQ(ScreenText().substr(0, 11), "\n\n" + std::string(wide_testing::kCjk));
}

// A box over half of a wide character leaves a blank in the other half, as
// the terminal shows it; restored, the character is whole again.
TEST_F(VirtualScreen, HalfOfAWideCharacterShowsAsABlank) {
  const wide_testing::Utf8Widths utf8;
  WriteAt("日本", 4, 10, 0x07);
  // The two characters lie in columns 10 to 11 and 12 to 13. The block holds the second half of
  // one and the first half of the other, yet giving it back must make both whole.
  const ScreenBlock under = ScreenSave(11, 4, 12, 4);
  WriteAt("││", 4, 11, 0x70);
  EXPECT_EQ(Row(4, 10, 4), " ││ ");
  ScreenRestore(under);
  EXPECT_EQ(Row(4, 10, 4), "日本");
  WriteAt("語", 4, 80, 0x07);  // no column left for its second half
  EXPECT_EQ(CellAt(4, 80).ch, U' ');
}

}  // namespace
