// The help screens: the keys of the mode in force, until a key is pressed.
#pragma once

#include <string_view>

extern const std::string_view helpBrowse[13];  // shown from row 4
extern const std::string_view helpTarget[11];  // shown from row 4
extern const std::string_view helpTrack[4];    // shown from row 10
extern const std::string_view helpFiles[13];   // shown from row 4

// Shows rows rows of table in a window whose top edge is on screen row top.
void ShowHelp(int rows, int top, const std::string_view* table);
