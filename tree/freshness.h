// Keeping a tree read from the structure file true: a directory the user
// reaches is compared with the disk by its modification time, one stat, and
// listed again only when that changed; a search that misses in such a tree
// scans the drive once before it gives up.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "host/dos.h"
#include "tree/dir_tree.h"
#include "tree/scan.h"

// Compares node's directory time with the one recorded when it was listed;
// when it differs, lists it again and brings its children up to date (new
// ones after their siblings, each with its whole subtree, vanished ones out
// with their subtrees).  True when the tree changed: it is then renumbered
// and marked unsaved, and the caller redraws.  A directory of unknown time only gets its time recorded;
// one on the skip list or on another volume is never listed.  The cursor
// leaves a subtree that goes, for node.
bool BringUpToDate(DirNode* node);
// The same without the renumbering, for many directories in a row: the
// caller renumbers the tree once when any of them changed it.
bool RelistIfChanged(DirNode* node);

// A directory just added to the tree as a leaf gets its whole subtree from
// the disk, as a scan would give it (never inside a skipped directory or
// another volume).  True when it got any: the tree is then renumbered and
// marked unsaved.
bool ReadNewSubtree(DirNode* added);

// Subdirectories of node's directory that the tree does not hold, as its
// listing gave them: each becomes a last child of node, in their order, and
// gets its subtree from the disk as ReadNewSubtree gives it; the tree is
// renumbered once.  A name no directory can have stays out; so do the rest
// when memory runs out, and all of them at the level limit (reported).
// Returns how many were added: the tree is then marked unsaved.
int AddNewSubdirs(DirNode* node, const std::vector<FoundEntry>& found);

// A directory of the tree that is gone from the disk leaves it with its
// subtree (the cursor among them goes to its parent; the root never goes).
// True when it went: the tree is then renumbered and marked unsaved.
bool DropIfVanished(DirNode* node);

// ---- Listings read for another purpose (a file search) ----------------------
// They keep the tree true as a relisting would, with no listing of their own.

// What one listing of a directory showed: its subdirectories (as
// DosListSubdirs gives them, or by type alone), its time before its entries were read, when
// the reading began (at the latest), and its DOS path's length.
struct DirListed {
  std::vector<FoundEntry> subdirs;
  int64_t dirTime = 0;
  int64_t listedAt = 0;
  size_t pathLength = 0;
};
// Whether the listing would change node's children (a directory a scan
// leaves a leaf keeps its own).
bool ListingChangesChildren(const DirNode* node, const std::vector<FoundEntry>& subdirs,
                            size_t pathLength);
// node's time becomes the one its listing showed, as the times file keeps it.
void RecordListedTime(DirNode* node, int64_t dirTime, int64_t listedAt);
// The same, and node's children made those of the listing (vanished ones
// out with their subtrees, new ones last, as leaves not yet listed, into
// added, for the caller to list in turn; nodes cut leave added).  True when
// the tree changed: it is then unsaved, and the caller renumbers it.
bool ApplyListing(DirNode* node, const DirListed& listed, std::unordered_set<DirNode*>& added);
// node's attributes as its own listing told them (never the tree root's,
// which a drive gives as a plain directory); the tree is unsaved when they
// changed.
void RecordListedAttr(DirNode* node, uint8_t attr);
// The same from a look at node's directory, for a subdirectory known from
// its parent's listing alone and not listed itself; kept when the look fails.
void ReadAttrFromDisk(DirNode* node);
// A tree a miss made true is kept, as the check after a miss keeps it: the
// structure file when it changed (unless /N), the times when they did.
void KeepTreeMadeTrue();

enum class RescanResult {
  kMissStands,   // the tree was scanned or checked in this run: nothing done
  kChecked,      // every directory's time was checked, the changed ones listed
  kRescanned,    // the drive was scanned again
  kOutOfMemory,  // the scan ran out of memory, for the caller to report
};

// After a miss in a tree read from the structure file: with its times,
// "Checking C:" and the check of every directory (tree/time_check.h);
// without them, "Rescanning C:" and a scan of the drive that tells
// onReached, the cursor on the start directory.  A changed tree is saved
// (unless /N), and so are the new times.
[[nodiscard]] RescanResult RescanAfterMiss(ScanProgress onReached = nullptr);
// The same scan whatever the tree came from (the choice window's F2).
[[nodiscard]] RescanResult RescanDrive(ScanProgress onReached = nullptr);

// "Tree of 3 days" when the tree came from the structure file and was
// scanned more than a day before now (nanoseconds since 1970); else "".
std::string TreeAgeText(int64_t now);
