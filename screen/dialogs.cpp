// The program's boxes and keyboard waits.  Every box is a window that gives
// back what it covered; when a window cannot be made the text is still
// written at its place so the user sees it, and closing removes nothing.
#include "screen/dialogs.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "screen/colors.h"
#include "screen/reporter.h"
#include "screen/text.h"

ProgressState progress;

namespace {

// Message and confirmation boxes: columns 15..66, rows 6..10 of an
// 80-column screen; their text is centred in the 50 columns 16..65.
constexpr int kBoxLeft = 15, kBoxRight = 66, kBoxTop = 6, kBoxBottom = 10;
constexpr int kBoxTextCol = 16;
constexpr size_t kBoxTextWidth = 50;

// Progress box: columns 13..68, rows r..r+4.
constexpr int kProgressLeft = 13, kProgressRight = 68;
constexpr int kProgressNameCol = 16, kProgressBarCol = 16;
constexpr int kProgressDoneCol = 54, kProgressPercentCol = 61;
constexpr size_t kProgressNameWidth = 12, kProgressBarCells = 50;

void WriteBoxLine(std::string_view text, int row, uint8_t attr) {
  const std::string line = Center(TextLeftCells(text, kBoxTextWidth), kBoxTextWidth);
  WriteAt(line, row, kBoxTextCol + ColShift(), attr);
}

// Row r of the progress box: from its window when there is one.
int ProgressTopRow(const Window* w) {
  return w != nullptr ? WindowFrameRect(w).top : progress.top;
}

void RemoveBoxWindow(Window*& w) {
  if (w == nullptr) return;
  // Boxes close innermost first; a box that is not on top is only taken out
  // of the stack, so no other window loses what it saved.
  if (TopWindow() == w) WindowRemoveTop();
  WindowFree(w);
}

}  // namespace

// ---- Keyboard waits ---------------------------------------------------------

void FlushKeys() {
  // A change of the terminal's size is no keystroke: it is kept for the
  // screen's owner, which lays the screen out again.
  bool resized = false;
  while (KeyWaiting()) resized = ReadKeyWord() == kKeyResize || resized;
  if (resized) PushKey(kKeyResize);
}

namespace {

// Whether a key other than a change of the terminal's size waits; the
// changes read meanwhile are noted in resized.
bool TypedKeyWaiting(bool& resized) {
  while (KeyWaiting()) {
    const KeyWord key = ReadKeyWord();
    if (key != kKeyResize) {
      PushKey(key);
      return true;
    }
    resized = true;
  }
  return false;
}

}  // namespace

void WaitKey(int tenths, bool flush) {
  // A change of the terminal's size ends no wait (the screen stays as it
  // was, whole again when the terminal grows back); it is kept for the
  // screen's owner.
  bool resized = false;
  if (tenths <= 0) {
    while (!TypedKeyWaiting(resized)) WaitForKey(100);
  } else {
    // Whole steps: a key already waiting still ends the wait only at the
    // end of the next step.
    for (int step = 0; step < tenths; ++step) {
      Pause(100);
      if (TypedKeyWaiting(resized)) break;
    }
  }
  if (flush) FlushKeys();
  if (resized) PushKey(kKeyResize);
}

char ReadYesNo() {
  bool resized = false;
  char answer = 0;
  while (answer == 0) {
    const KeyWord key = ReadKeyWord();
    const char32_t ch = UpperChar(KeyChar(key));
    if (key == kKeyCtrlC) {
      answer = 'N';  // the way out of a question is "no"
    } else if (ch == 0) {
      // An extended key is not an answer; a resize waits for the screen's
      // owner.
      resized = KeyScan(key) == kScanResize || resized;
    } else if (ch == U'Y' || ch == U'N') {
      answer = static_cast<char>(ch);
    }
  }
  if (resized) PushKey(kKeyResize);
  return answer;
}

// ---- Screen primitives ------------------------------------------------------

void ScrollArea(bool up, int lines, uint8_t attr, int left, int top, int right,
                int bottom) {
  ScrollRect(up, lines, attr, left, top, right, bottom);
}

bool OpenWindow(Window*& w, int left, int top, int right, int bottom,
                uint8_t textAttr, uint8_t frameAttr, uint8_t titleAttr,
                std::string_view title) {
  if (!WindowCreate(w, left, top, right, bottom, true, true, true, textAttr,
                    frameAttr, titleAttr, title))
    return false;
  WindowShow(w);
  return true;
}

int CenteredLeft(int width) { return (screenCols - width) / 2 + 1; }

// ---- Boxes ------------------------------------------------------------------

void OpenMessageBox(Window*& w, std::string_view text, uint8_t attr) {
  const int shift = ColShift();
  OpenWindow(w, kBoxLeft + shift, kBoxTop, kBoxRight + shift, kBoxBottom, attr,
             attr, attr, "");
  if (w) CursorHide();
  WriteBoxLine(text, 8, attr);
}

// The box goes, and the cursor is as it was when the box came.
void CloseBox(Window*& w) {
  if (w) CursorRestore(WindowCursorBefore(w));
  RemoveBoxWindow(w);
}

void ShowMessage(std::string_view text) {
  Window* w = nullptr;
  OpenMessageBox(w, text, colors[kColorMessageBox]);
  WaitKey(15, true);
  CloseBox(w);
}

char AskYesNo(std::string_view question) {
  // A long question (a host file name in it) is cut so that " [Y/N] ?"
  // still shows.
  const std::string_view suffix = " [Y/N] ?";
  Window* w = nullptr;
  OpenMessageBox(w, TextLeftCells(question, kBoxTextWidth - suffix.size()) + std::string(suffix),
                 colors[kColorQuestionBox]);
  const char answer = ReadYesNo();
  CloseBox(w);
  return answer;
}

char ConfirmName(std::string_view title, std::string_view name) {
  const uint8_t attr = colors[kColorQuestionBox];
  const int shift = ColShift();
  Window* w = nullptr;
  OpenWindow(w, kBoxLeft + shift, kBoxTop, kBoxRight + shift, kBoxBottom, attr,
             attr, attr, "");
  if (w) CursorHide();
  WriteBoxLine(title, 7, attr);
  // A long path keeps its end, where the name is.
  WriteBoxLine(TextRightCells(name, kBoxTextWidth), 8, attr);
  WriteBoxLine(" [Y/N] ?", 9, attr);
  const char answer = ReadYesNo();
  CloseBox(w);
  return answer;
}

void OpenStatus(Window*& w, std::string_view text) { reporter.openStatus(w, text); }

void CloseStatus(Window*& w) { reporter.closeStatus(w); }

// ---- Progress box -----------------------------------------------------------

void OpenProgress(Window*& w, std::string_view title, int top, int64_t total) {
  const int shift = ColShift();
  OpenWindow(w, kProgressLeft + shift, top, kProgressRight + shift, top + 4,
             colors[kColorText], colors[kColorText], colors[kColorTypeAhead], title);
  if (w) CursorHide();
  WriteAt("Done :   0 %", top + 1, kProgressDoneCol + shift, colors[kColorText]);
  WriteAt(CharString(kProgressBarCells, U'░'), top + 2, kProgressBarCol + shift,
          colors[kColorText]);
  progress.top = top;
  progress.active = true;
  ResetProgress(total);
}

void ResetProgress(int64_t total) {
  progress.total = std::max<int64_t>(total, 0);
  progress.percent = 0;
  progress.step = static_cast<double>(progress.total) / 100.0;
  progress.mark = progress.step;
}

void ShowProgressName(Window* w, std::string_view name) {
  const std::string field =
      PadRight(CutWithMark(name, kProgressNameWidth), kProgressNameWidth);
  WriteAt(field, ProgressTopRow(w) + 1, kProgressNameCol + ColShift(), colors[kColorText]);
}

// The percent is the number of marks total/100, 2*total/100, ... that done
// has reached; integers count them so that done = total is always 100 %.
void AdvanceProgress(Window* w, int64_t done) {
  if (progress.total <= 0 || done <= 0) return;
  const int old = progress.percent;
  const int64_t total = progress.total;
  const int64_t reached =
      done >= total ? 100
      : done <= INT64_MAX / 100
          ? done * 100 / total
          : static_cast<int64_t>(static_cast<long double>(done) * 100 / total);
  if (reached <= old) return;
  const int percent = static_cast<int>(reached);
  progress.percent = percent;
  progress.mark = progress.step * (percent + 1);
  const int row = ProgressTopRow(w);
  const int shift = ColShift();
  const size_t blocks = static_cast<size_t>(percent / 2 - old / 2);
  if (blocks > 0)
    WriteAt(CharString(blocks, U'█'), row + 2, kProgressBarCol + shift + old / 2,
            colors[kColorText]);
  WriteAt(NumberToText(percent, 3), row + 1, kProgressPercentCol + shift, colors[kColorText]);
}

void CloseProgress(Window*& w) {
  CloseBox(w);
  progress.active = false;
}
