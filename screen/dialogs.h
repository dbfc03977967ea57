// The program's boxes: messages, questions, status and progress boxes, and
// the keyboard waits they use.  Geometry is that of an 80-column screen,
// moved right by ColShift() on wider screens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/screen.h"
#include "screen/windows.h"

void FlushKeys();
// tenths = 0: waits for a key.  Else waits in 100 ms steps until tenths steps
// passed or a key is waiting.  flush: FlushKeys afterwards.
void WaitKey(int tenths, bool flush);
// 'Y' or 'N'; every other key is ignored.
char ReadYesNo();

void ScrollArea(bool up, int lines, uint8_t attr, int left, int top, int right,
                int bottom);
bool OpenWindow(Window*& w, int left, int top, int right, int bottom,
                uint8_t textAttr, uint8_t frameAttr, uint8_t titleAttr,
                std::string_view title);
int CenteredLeft(int width);

void OpenMessageBox(Window*& w, std::string_view text, uint8_t attr);
void CloseBox(Window*& w);
void ShowMessage(std::string_view text);
char AskYesNo(std::string_view question);
char ConfirmName(std::string_view title, std::string_view name);
// A state shown while work goes on, as the reporter in force shows it.
void OpenStatus(Window*& w, std::string_view text);
void CloseStatus(Window*& w);

// The progress box (one open at a time).
struct ProgressState {
  double step = 0;
  double mark = 0;
  int percent = 0;
  int64_t total = 0;  // the work of 100 %; 0: the box stays at 0 %
  int top = 0;  // row r of the box
  bool active = false;
};
extern ProgressState progress;
void OpenProgress(Window*& w, std::string_view title, int top, int64_t total);
void ResetProgress(int64_t total);
void ShowProgressName(Window* w, std::string_view name);
void AdvanceProgress(Window* w, int64_t done);
// WindowRemoveTop, WindowFree and the cursor as OpenProgress found it.
void CloseProgress(Window*& w);
