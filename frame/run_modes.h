// The five flows the program runs, one per run mode.
#pragma once

void RunSelectedMode();
void SelectStartDir();
void BrowseSession();
// The line the program ends with.
void WriteVersionLine();
// Puts the commands of the layers above the tree view into its key tables.
void InstallCommands();
