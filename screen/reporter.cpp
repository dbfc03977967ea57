/*
 * Fills two tables of function pointers, one printing lines and one opening boxes, so reporting
 * code changes its output when a single variable is reassigned.
 */
#include "screen/reporter.h"

#include "screen/colors.h"
#include "screen/console.h"
#include "screen/dialogs.h"
#include "screen/screen.h"

namespace {

void ErrorLine(std::string_view message) { PrintErrorLine(message); }

// The flag is accepted only to match the pointer type in Reporter.
void ProblemLine(std::string_view message, bool /*beep*/) { PrintErrorLine(message); }

void StatusLine(Window*& w, std::string_view text) {
  // No box is opened, so the caller's pointer is cleared rather than left stale.
  w = nullptr;
  PrintLine(text);
}

void NoStatusToClose(Window*& /*w*/) {}

void ErrorBox(std::string_view message) {
  Beep();
  ShowMessage(message);
}

void ProblemBox(std::string_view message, bool beep) {
  if (beep) Beep();
  ShowMessage(message);
}

void StatusBox(Window*& w, std::string_view text) { OpenMessageBox(w, text, colors[kColorStatusBox]); }

}  // namespace

const Reporter kConsoleLines = {ErrorLine, ProblemLine, StatusLine, NoStatusToClose, false};
const Reporter kScreenBoxes = {ErrorBox, ProblemBox, StatusBox, CloseBox, true};
Reporter reporter = kConsoleLines;
