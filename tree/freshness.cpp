// A tree that stays true: directories are compared with the disk where the
// user looks, and a miss in a tree from the file rescans once.
#include "tree/freshness.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame/core/globals.h"
#include "frame/dos/dos.h"
#include "screen/console.h"
#include "screen/dialogs.h"
#include "tree/dir_times.h"
#include "tree/scan_listing.h"
#include "tree/structure_file.h"
#include "tree/tree_edits.h"

namespace {

constexpr int64_t kDay = int64_t{86400} * 1000000000;

// Whether a scan lists node's directory: not one it leaves as a leaf.
bool Listable(const DirNode* node) {
  return node == tree.treeRoot || (!(node->attr & kAttrOtherVolume) && !IsSkippedName(NodeName(node)));
}

// Takes child and its subtree out of the outline and the sibling chain and
// frees them; a cursor among them goes to the parent.  The layout is the
// caller's to renumber.
void CutSubtree(DirNode* child) {
  DirNode* parent = child->parent;
  DirNode* last = LastInSubtree(child);
  DirNode* after = last->next;
  child->prev->next = after;
  if (after) after->prev = child->prev;
  if (parent->firstChild == child) {
    parent->firstChild = child->nextSibling;
  } else {
    DirNode* s = parent->firstChild;
    while (s->nextSibling != child) s = s->nextSibling;
    s->nextSibling = child->nextSibling;
  }
  for (DirNode* n = child; n != after;) {
    DirNode* following = n->next;
    if (n == tree.cursorNode) tree.cursorNode = parent;
    FreeNode(n);
    --tree.nodeCount;
    n = following;
  }
}

// A new last child of node for entry, never listed yet; false without memory.
bool AppendChild(DirNode* node, const FoundEntry& entry) {
  DirNode* added = AllocateNode();
  if (!added) return false;
  if (!SetNodeName(added, entry.name)) {
    FreeNode(added);
    return false;
  }
  DirNode* lastChild = LastChild(node);
  DirNode* before = lastChild == node ? node : LastInSubtree(lastChild);
  if (lastChild == node) {
    node->firstChild = added;
  } else {
    lastChild->nextSibling = added;
  }
  added->parent = node;
  added->level = static_cast<uint16_t>(node->level + 1);
  added->attr = entry.attr;
  added->listedTime = kTimeNotListed;
  added->prev = before;
  added->next = before->next;
  before->next = added;
  if (added->next) added->next->prev = added;
  ++tree.nodeCount;
  return true;
}

// node's children made those of the listing found, in their order, with
// the new ones last.  True when anything changed.
bool MatchChildren(DirNode* node, const std::vector<FoundEntry>& found, size_t pathLength) {
  std::unordered_map<std::string_view, const FoundEntry*> onDisk;
  for (const FoundEntry& entry : found)
    if (IsSubdirEntry(entry.attr, entry.name, pathLength) && IsDirectoryName(entry.name))
      onDisk.emplace(entry.name, &entry);
  bool changed = false;
  for (DirNode* child = node->firstChild; child;) {
    DirNode* following = child->nextSibling;
    auto it = onDisk.find(NodeName(child));
    if (it == onDisk.end()) {
      CutSubtree(child);
      changed = true;
    } else {
      if (child->attr != it->second->attr) {
        child->attr = it->second->attr;
        changed = true;
      }
      onDisk.erase(it);  // known: what stays is new
    }
    child = following;
  }
  for (const FoundEntry& entry : found) {
    if (!onDisk.count(entry.name)) continue;
    if (!AppendChild(node, entry)) break;
    changed = true;
  }
  if (changed) {
    Renumber(node, node->level, node->line);
    tree.treeSaved = false;
  }
  return changed;
}

}  // namespace

bool BringUpToDate(DirNode* node) {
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
  return MatchChildren(node, found, node == tree.treeRoot ? path.size() - 1 : path.size());
}

RescanResult RescanAfterMiss(ScanProgress onReached) {
  if (!tree.treeRoot || !tree.treeFromFile) return RescanResult::kMissStands;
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
