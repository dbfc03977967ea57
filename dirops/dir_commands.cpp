#include "dirops/dir_commands.h"

#include "dirops/disk_usage.h"
#include "dirops/drives.h"

namespace {

constexpr KeyWord F(uint8_t scan) { return ExtendedKey(scan); }

constexpr TreeCommand kChooseDrive{F(kScanF3), kBrowse | kTarget, "Disk", ChooseDrive};

constexpr TreeCommand kDiskUsage{CtrlKey('U'), kBrowse | kTarget | kTrack, "", ShowTreeDriveUsage};

constexpr TreeCommand kDirCommandList[] = {
    kChooseDrive, kDiskUsage,
};

}  // namespace

const TreeCommands kDirCommands = kDirCommandList;
