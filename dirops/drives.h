// Changing the tree to another drive: the list of drive letters, the F3
// choice, and entering a drive (also used by the target choice of copy and
// move to come back to its own drive).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "treeview/tree_view.h"

struct DriveEntry {
  char letter = ' ';  // upper case
};

struct DriveList {
  std::array<DriveEntry, 26> entries{};
  uint8_t count = 0;
};

// The letters of the drive map in letter order.  The current drive stays.
DriveList ListDrives();
// F3: the drive list in a pick window; the tree follows the drive chosen.
TreeRedraw ChooseDrive();
// Makes letter's drive current and loads its tree; placeCursor also centres
// the view on the new start directory, for the caller to draw.  On failure
// "Error changing disk", fallback is made current again, the tree stays as
// it was and the result is false.
bool EnterDrive(char letter, std::string_view fallback, bool placeCursor);
