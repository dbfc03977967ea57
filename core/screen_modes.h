// Taking over the screen for the interactive browse and giving it back.
#pragma once

// Takes over the terminal.  False when it cannot (no usable terminal): the
// error line is out and the run failed.
[[nodiscard]] bool SelectTextMode();
void LoadColorSet(int kind);  // 0 monochrome, 1 colour
void UseLines25();
void UseLinesFull();
void ApplyLineMode();
[[nodiscard]] bool EnterFullScreen();  // SelectTextMode, then the lines asked for
void LeaveFullScreen();
bool FullScreenActive();
void ShowUserScreen();
