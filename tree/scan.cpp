// Building the tree: one depth-first traversal fed either by directory
// searches or by the structure file's records, numbering the outline on the
// way down.  The searches are made ahead of the traversal by listing
// threads (tree/scan_listing.h); the traversal itself, which creates,
// links and numbers the nodes, runs on this thread alone, so the tree is
// the same whatever the number of threads.
#include "tree/scan.h"

#include <cstring>
#include <vector>

#include "host/dos.h"
#include "core/error_reports.h"
#include "core/globals.h"
#include "core/screen_modes.h"
#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tree/dir_times.h"
#include "tree/dir_tree.h"
#include "tree/node_memory.h"
#include "tree/scan_listing.h"
#include "tree/structure_file.h"

namespace {

Window* scanStatus = nullptr;

// Out of memory: the scan stops, the tree is freed, and the caller is told.
bool GiveUpForLackOfMemory() {
  if (tree.treeFromFile) {
    CloseTreeFile();
    CloseTimesFile(0, 0);
  } else {
    StopScanListing();
    CloseStatus(scanStatus);
  }
  FreeTree();
  return false;
}

// A new child of parent, linked after lastNode (parent itself, or the child
// made before), at level depth.
// nullptr without memory.
DirNode* LinkChild(DirNode* parent, int depth, bool first) {
  DirNode* node = AllocateNode();
  if (!node) return nullptr;
  ++tree.nodeCount;
  if (first) {
    tree.lastNode->firstChild = node;
  } else {
    tree.lastNode->nextSibling = node;
  }
  tree.lastNode->next = node;
  node->prev = tree.lastNode;
  node->level = static_cast<uint16_t>(depth);
  node->parent = parent;
  tree.lastNode = node;
  return node;
}

// The structure file as the source: each directory's child list in turn,
// in the traversal's order.  This is every start's work, so it is a loop of
// its own: the nodes to visit wait on a stack, the next one on top, so no
// climbing back up the tree is needed; the order and the numbering are
// BuildLevel's.  The names stay where the file was read, in the name arena.
// False without memory.
bool BuildFromFile(DirNode* root) {
  std::vector<DirNode*> pending{root};
  std::vector<DirNode*> children;
  std::vector<FileRecord> records;
  std::vector<size_t> lengths;  // DOS path length of the node last visited at each level
  DirNode* previous = nullptr;
  while (!pending.empty()) {
    DirNode* p = pending.back();
    pending.pop_back();
    if (previous) {
      previous->next = p;
      p->prev = previous;
    }
    previous = tree.lastNode = p;
    p->listedTime = NextListedTime();
    const size_t level = p->level;
    const int depth = static_cast<int>(level) + 1;
    p->line = tree.lineCount;
    if (lengths.size() <= level) lengths.resize(level + 1);
    const size_t length = level == 0 ? session.treeDrive.size() : lengths[level - 1] + 1 + p->nameLength;
    lengths[level] = length;

    NextFileList(records);
    children.clear();
    DirNode* last = nullptr;
    for (const FileRecord& record : records) {
      if (!IsSubdirEntry(record.attr, {record.name, record.length}, length)) continue;
      DirNode* node = AllocateNode();
      if (!node) return false;
      ++tree.nodeCount;
      SetNodeNameInArena(node, record.name, record.length);
      node->attr = record.attr;
      node->level = static_cast<uint16_t>(depth);
      node->parent = p;
      if (last) {
        last->nextSibling = node;
      } else {
        p->firstChild = node;
      }
      last = node;
      children.push_back(node);
    }
    tree.lineCount += children.empty();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return true;
}

// The disk as the source: the listings, taken in the traversal's order.
// A listing goes as soon as the subtree it was made for is built.
struct ScanSource {
  struct Frame {
    ScanListing* listing;  // of the directory whose children are being built
    size_t child;
  };
  std::vector<Frame> frames;
  ScanListing* root;
  ScanListing** slot;  // where the listing of the directory being built is kept

  ScanProgress onReached;

  ScanSource(ScanListing* rootListing, ScanProgress reached)
      : root(rootListing), slot(&root), onReached(reached) {}

  // False without memory.
  bool ScanDirectory(DirNode* parent, int depth) {
    if (onReached) onReached(parent);
    // A directory on another file system is listed but not searched, and a
    // directory whose children's paths could not be written gets none: such
    // directories have no listing.
    ScanListing* listing = *slot;
    if (!listing) return true;
    AwaitListing(listing);
    if (listing->outOfMemory) return false;
    bool first = true;
    for (const FoundEntry& entry : listing->subdirs) {
      DirNode* node = LinkChild(parent, depth, first);
      if (!node || !SetNodeName(node, entry.name)) return false;
      node->attr = entry.attr;
      // Taken before the directory itself is listed: a change in between
      // makes the time differ, and the directory is listed again later.
      node->listedTime = RecordableTime(entry.mtimeNs, tree.scannedAt);
      first = false;
    }
    // The names are in the tree now; the listing keeps its children's.
    listing->subdirs = {};
    return true;
  }
  void Down() {
    frames.push_back({*slot, 0});
    slot = &frames.back().listing->below[0];
  }
  void Next() {
    Frame& frame = frames.back();
    slot = &frame.listing->below[++frame.child];
  }
  void Up() {
    frames.pop_back();
    slot = frames.empty() ? &root : &frames.back().listing->below[frames.back().child];
  }
  void Leave() { ReleaseListing(*slot); }
};

// Numbers the sibling chain that starts at first and builds each member's
// subtree from the listings.  Iterative, so any depth is safe.  False
// without memory.
bool BuildLevel(DirNode* first, int depth, ScanSource& source) {
  int levelsDown = 0;
  DirNode* p = first;
  for (;;) {
    tree.lastNode = p;
    p->line = tree.lineCount;
    if (!source.ScanDirectory(p, depth)) return false;
    if (p->firstChild) {
      ++levelsDown;
      ++depth;
      source.Down();
      p = p->firstChild;
      continue;
    }
    ++tree.lineCount;
    // Leave the finished subtrees, then go on with the next sibling, linked
    // after the last node of its predecessor's subtree.
    for (;;) {
      source.Leave();
      if (DirNode* sibling = p->nextSibling) {
        sibling->prev = tree.lastNode;
        tree.lastNode->next = sibling;
        source.Next();
        p = sibling;
        break;
      }
      if (levelsDown == 0) return true;
      --levelsDown;
      --depth;
      source.Up();
      p = p->parent;
    }
  }
}

// False without memory.
bool ScanDisk(DirNode* root, ScanProgress onReached) {
  tree.scannedAt = NowNanoseconds();
  int64_t rootTime = 0;
  root->listedTime = DosDirTime(session.treeDrive + "\\", rootTime) == kDosOk
                         ? RecordableTime(rootTime, tree.scannedAt)
                         : kTimeNotListed;
  ScanSource source(StartScanListing(session.treeDrive.size()), onReached);
  if (!BuildLevel(root, 1, source)) return false;
  StopScanListing();
  if (onReached) onReached(nullptr);
  return true;
}

}  // namespace

bool BuildTree(bool fromFile, ScanProgress onReached) {
  FreeTree();
  // The scan and the later looks at changed directories skip alike, whether
  // the tree comes from the disk or from the file.
  ReadSkipList();
  // A structure file that cannot be read is no tree of the drive (its root
  // alone would be taken for one and saved over it): the drive is scanned.
  if (fromFile && !OpenTreeFile()) fromFile = false;
  tree.treeFromFile = fromFile;
  if (fromFile) {
    OpenTimesFile(TreeFileDataBytes(), tree.structureFileTime);
  } else {
    OpenStatus(scanStatus, "Reading structure on disk " + session.treeDrive);
  }
  tree.templateColor = colors[kColorText];
  tree.lineCount = 1;
  tree.nodeCount = 1;

  DirNode* root = AllocateNode();
  if (!root) return GiveUpForLackOfMemory();
  root->level = 0;
  root->line = 1;
  tree.treeRoot = tree.lastNode = root;
  const bool built = fromFile ? BuildFromFile(root) : ScanDisk(root, onReached);
  if (!built || !SetNodeName(root, session.treeDrive + "\\")) return GiveUpForLackOfMemory();
  tree.builtNodeCount = tree.nodeCount;
  tree.lineCount = tree.lastNode->line;

  if (fromFile) {
    CloseTreeFile();
    // Without its times the tree is at least as old as its file.
    CloseTimesFile(tree.nodeCount, tree.structureFileTime);
  } else {
    CloseStatus(scanStatus);
  }
  tree.timesChanged = false;
  tree.timesChecked = false;
  if (session.forceScan && !fromFile) {
    SaveTree();
  } else {
    tree.treeSaved = fromFile;
  }
  return true;
}
