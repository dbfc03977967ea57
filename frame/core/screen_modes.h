// Taking over the screen for the interactive browse and giving it back.
#pragma once

extern int screenLines;  // the line count last selected

void SelectTextMode();
void LoadColorSet(int kind);  // 0 monochrome, 1 colour
void UseLines25();
void UseLinesFull();
void ApplyLineMode();
void EnterFullScreen();
void LeaveFullScreen();
bool FullScreenActive();
void ShowUserScreen();
