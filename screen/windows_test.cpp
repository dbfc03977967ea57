/*
 * Shows windows over a patterned screen and compares cells to prove what they draw, shade and give
 * back. SetUp fills the screen and keeps a snapshot in before; the tests show windows through
 * Show, remove them with WindowRemoveTop and compare with that snapshot. The window stack and the
 * shadow settings are global, so TearDown empties the one and resets the others for the next test.
 * Removing a window does not free it: a test that removes one itself must also call WindowFree.
 */
#include "screen/windows.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/screen.h"

namespace {

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessScreen(25, 80);
    shadowsOn = true;
    shadowAttr = 0x08;
    FillPattern();
    before = Snapshot();
  }
  // Windows a test left on the stack are closed here from the top down. WindowRemoveTop returns
  // null once the stack is empty, which ends the loop.
  void TearDown() override {
    while (Window* w = WindowRemoveTop()) WindowFree(w);
    shadowsOn = false;
    shadowAttr = 0x07;
  }

  // Every cell different from its neighbours, so a misplaced restore shows.
  static void FillPattern() {
    // A step right changes the letter by 1 and a step down by 7, modulo 26. The attributes run
    // from 0x10 to 0x6F and so never equal the shadow's 0x08, which makes a shaded cell differ
    // from its old self.
    for (int row = 1; row <= screenRows; ++row)
      for (int col = 1; col <= screenCols; ++col)
        SetCell(row, col, Cell{static_cast<char32_t>(U'a' + (row * 7 + col) % 26),
                               static_cast<uint8_t>(0x10 + (row + col) % 0x60)});
  }
  static std::vector<Cell> Snapshot() {
    std::vector<Cell> cells;
    for (int row = 1; row <= screenRows; ++row)
      for (int col = 1; col <= screenCols; ++col) cells.push_back(CellAt(row, col));
    return cells;
  }
  Cell Before(int row, int col) const {
    // The index follows the row by row order of Snapshot: row 2, column 3 is 80 + 2 = 82 on the
    // 80-column screen.
    return before[static_cast<size_t>((row - 1) * screenCols + col - 1)];
  }
  static bool Inside(int row, int col, const WindowRect& r) {
    return row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
  }

  Window* Show(int left, int top, int right, int bottom, std::string_view title = "") {
    Window* w = nullptr;
    // Frame, clear and save are all on, so closing the window must undo everything it drew.
    EXPECT_TRUE(WindowCreate(w, left, top, right, bottom, true, true, true, 0x1F,
                             0x1E, 0x1A, title));
    WindowShow(w);
    return w;
  }

  std::vector<Cell> before;
};

TEST_F(WindowsTest, DrawsFrameAndCentredTitle) {
  Window* w = Show(1, 1, 20, 5, "ABCD");
  // The inside is 18 cells wide and the title 4, so (18 - 4) / 2 = 7 line cells come before it and
  // it starts in column 9.
  EXPECT_EQ(ReadScreen(20, 1, 1), "╒═══════ABCD═══════╕");
  EXPECT_EQ(ReadScreen(20, 3, 1), "│                  │");
  EXPECT_EQ(ReadScreen(20, 5, 1), "╘══════════════════╛");
  EXPECT_EQ(CellAt(1, 9).attr, 0x1A);   // title
  EXPECT_EQ(CellAt(1, 2).attr, 0x1E);   // frame
  EXPECT_EQ(CellAt(3, 2).attr, 0x1F);   // inside
  const WindowRect inner = WindowInnerRect(w);
  EXPECT_EQ(inner.left, 2);
  EXPECT_EQ(inner.top, 2);
  EXPECT_EQ(inner.right, 19);
  EXPECT_EQ(inner.bottom, 4);
  EXPECT_EQ(TopWindow(), w);
}

TEST_F(WindowsTest, ShadowKeepsCharactersAndRemovingRestoresAll) {
  Window* w = Show(10, 5, 30, 12);
  const WindowRect frame = WindowFrameRect(w);
  for (int row = 1; row <= screenRows; ++row) {
    for (int col = 1; col <= screenCols; ++col) {
      if (Inside(row, col, frame)) continue;
      // For a window ending at column 30 and row 12 the shadow is columns 31 and 32 from row 6 to
      // 13, and row 13 from column 12.
      const bool shadow = (row >= 6 && row <= 13 && (col == 31 || col == 32)) ||
                          (row == 13 && col >= 12 && col <= 32);
      const Cell was = Before(row, col);
      const Cell now = CellAt(row, col);
      ASSERT_EQ(now.ch, was.ch) << row << "," << col;
      ASSERT_EQ(now.attr, shadow ? shadowAttr : was.attr) << row << "," << col;
    }
  }
  EXPECT_EQ(WindowRemoveTop(), w);
  // This holds only if the saved block also covered the shadow, columns 10 to 32 and rows 5 to 13.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(TopWindow(), nullptr);
  WindowFree(w);
  EXPECT_EQ(w, nullptr);
}

struct EdgeCase {
  int left, top, right, bottom;
};

class WindowEdgeTest : public WindowsTest,
                       public ::testing::WithParamInterface<EdgeCase> {};

// Without two free columns right and a free row below there is no shadow:
// nothing outside the window changes.
TEST_P(WindowEdgeTest, NoShadowWithoutRoom) {
  const EdgeCase c = GetParam();
  Window* w = Show(c.left, c.top, c.right, c.bottom);
  const WindowRect frame = WindowFrameRect(w);
  for (int row = 1; row <= screenRows; ++row) {
    for (int col = 1; col <= screenCols; ++col) {
      if (!Inside(row, col, frame)) {
        ASSERT_EQ(CellAt(row, col), Before(row, col)) << row << "," << col;
      }
    }
  }
  WindowRemoveTop();
  EXPECT_EQ(Snapshot(), before);
  WindowFree(w);
}

// A shadow needs right + 2 <= 80 and bottom + 1 <= 25. The first window misses by one column (79 +
// 2 = 81), the third by one row (25 + 1 = 26).
INSTANTIATE_TEST_SUITE_P(Edges, WindowEdgeTest,
                         ::testing::Values(EdgeCase{60, 5, 79, 10},   // one column free
                                           EdgeCase{60, 5, 80, 10},   // right edge
                                           EdgeCase{10, 20, 30, 25},  // bottom edge
                                           EdgeCase{1, 1, 80, 25}));

TEST_F(WindowsTest, NoShadowWhenShadowsAreOff) {
  // The setting is read when the window is shown, so it must change before Show. The two cells
  // checked would lie in the shadow if there were one.
  shadowsOn = false;
  Window* w = Show(10, 5, 30, 12);
  EXPECT_EQ(CellAt(13, 20), Before(13, 20));
  EXPECT_EQ(CellAt(8, 31), Before(8, 31));
  WindowRemoveTop();
  WindowFree(w);
}

TEST_F(WindowsTest, StackedWindowsCloseInnermostFirst) {
  Window* outer = Show(5, 3, 40, 15, "Outer");
  const std::vector<Cell> withOuter = Snapshot();
  // The inner window covers part of the outer one and of its shadow. Its saved block therefore
  // holds cells of the outer window, which is why it must close first.
  Window* inner = Show(20, 8, 60, 20, "Inner");
  EXPECT_EQ(TopWindow(), inner);
  EXPECT_EQ(WindowRemoveTop(), inner);
  EXPECT_EQ(Snapshot(), withOuter);
  EXPECT_EQ(TopWindow(), outer);
  EXPECT_EQ(WindowRemoveTop(), outer);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(WindowRemoveTop(), nullptr);
  WindowFree(inner);
  WindowFree(outer);
}

TEST_F(WindowsTest, WindowClearBlanksTheInsideInTextAttr) {
  Window* w = Show(10, 5, 30, 12);
  WriteAt("some text", 7, 12, 0x4E);
  WindowClear();
  // Inside the frame lie columns 11 to 29, 19 cells; the border in column 10 must survive.
  EXPECT_EQ(ReadScreen(19, 7, 11), std::string(19, ' '));
  EXPECT_EQ(CellAt(7, 12).attr, 0x1F);
  EXPECT_EQ(ReadScreen(1, 7, 10), "│");
  WindowRemoveTop();
  WindowFree(w);
}

TEST_F(WindowsTest, WindowWithoutSaveLeavesItsCellsBehind) {
  Window* w = nullptr;
  ASSERT_TRUE(WindowCreate(w, 10, 5, 30, 12, true, true, false, 0x1F, 0x1E, 0x1A, ""));
  WindowShow(w);
  WindowRemoveTop();
  // Without a saved block, removing the window only takes it off the stack and the frame stays on
  // the screen.
  EXPECT_EQ(ReadScreen(1, 5, 10), "╒");
  WindowFree(w);
}

TEST_F(WindowsTest, CreationFailsOffTheScreen) {
  struct Rect {
    int left, top, right, bottom;
  };
  // The corners break one limit each: left 0, top 0, right 81, bottom 26, and a right edge before
  // the left one.
  for (const Rect r : {Rect{0, 1, 10, 5}, Rect{1, 0, 10, 5}, Rect{70, 1, 81, 5},
                       Rect{1, 20, 10, 26}, Rect{10, 5, 9, 8}}) {
    // Starting from a non-null pointer shows that a failed WindowCreate sets it to null itself;
    // the pointer is not dereferenced.
    Window* w = reinterpret_cast<Window*>(this);
    EXPECT_FALSE(WindowCreate(w, r.left, r.top, r.right, r.bottom, true, true, true,
                              0x07, 0x07, 0x07, ""));
    EXPECT_EQ(w, nullptr);
  }
}

}  // namespace
