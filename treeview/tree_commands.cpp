/*
 * Finds and runs the key commands of the tree modes from one flat list, which InstallTreeCommands
 * appends to and FindTreeCommand searches by mode and key. The view's own table, kViewCommands,
 * takes effect only once a caller installs it.
 */
#include "treeview/tree_commands.h"

#include <vector>

#include "core/screen_modes.h"
#include "treeview/help.h"
#include "treeview/jump.h"
#include "treeview/tree_draw.h"
#include "treeview/tree_keys.h"

namespace {

// Holds copies of the entries; pointers from FindTreeCommand point in here, so a later install or
// clear can leave them dangling.
std::vector<TreeCommand> installed;

bool KeyMatches(KeyWord commandKey, KeyWord key) {
  // Both characters must be 0, or a typed character sharing the scan code would run an extended
  // key's command.
  if (KeyChar(commandKey) == 0) return KeyChar(key) == 0 && KeyScan(key) == KeyScan(commandKey);
  return KeyChar(key) == KeyChar(commandKey);
}

template <const HelpPage& page>
void HelpOf() {
  ShowHelp(page);
}

// Tab opens the file window as F8 does, whatever layer gives F8.
TreeRedraw TabAsF8() {
  // Looked up at each press because the table below has no F8 entry.
  const TreeCommand* f8 = FindTreeCommand(kTreeBrowse, ExtendedKey(kScanF8));
  return f8 ? f8->run() : kRedrawNothing;
}

constexpr KeyWord F(uint8_t scan) { return ExtendedKey(scan); }

constexpr TreeCommand kBrowseHelp{F(kScanF1), kBrowse, RedrawingNothing<HelpOf<helpBrowse>>};
constexpr TreeCommand kTargetHelp{F(kScanF1), kTarget, RedrawingNothing<HelpOf<helpTarget>>};
constexpr TreeCommand kTrackHelp{F(kScanF1), kTrack, RedrawingNothing<HelpOf<helpTrack>>};
constexpr TreeCommand kRescan{F(kScanF2), kBrowse | kTarget, Rescan};
constexpr TreeCommand kToggleLines{F(kScanF10), kBrowse | kTarget, ToggleLines};
constexpr TreeCommand kUserScreen{F(kScanAltF5), kBrowse | kTarget, RedrawingNothing<ShowUserScreen>};
constexpr TreeCommand kTabAsF8{kKeyTab, kBrowse, TabAsF8};
// The two Ctrl-L entries share no mode, so their order in the list does not matter.
constexpr TreeCommand kRepeatLastJump{CtrlKey('L'), kBrowse, RepeatLastJump};
constexpr TreeCommand kRepeatNameSearch{CtrlKey('L'), kTarget | kTrack, RepeatNameSearch};

constexpr TreeCommand kViewCommandList[] = {
    kBrowseHelp, kTargetHelp, kTrackHelp,      kRescan,          kToggleLines,
    kUserScreen, kTabAsF8,    kRepeatLastJump, kRepeatNameSearch,
};

}  // namespace

const TreeCommands kViewCommands = kViewCommandList;

void InstallTreeCommands(TreeCommands commands) {
  installed.insert(installed.end(), commands.begin(), commands.end());
}

void ClearTreeCommands() { installed.clear(); }

const TreeCommand* FindTreeCommand(TreeMode mode, KeyWord key) {
  // Searched backwards so the newest entry wins: a browse-only Ctrl-L installed last hides
  // RepeatLastJump, while target mode fails its mode test and still reaches RepeatNameSearch.
  for (auto e = installed.rbegin(); e != installed.rend(); ++e)
    if ((e->modes & mode) && KeyMatches(e->key, key)) return &*e;
  return nullptr;
}

TreeRedraw RunTreeCommand(TreeMode mode, KeyWord key) {
  const TreeCommand* command = FindTreeCommand(mode, key);
  return command ? command->run() : kRedrawNothing;
}
