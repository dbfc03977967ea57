/*
 * Puts the toolkit's globals back by plain assignment, with setters for the end-signal action and
 * the mouse.
 */
#include "screen/screen_state.h"

#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/line_editor.h"
#include "screen/pick_list.h"
#include "screen/reporter.h"
#include "screen/screen.h"
#include "screen/windows.h"

void ResetScreenState() {
  reporter = kConsoleLines;
  SetEndSignalAction(nullptr);
  colors = kColourColors;
  shadowsOn = false;
  shadowAttr = 0x07;
  windowMemoryExhausted = false;
  editorOptions = {};
  progress = {};
  pickEndCommand = kPickEscaped;
  pickLastKey = 0;
  pickKeyReader = ReadKeyWord;
  // The terminal itself is asked again only at the next ScreenBegin.
  UseMouse(false);
}
