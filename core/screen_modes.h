// Taking over the screen for the interactive browse and giving it back.
#pragma once

void SelectTextMode();
void LoadColorSet(int kind);  // 0 monochrome, 1 colour
void UseLines25();
void UseLinesFull();
void ApplyLineMode();
void EnterFullScreen();
void LeaveFullScreen();
bool FullScreenActive();
void ShowUserScreen();
