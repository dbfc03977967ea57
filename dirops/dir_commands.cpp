#include "dirops/dir_commands.h"

#include "dirops/drives.h"

namespace {

constexpr KeyWord F(uint8_t scan) { return ExtendedKey(scan); }

constexpr TreeCommand kChooseDrive{F(kScanF3), kBrowse | kTarget, "Disk", ChooseDrive};

constexpr TreeCommand kDirCommandList[] = {
    kChooseDrive,
};

}  // namespace

const TreeCommands kDirCommands = kDirCommandList;
