// A tree that stays true: directories are compared with the disk where the
// user looks, and a miss in a tree from the file rescans once.
#include "tree/freshness.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/error_reports.h"
#include "core/globals.h"
#include "host/dos.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/dialogs.h"
#include "tree/dir_times.h"
#include "tree/scan_listing.h"
#include "tree/structure_file.h"
#include "tree/time_check.h"
#include "tree/tree_edits.h"

namespace {

constexpr int64_t kDay = int64_t{86400} * 1000000000;

// Whether a scan lists node's directory: not one it leaves as a leaf.
bool Listable(const DirNode* node) {
  return node == tree.treeRoot || (!(node->attr & kAttrOtherVolume) && !IsSkippedName(NodeName(node)));
}

DirNode* PreviousSibling(const DirNode* node) {
  DirNode* s = node->parent->firstChild;
  if (s == node) return nullptr;
  while (s->nextSibling != node) s = s->nextSibling;
  return s;
}

// Where new last children of a directory go, kept from one append to the
// next: so many new children cost one walk over the old ones, not one each.
struct ChildAppender {
  DirNode* parent;
  DirNode* lastChild;      // nullptr while it has none
  DirNode* outlineBefore;  // the outline node a new last child follows
};

ChildAppender AppenderAfter(DirNode* parent, DirNode* lastChild) {
  return {parent, lastChild, lastChild ? LastInSubtree(lastChild) : parent};
}

ChildAppender AppenderOf(DirNode* parent) {
  DirNode* lastChild = LastChild(parent);
  return AppenderAfter(parent, lastChild == parent ? nullptr : lastChild);
}

// Links leaf, a node of no tree yet, as the next last child.
void LinkLastChild(ChildAppender& at, DirNode* leaf) {
  if (at.lastChild) {
    at.lastChild->nextSibling = leaf;
  } else {
    at.parent->firstChild = leaf;
  }
  leaf->parent = at.parent;
  leaf->level = static_cast<uint16_t>(at.parent->level + 1);
  leaf->prev = at.outlineBefore;
  leaf->next = at.outlineBefore->next;
  at.outlineBefore->next = leaf;
  if (leaf->next) leaf->next->prev = leaf;
  at.lastChild = at.outlineBefore = leaf;
  ++tree.nodeCount;
}

// A node named as entry, never listed yet, in no tree; nullptr without
// memory.
DirNode* NewNode(const FoundEntry& entry) {
  DirNode* node = AllocateNode();
  if (!node) return nullptr;
  if (!SetNodeName(node, entry.name)) {
    FreeNode(node);
    return nullptr;
  }
  node->attr = entry.attr;
  node->listedTime = kTimeNotListed;
  return node;
}

// A new last child for entry; nullptr without memory.
DirNode* AppendChild(ChildAppender& at, const FoundEntry& entry) {
  DirNode* added = NewNode(entry);
  if (added) LinkLastChild(at, added);
  return added;
}

// Whether an entry of a listing of a directory whose DOS path is pathLength
// long becomes a child in the tree.
bool TakesEntry(const FoundEntry& entry, size_t pathLength) {
  return IsSubdirEntry(entry.attr, entry.name, pathLength) && IsDirectoryName(entry.name);
}

size_t DosPathLength(const DirNode* node, const std::string& path) {
  return node == tree.treeRoot ? path.size() - 1 : path.size();
}

// A directory of a new subtree, waiting to be listed, with its time as its
// parent's listing gave it.
struct PendingDir {
  DirNode* node;
  int64_t mtime;
};

// dir, which has no children yet, gets the subdirectories found, in their
// order, right after it in the outline; each one joins pending.  False
// without memory (the ones linked so far stay).
bool LinkNewChildren(DirNode* dir, const std::vector<FoundEntry>& found, size_t pathLength,
                     std::vector<PendingDir>& pending) {
  ChildAppender at = AppenderAfter(dir, nullptr);
  for (const FoundEntry& entry : found) {
    if (!TakesEntry(entry, pathLength)) continue;
    DirNode* child = AppendChild(at, entry);
    if (!child) return false;
    pending.push_back({child, entry.mtimeNs});
  }
  return true;
}

// Lists every directory of a subtree new to the tree, as a scan would
// (never into a skipped directory or another volume): each gets its
// children and the time it had before it was listed.  One left unlisted
// (unreadable, or memory ran out) keeps "not listed", so a later look lists
// it.  The layout is the caller's to renumber.
void ListNewSubtree(std::vector<PendingDir> pending) {
  const int64_t listedAt = NowNanoseconds();
  bool outOfMemory = false;
  while (!pending.empty() && !outOfMemory) {
    const PendingDir dir = pending.back();
    pending.pop_back();
    dir.node->listedTime = RecordableTime(dir.mtime, listedAt);
    tree.timesChanged = true;
    if (!Listable(dir.node)) continue;
    const std::string path = PathOfNode(dir.node);
    std::vector<FoundEntry> found;
    if (DosListSubdirs(path, found) != kDosOk) {
      dir.node->listedTime = kTimeNotListed;
      continue;
    }
    outOfMemory = !LinkNewChildren(dir.node, found, DosPathLength(dir.node, path), pending);
    if (outOfMemory) dir.node->listedTime = kTimeNotListed;
  }
  for (const PendingDir& dir : pending) dir.node->listedTime = kTimeNotListed;
}

// Whether entry tells other attributes than child has; one known from its
// type alone tells its own when it is listed.
bool AttrChanged(const DirNode* child, const FoundEntry& entry) {
  return !entry.typeOnly && child->attr != entry.attr;
}

// The children of node that the listing onDisk (by name) still holds
// stay, with the attributes found; the others go with their subtrees.  What
// stays in onDisk is new, and nodes cut go from watched.  Returns the last
// child left (nullptr: none).
DirNode* KeepListedChildren(DirNode* node, std::unordered_map<std::string_view, const FoundEntry*>& onDisk,
                            bool& changed, std::unordered_set<DirNode*>* watched) {
  DirNode* kept = nullptr;  // the child before the next one looked at
  for (DirNode* child = node->firstChild; child;) {
    DirNode* following = child->nextSibling;
    auto it = onDisk.find(NodeName(child));
    if (it == onDisk.end()) {
      CutSubtree(child, kept, watched);
      changed = true;
    } else {
      changed = changed || AttrChanged(child, *it->second);
      if (!it->second->typeOnly) child->attr = it->second->attr;
      onDisk.erase(it);
      kept = child;
    }
    child = following;
  }
  return kept;
}

// node's children made those of the listing found, in their order, with
// the new ones last as leaves not yet listed, each into added.  True when
// anything changed.  Nodes cut go from watched.
bool MatchChildrenOnly(DirNode* node, const std::vector<FoundEntry>& found, size_t pathLength,
                       std::vector<PendingDir>& added,
                       std::unordered_set<DirNode*>* watched = nullptr) {
  std::unordered_map<std::string_view, const FoundEntry*> onDisk;
  for (const FoundEntry& entry : found)
    if (TakesEntry(entry, pathLength)) onDisk.emplace(entry.name, &entry);
  bool changed = false;
  ChildAppender at = AppenderAfter(node, KeepListedChildren(node, onDisk, changed, watched));
  for (const FoundEntry& entry : found) {
    if (!onDisk.count(entry.name)) continue;
    DirNode* child = AppendChild(at, entry);
    if (!child) break;
    added.push_back({child, entry.mtimeNs});
    changed = true;
  }
  return changed;
}

// The same, each new child listed with its whole subtree.  The tree is then
// unsaved, and the caller renumbers it.
bool MatchChildren(DirNode* node, const std::vector<FoundEntry>& found, size_t pathLength) {
  std::vector<PendingDir> added;
  const bool changed = MatchChildrenOnly(node, found, pathLength, added);
  ListNewSubtree(std::move(added));
  if (changed) tree.treeSaved = false;
  return changed;
}

// added, a new leaf, as ReadNewSubtree lists it: with the attributes and the
// time its directory has now.  False when its directory cannot be read.
bool ReadNewLeaf(DirNode* added, PendingDir& pending) {
  const std::string path = PathOfNode(added);
  int64_t mtime = 0;
  uint8_t attr = 0;
  if (DosDirTime(path, mtime) != kDosOk || DosGetAttr(path, attr) != kDosOk) return false;
  added->attr = attr;
  pending = {added, mtime};
  return true;
}

void RecordTime(DirNode* node, int64_t time) {
  if (node->listedTime == time) return;
  node->listedTime = time;
  tree.timesChanged = true;
}

}  // namespace

bool BringUpToDate(DirNode* node) {
  if (!RelistIfChanged(node)) return false;
  Renumber(node, node->level, node->line);
  return true;
}

bool RelistIfChanged(DirNode* node) {
  if (!node) return false;
  const std::string path = PathOfNode(node);
  int64_t now = 0;
  if (DosDirTime(path, now) != kDosOk || now == node->listedTime) return false;
  const bool known = node->listedTime != kTimeUnknown;
  node->listedTime = RecordableTime(now, NowNanoseconds());
  tree.timesChanged = true;
  if (!known || !Listable(node)) return false;
  std::vector<FoundEntry> found;
  if (DosListSubdirs(path, found) != kDosOk) {
    node->listedTime = kTimeNotListed;
    return false;
  }
  return MatchChildren(node, found, DosPathLength(node, path));
}

bool ReadNewSubtree(DirNode* added) {
  if (!added || !added->parent || added->firstChild || !Listable(added->parent)) return false;
  PendingDir pending{};
  if (!ReadNewLeaf(added, pending)) return false;
  ListNewSubtree({pending});
  if (!added->firstChild) return false;
  Renumber(added, added->level, added->line);
  tree.treeSaved = false;
  return true;
}

int AddNewSubdirs(DirNode* node, const std::vector<FoundEntry>& found) {
  if (node->level >= kMaxEditLevel) {
    ReportError("ZAV level overflow");
    return 0;
  }
  ChildAppender at = AppenderOf(node);
  std::vector<PendingDir> readable;
  int added = 0;
  for (const FoundEntry& entry : found) {
    if (!IsDirectoryName(entry.name)) continue;
    DirNode* child = AppendChild(at, entry);
    if (!child) break;  // out of memory: the rest stay out
    child->color = colors[kColorText];
    ++added;
    PendingDir pending{};
    if (Listable(node) && ReadNewLeaf(child, pending)) readable.push_back(pending);
  }
  // The list is taken from its end: the first ones are read first, as when
  // they come one at a time.
  std::reverse(readable.begin(), readable.end());
  ListNewSubtree(std::move(readable));
  if (added == 0) return 0;
  Renumber(node, node->level, node->line);
  tree.treeSaved = false;
  return added;
}

bool DropIfVanished(DirNode* node) {
  if (!node || node == tree.treeRoot) return false;
  int64_t mtime = 0;
  if (DosDirTime(PathOfNode(node), mtime) != kDosPathNotFound) return false;
  DirNode* parent = node->parent;
  CutSubtree(node, PreviousSibling(node));
  Renumber(parent, parent->level, parent->line);
  tree.treeSaved = false;
  return true;
}

bool ListingChangesChildren(const DirNode* node, const std::vector<FoundEntry>& subdirs,
                            size_t pathLength) {
  if (!Listable(node)) return false;
  const DirNode* child = node->firstChild;
  for (const FoundEntry& entry : subdirs) {
    if (!TakesEntry(entry, pathLength)) continue;
    if (!child || NodeName(child) != entry.name || AttrChanged(child, entry)) return true;
    child = child->nextSibling;
  }
  return child != nullptr;
}

void RecordListedTime(DirNode* node, int64_t dirTime, int64_t listedAt) {
  RecordTime(node, RecordableTime(dirTime, listedAt));
}

void RecordListedAttr(DirNode* node, uint8_t attr) {
  if (node == tree.treeRoot || node->attr == attr) return;
  node->attr = attr;
  tree.treeSaved = false;
}

void ReadAttrFromDisk(DirNode* node) {
  uint8_t attr = 0;
  if (DosGetAttr(PathOfNode(node), attr) == kDosOk) RecordListedAttr(node, attr);
}

bool ApplyListing(DirNode* node, const DirListed& listed, std::unordered_set<DirNode*>& added) {
  RecordListedTime(node, listed.dirTime, listed.listedAt);
  if (!Listable(node)) return false;
  std::vector<PendingDir> pending;
  bool changed = false;
  if (node->firstChild) {
    changed = MatchChildrenOnly(node, listed.subdirs, listed.pathLength, pending, &added);
  } else {
    // Without memory for them all, a later look lists it again.
    if (!LinkNewChildren(node, listed.subdirs, listed.pathLength, pending))
      RecordTime(node, kTimeNotListed);
    changed = !pending.empty();
  }
  for (const PendingDir& dir : pending) added.insert(dir.node);
  if (changed) tree.treeSaved = false;
  return changed;
}

void KeepTreeMadeTrue() {
  if (!tree.treeSaved && session.saveEnabled && tree.nodeCount > 1) SaveTree();
  SaveChangedTimes();
}

RescanResult RescanAfterMiss(ScanProgress onReached) {
  if (!tree.treeRoot || !tree.treeFromFile || tree.timesChecked) return RescanResult::kMissStands;
  if (!TreeTimesKnown()) return RescanDrive(onReached);
  Window* status = nullptr;
  OpenStatus(status, "Checking " + session.treeDrive);
  CheckTreeTimes();
  CloseStatus(status);
  KeepTreeMadeTrue();
  return RescanResult::kChecked;
}

RescanResult RescanDrive(ScanProgress onReached) {
  Window* status = nullptr;
  OpenStatus(status, "Rescanning " + session.treeDrive);
  const bool built = BuildTree(false, onReached);
  CloseStatus(status);
  if (!built) return RescanResult::kOutOfMemory;
  tree.cursorNode = FindInScannedTree(session.startDir);
  if (!tree.cursorNode) tree.cursorNode = tree.treeRoot;
  if (session.saveEnabled && !tree.treeSaved && tree.nodeCount > 1) SaveTree();
  return RescanResult::kRescanned;
}

std::string TreeAgeText(int64_t now) {
  if (!tree.treeFromFile || tree.scannedAt <= 0 || now - tree.scannedAt < kDay) return {};
  const int64_t days = (now - tree.scannedAt) / kDay;
  return "Tree of " + std::to_string(days) + (days == 1 ? " day" : " days");
}
