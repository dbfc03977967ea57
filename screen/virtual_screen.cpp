// The virtual screen: every write goes into its cells, whatever back end
// shows them, so reading the screen back and tests see exactly what was
// drawn.  Positions count from 1; anything outside the screen is cut off.
#include <algorithm>

#include "screen/screen_internal.h"
#include "screen/text.h"

int screenRows = kMinScreenRows, screenCols = kMinScreenCols;
int terminalRows = kMinScreenRows, terminalCols = kMinScreenCols;
std::vector<Cell> screenCells(static_cast<size_t>(kMinScreenRows * kMinScreenCols));
CursorState screenCursor;

namespace {

// The line count last selected by SetScreenLines; 0 while the full height
// of the terminal is wanted (then a resize follows the new height).
int selectedLines = 0;

bool Inside(int row, int col) {
  return row >= 1 && row <= screenRows && col >= 1 && col <= screenCols;
}

Cell& CellRef(int row, int col) {
  return screenCells[static_cast<size_t>((row - 1) * screenCols + (col - 1))];
}

void ResizeCells(int rows, int cols) {
  if (rows == screenRows && cols == screenCols &&
      screenCells.size() == static_cast<size_t>(rows * cols))
    return;
  std::vector<Cell> cells(static_cast<size_t>(rows * cols));
  const int keepRows = std::min(rows, screenRows), keepCols = std::min(cols, screenCols);
  for (int r = 1; r <= keepRows; ++r)
    for (int c = 1; c <= keepCols; ++c)
      cells[static_cast<size_t>((r - 1) * cols + (c - 1))] = CellRef(r, c);
  screenCells = std::move(cells);
  screenRows = rows;
  screenCols = cols;
}

// Clips a rectangle to the screen; false when nothing of it is left.
bool ClipRect(int& left, int& top, int& right, int& bottom) {
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, screenCols);
  bottom = std::min(bottom, screenRows);
  return left <= right && top <= bottom;
}

// One character and its marks into a cell, or a wide one into two; a wide
// character with no column left for its second half shows as a blank.
void PutCluster(std::string_view cluster, int cells, int row, int col, uint8_t attr) {
  Cell cell{U' ', attr};
  size_t marks = 0;
  for (size_t pos = 0; pos < cluster.size();) {
    const Utf8Step step = DecodeUtf8At(cluster, pos);
    const bool joins = pos > 0 || (step.valid && step.ch >= 0x80 && CharCells(step.ch) == 0);
    pos += step.length;
    if (!joins)
      cell.ch = step.ch;
    else if (marks < kCellMarks)
      cell.marks[marks++] = step.ch;
  }
  if (cells == 2 && col >= screenCols) cell = Cell{U' ', attr};
  SetCell(row, col, cell);
  if (cells == 2 && col < screenCols) SetCell(row, col + 1, Cell{kWideTail, attr});
}

// A shown cell's characters, none for the second half of a wide one.
void AppendShown(const Cell& cell, std::u32string& out) {
  if (cell.ch == kWideTail) return;
  out.push_back(cell.ch);
  for (char32_t mark : cell.marks)
    if (mark != 0) out.push_back(mark);
}

}  // namespace

// ---- Geometry ---------------------------------------------------------------

void ApplyTerminalSize(int rows, int cols) {
  terminalRows = rows;
  terminalCols = cols;
  const int wanted = selectedLines == 0 ? rows : std::min(selectedLines, rows);
  ResizeCells(std::max(wanted, kMinScreenRows), std::max(cols, kMinScreenCols));
}

void ResizeTerminal(int rows, int cols) {
  if (rows >= kMinScreenRows && cols >= kMinScreenCols) {
    ApplyTerminalSize(rows, cols);
    return;
  }
  terminalRows = rows;
  terminalCols = cols;
}

void SetScreenLines(int rows) {
  selectedLines = rows >= terminalRows ? 0 : rows;
  ApplyTerminalSize(terminalRows, terminalCols);
}

void ResetVirtualScreen(int rows, int cols) {
  selectedLines = 0;
  ApplyTerminalSize(rows, cols);
  std::fill(screenCells.begin(), screenCells.end(), Cell{});
  screenCursor = CursorState{};
}

int ColShift() { return (screenCols - kMinScreenCols) / 2; }

// ---- Cells ----------------------------------------------------------------

Cell CellAt(int row, int col) { return Inside(row, col) ? CellRef(row, col) : Cell{}; }

void SetCell(int row, int col, Cell cell) {
  if (Inside(row, col)) CellRef(row, col) = cell;
}

void WriteCharAt(char32_t ch, int row, int col, uint8_t attr) {
  if (CharCells(ch) == 1)
    SetCell(row, col, Cell{ch, attr});
  else
    WriteAt(EncodeUtf8(ch), row, col, attr);
}

void WriteAt(std::string_view text, int row, int col, uint8_t attr) {
  if (row < 1 || row > screenRows) return;
  for (size_t pos = 0; pos < text.size() && col <= screenCols;) {
    int cells = 0;
    const size_t end = ClusterEnd(text, pos, cells);
    PutCluster(text.substr(pos, end - pos), cells, row, col, attr);
    col += cells;
    pos = end;
  }
}

void WriteMarked(std::string_view text, int row, int col, uint8_t normalAttr,
                 uint8_t markedAttr) {
  bool marked = false;
  for (size_t from = 0; from <= text.size(); marked = !marked) {
    const size_t to = std::min(text.find('\x01', from), text.size());
    const std::string_view part = text.substr(from, to - from);
    WriteAt(part, row, col, marked ? markedAttr : normalAttr);
    col += static_cast<int>(TextWidth(part));
    from = to + 1;
  }
}

Cell ShownCell(int row, int col) {
  const Cell cell = CellAt(row, col);
  const Cell blank{U' ', cell.attr};
  if (cell.ch == kWideTail) return col > 1 && CharCells(CellAt(row, col - 1).ch) == 2 ? cell : blank;
  const int cells = CharCells(cell.ch);
  if (cells == 2) return col < screenCols && CellAt(row, col + 1).ch == kWideTail ? cell : blank;
  if (cells == 0) return Cell{U' ', cell.attr, {cell.ch}};  // a mark on a blank
  return cell;
}

std::string ReadScreen(int count, int row, int col) {
  // Screen memory is one run of cells, so a read past the end of a row goes
  // on at the start of the next one; it stops at the end of the screen.
  std::u32string chars;
  if (!Inside(row, col)) return {};
  size_t index = static_cast<size_t>((row - 1) * screenCols + (col - 1));
  for (int i = 0; i < count && index < screenCells.size(); ++i, ++index) {
    const int r = static_cast<int>(index) / screenCols + 1, c = static_cast<int>(index) % screenCols + 1;
    AppendShown(ShownCell(r, c), chars);
  }
  return EncodeUtf8(chars);
}

void ClearScreen(uint8_t attr) {
  std::fill(screenCells.begin(), screenCells.end(), Cell{U' ', attr});
}

void ScrollRect(bool up, int lines, uint8_t attr, int left, int top, int right,
                int bottom) {
  if (!ClipRect(left, top, right, bottom)) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  const Cell blank{U' ', attr};
  for (int i = 0; i < height; ++i) {
    // Up: row top+i takes the row lines below it; down: row bottom-i takes
    // the row lines above it.  Rows with no source are blanked.
    const int target = up ? top + i : bottom - i;
    const int source = up ? target + lines : target - lines;
    const bool hasSource = i < height - lines;
    for (int c = left; c <= right; ++c)
      CellRef(target, c) = hasSource ? CellRef(source, c) : blank;
  }
}

ScreenBlock ScreenSave(int left, int top, int right, int bottom) {
  ScreenBlock block{left, top, right, bottom, {}};
  if (right < left || bottom < top) return block;
  block.cells.reserve(static_cast<size_t>((right - left + 1) * (bottom - top + 1)));
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) block.cells.push_back(CellAt(r, c));
  return block;
}

void ScreenRestore(const ScreenBlock& block) {
  const int width = block.right - block.left + 1;
  if (width <= 0) return;
  size_t index = 0;
  for (int r = block.top; r <= block.bottom; ++r)
    for (int c = block.left; c <= block.right; ++c, ++index)
      if (index < block.cells.size()) SetCell(r, c, block.cells[index]);
}

// ---- Cursor ---------------------------------------------------------------

CursorState CursorSave() { return screenCursor; }
void CursorRestore(const CursorState& state) { screenCursor = state; }
void CursorHide() { screenCursor.visible = false; }
void CursorNormal() { screenCursor.visible = true; }
void CursorTo(int col, int row) {
  screenCursor.col = col;
  screenCursor.row = row;
}
CursorState CurrentCursor() { return screenCursor; }

// ---- Text of the screen -----------------------------------------------------

std::string ScreenText() {
  // Rows joined with '\n', trailing blanks of each row trimmed, so tests can
  // compare rows without counting blanks.
  std::string text;
  for (int r = 1; r <= screenRows; ++r) {
    std::u32string row;
    for (int c = 1; c <= screenCols; ++c) AppendShown(ShownCell(r, c), row);
    while (!row.empty() && row.back() == U' ') row.pop_back();
    if (r > 1) text += '\n';
    text += EncodeUtf8(row);
  }
  return text;
}
