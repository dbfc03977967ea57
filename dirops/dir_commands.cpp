/*
 * Builds the table that ties keys to the directory and disk handlers. Each entry joins a key word,
 * mode flags and the function to run; ShowTreeDriveUsage alone goes in through a wrapper,
 * RedrawingNothing. The finished list is exported as kDirCommands.
 */
#include "dirops/dir_commands.h"

#include "dirops/dir_edit_commands.h"
#include "dirops/disk_usage.h"
#include "dirops/drives.h"
#include "dirops/reorder.h"
#include "dirops/subtree.h"

namespace {

constexpr KeyWord F(uint8_t scan) { return ExtendedKey(scan); }

constexpr TreeCommand kChooseDrive{F(kScanF3), kBrowse | kTarget, ChooseDrive};

constexpr TreeCommand kRenameDir{F(kScanF4), kBrowse | kTarget, RenameDirectory};
constexpr TreeCommand kMakeDir{F(kScanF5), kBrowse | kTarget, CreateDirectory};
constexpr TreeCommand kRemoveDir{F(kScanF6), kBrowse | kTarget, DeleteDirectory};
constexpr TreeCommand kReorder{F(kScanF7), kBrowse | kTarget, ReorderMode};
constexpr TreeCommand kSubtreeSize{CtrlKey('S'), kBrowse | kTarget | kTrack, SubtreeSize};
constexpr TreeCommand kKillTree{CtrlKey('K'), kBrowse | kTarget, KillTree};
constexpr TreeCommand kDiskUsage{CtrlKey('U'), kBrowse | kTarget | kTrack,
                                 RedrawingNothing<ShowTreeDriveUsage>};

// An entry defined above reaches kDirCommands only through this list, so a new command must be
// added here too.
constexpr TreeCommand kDirCommandList[] = {
    kChooseDrive, kRenameDir, kMakeDir, kRemoveDir, kReorder, kSubtreeSize, kKillTree, kDiskUsage,
};

}  // namespace

const TreeCommands kDirCommands = kDirCommandList;
