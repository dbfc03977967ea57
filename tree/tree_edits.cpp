// Edits that keep the tree in step with the disk without a rescan, and
// loading the tree with its repair around the start directory.
#include "tree/tree_edits.h"

#include <string>
#include <vector>

#include "core/error_reports.h"
#include "core/globals.h"
#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/reporter.h"
#include "screen/screen.h"
#include "tree/freshness.h"
#include "tree/scan.h"
#include "tree/structure_file.h"


namespace {

// Unlinks the block of the outline from first to last (a whole subtree) and
// frees its nodes; returns how many there were.
int32_t FreeOutlineBlock(DirNode* first, DirNode* last) {
  int32_t count = 0;
  DirNode* stop = last->next;
  for (DirNode* n = first; n != stop;) {
    DirNode* following = n->next;
    FreeNode(n);
    ++count;
    n = following;
  }
  return count;
}

DirNode* ChildNamed(DirNode* node, std::string_view name) {
  for (DirNode* child = node->firstChild; child; child = child->nextSibling)
    if (NodeName(child) == name) return child;
  return nullptr;
}

}  // namespace

void Renumber(DirNode* start, int level, int32_t line) {
  DirNode* node = start;
  for (;;) {
    node->level = static_cast<uint16_t>(level);
    node->line = line;
    tree.lastNode = node;
    if (node->firstChild) {
      ++level;
      node = node->firstChild;
      continue;
    }
    ++line;
    while (!node->nextSibling && node->parent) {
      --level;
      node = node->parent;
    }
    node = node->nextSibling;
    if (!node) break;
  }
  tree.lineCount = tree.lastNode->line;
}

DirNode* LastChild(DirNode* node) {
  DirNode* child = node->firstChild;
  if (!child) return node;
  while (child->nextSibling) child = child->nextSibling;
  return child;
}

void CutSubtree(DirNode* child, DirNode* previousSibling, std::unordered_set<DirNode*>* watched) {
  DirNode* parent = child->parent;
  DirNode* last = LastInSubtree(child);
  DirNode* after = last->next;
  child->prev->next = after;
  if (after) after->prev = child->prev;
  if (previousSibling) {
    previousSibling->nextSibling = child->nextSibling;
  } else {
    parent->firstChild = child->nextSibling;
  }
  for (DirNode* n = child; n != after;) {
    DirNode* following = n->next;
    if (n == tree.cursorNode) tree.cursorNode = parent;
    if (watched) watched->erase(n);
    FreeNode(n);
    --tree.nodeCount;
    n = following;
  }
}

bool AddChild(DirNode*& node, std::string_view name) {
  if (node->level >= kMaxEditLevel) {
    ReportError("ZAV level overflow");
    return false;
  }
  // A name no directory can have (or one that would be cut) never enters
  // the tree: the structure file could not carry it.
  if (!IsDirectoryName(name)) return false;
  DirNode* added = AllocateNode();
  if (!added) return false;
  if (!SetNodeName(added, name)) {
    FreeNode(added);
    return false;
  }
  DirNode* p = LastChild(node);
  bool firstChild = p == node;
  if (firstChild) {
    node->firstChild = added;
  } else {
    p->nextSibling = added;
    p = LastInSubtree(p);
  }
  added->level = static_cast<uint16_t>(node->level + 1);
  added->line = firstChild ? p->line : p->line + 1;
  added->color = colors[kColorText];
  added->attr = kAttrDirectory;
  added->listedTime = kTimeNotListed;  // its first visit lists it
  added->parent = node;
  added->prev = p;
  added->next = p->next;
  p->next = added;
  if (added->next) added->next->prev = added;
  ++tree.nodeCount;
  Renumber(added, added->level, added->line);
  node = added;
  return true;
}

void RemoveCursorNode() {
  DirNode* n = tree.cursorNode;
  if (!n || !n->parent) return;  // the root stays
  tree.treeSaved = false;
  DirNode* parent = n->parent;
  // A stale tree may still hold children under n: they go with it, so no
  // node stays in the outline without its parent.
  DirNode* last = LastInSubtree(n);
  DirNode* after = last->next;
  int32_t line;
  if (n->prev == parent) {
    line = parent->line;
    parent->next = after;
    if (after) after->prev = parent;
    parent->firstChild = n->nextSibling;
    tree.cursorNode = n->nextSibling ? n->nextSibling : parent;
  } else {
    n->prev->next = after;
    if (after) after->prev = n->prev;
    DirNode* s = parent->firstChild;
    while (s->nextSibling != n) s = s->nextSibling;
    s->nextSibling = n->nextSibling;
    tree.cursorNode = s;
    line = s->line;
  }
  tree.nodeCount -= FreeOutlineBlock(n, last);
  Renumber(tree.cursorNode, tree.cursorNode->level, line);
}

bool AddPath(std::string_view path) {
  std::string p(path);
  std::vector<std::string> missing;  // last component first
  DirNode* found = FindNode(p);
  while (!found) {
    size_t slash = p.rfind('\\');
    if (slash == std::string::npos) return false;  // not a path of this drive
    if (slash + 1 < p.size()) missing.push_back(p.substr(slash + 1));
    size_t before = p.size();
    CutLastComponent(p);
    if (p.size() == before) return false;  // a root that is not the tree's
    found = FindNode(p);
  }
  bool added = true;
  while (!missing.empty() && added) {
    // A directory new to the tree comes with its whole subtree, which may
    // hold the rest of the path already.
    if (DirNode* known = ChildNamed(found, missing.back())) {
      found = known;
    } else {
      added = AddChild(found, missing.back());
      if (added) ReadNewSubtree(found);
    }
    missing.pop_back();
  }
  tree.treeSaved = false;
  return added;
}

DirNode* PlacePath(std::string_view path) {
  if (DirNode* found = FindNode(path)) return found;
  // A file that cannot be replaced is not pretended to be updated.
  if (TreeFileReadOnly()) {
    AddPath(path);
  } else {
    Window* status = nullptr;
    OpenStatus(status, "Smart update");
    AddPath(path);
    Pause(200);
    CloseStatus(status);
    if (!reporter.editsSavedAtEnd) SaveTree();
  }
  return FindNode(path);
}

namespace {

// Whether a component of path is on the skip list: a scan never reaches it.
bool InsideSkippedDirectory(std::string_view path) {
  size_t start = path.find('\\');
  while (start != std::string_view::npos) {
    const size_t end = path.find('\\', start + 1);
    const std::string_view name = path.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
    if (!name.empty() && IsSkippedName(name)) return true;
    start = end;
  }
  return false;
}

}  // namespace

DirNode* FindInScannedTree(std::string_view path) {
  if (DirNode* found = FindNode(path)) return found;
  if (!InsideSkippedDirectory(path) || !AddPath(path)) return nullptr;
  return FindNode(path);
}

bool LoadTree(ScanProgress onReached) {
  // A file that cannot be read counts as none: BuildTree scans instead.
  if (!BuildTree(TreeFileExists() && !session.forceScan, onReached)) return false;
  if (tree.treeFromFile) {
    tree.cursorNode = FindNode(session.startDir);
    // The file does not know the directory the user started in.
    if (!tree.cursorNode) tree.cursorNode = PlacePath(session.startDir);
  } else {
    tree.cursorNode = FindInScannedTree(session.startDir);
    // A jump or a file search keeps what it scanned, as /B does, so the
    // next one starts from the file.
    if (!reporter.editsSavedAtEnd && !tree.treeSaved && session.saveEnabled && tree.nodeCount > 1) SaveTree();
  }
  // The cursor always stands on a node, even when the start directory could
  // not be placed in the tree.
  if (!tree.cursorNode) tree.cursorNode = tree.treeRoot;
  return true;
}
