// Changing to a directory found by name or by file search, outside the full
// screen, and saying so on the console.
#pragma once

#include <string>

#include "tree/dir_tree.h"

// The PROMPT the shell would show, in capitals; empty when absent.
extern std::string promptText;

void ChangeToNode(DirNode* target);
void ReadPrompt();
