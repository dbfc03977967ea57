/*
 * Walks the directory outline, turns nodes into paths and back, and checks that the outline's
 * links agree. Nodes store only their own name, so PathOfNode climbs the parents to build a path,
 * while FindNode goes the other way, stepping NextInOutline from the root with one running path
 * until it matches. All of it works on the single global tree and takes the drive from session.
 * The same order is held twice, in the prev/next chain and in the parent, child and sibling links;
 * CheckLayout compares the two.
 */
#include "tree/dir_tree.h"

#include <cstring>
#include <vector>

#include "core/globals.h"
#include "tree/node_memory.h"

DirTree tree;

void ResetTree() {
  FreeTree();
  SetNodeLimit(0);
  // Settings go back to their defaults as well: levelWidth to 15, listingsBeforeThreads to 200,
  // and readOnlyFiles is emptied.
  tree = {};
}

// ---- Paths ----------------------------------------------------------------

void CutLastComponent(std::string& path) {
  // "C:\A\B" becomes "C:\A", but "C:\A" becomes "C:\" because the backslash follows the colon.
  // "C:\" itself stays as it is, and a path without a backslash becomes empty.
  size_t slash = path.rfind('\\');
  if (slash == std::string::npos) {
    path.clear();
    return;
  }
  bool afterColon = slash > 0 && path[slash - 1] == ':';
  path.resize(afterColon ? slash + 1 : slash);
}

void AppendName(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '\\') path.push_back('\\');
  path.append(name);
}

// A null node gives the root's path, as the root does. The root's own name never appears in a
// path, since both loops stop at the node without a parent.
std::string PathOfNode(const DirNode* node) {
  std::string path = session.treeDrive;
  if (!node || !node->parent) {
    path.push_back('\\');
    return path;
  }
  // Nearest ancestor first in the path: measure the path, then write the
  // names from its end backwards.  One pass up per step, no insertions.
  size_t length = path.size();
  for (const DirNode* n = node; n->parent; n = n->parent) length += 1 + n->nameLength;
  path.resize(length);
  // For C:\DOS\A the length is 2 + 2 + 4 = 8: "A" goes to 7, its backslash to 6, "DOS" to 3 and
  // its backslash to 2, just behind the drive.
  size_t end = length;
  for (const DirNode* n = node; n->parent; n = n->parent) {
    end -= n->nameLength;
    std::memcpy(path.data() + end, NameInArena(n).data(), n->nameLength);
    path[--end] = '\\';
  }
  return path;
}

void CursorPath() { session.workPath = PathOfNode(tree.cursorNode); }

// Follows the tree links rather than next, because each level climbed must also take one component
// off the path.
void NextInOutline(DirNode*& node, std::string& path) {
  if (node->firstChild) {
    node = node->firstChild;
  } else {
    CutLastComponent(path);
    // From C:\A\B\X to C:\D the path loses X, B and A before D is appended. The climb stops below
    // the root, where a missing sibling makes node null and ends the walk.
    while (!node->nextSibling && node->parent && node->parent->parent) {
      node = node->parent;
      CutLastComponent(path);
    }
    node = node->nextSibling;
  }
  if (node) AppendName(path, NodeName(node));
}


DirNode* FindNode(std::string_view path) {
  // The walk along the outline, building each node's path from the last
  // one's: no path is stored in a node and no index is kept.
  std::string running = session.treeDrive.empty() ? session.workPath.substr(0, 3) : session.treeDrive + "\\";
  // A miss costs a walk over the whole tree and returns nullptr. Case counts, and a trailing
  // backslash matches only the root.
  DirNode* node = tree.treeRoot;
  while (node && running != path) NextInOutline(node, running);
  return node;
}

void SetNodeColor(std::string_view path, uint8_t attribute) {
  if (DirNode* node = FindNode(path)) node->color = attribute;
}

DirNode* LastInSubtree(DirNode* node) {
  // Takes the last child at each level down; a node without children is its own last node.
  while (node->firstChild) {
    node = node->firstChild;
    while (node->nextSibling) node = node->nextSibling;
  }
  return node;
}

// ---- Layout check (tests) ---------------------------------------------------

namespace {

// The node after node in pre-order, following only the tree links.
const DirNode* NextByTreeLinks(const DirNode* node) {
  if (node->firstChild) return node->firstChild;
  while (node && !node->nextSibling) node = node->parent;
  return node ? node->nextSibling : nullptr;
}

std::string NodeLabel(const DirNode* node) {
  return "node \"" + std::string(NodeName(node)) + "\" (line " +
         std::to_string(node->line) + ")";
}

}  // namespace

std::string CheckLayout() {
  if (!tree.treeRoot) return "no tree";
  if (tree.treeRoot->parent || tree.treeRoot->prev || tree.treeRoot->nextSibling)
    return "the root has a parent, a predecessor or a sibling";
  if (tree.treeRoot->line != 1) return "the root is not on line 1";
  int32_t count = 0;
  const DirNode* previous = nullptr;
  const DirNode* node = tree.treeRoot;
  // The outline chain and the pre-order by tree links must visit the same
  // nodes in the same order.
  for (const DirNode* byLinks = tree.treeRoot; byLinks; byLinks = NextByTreeLinks(byLinks)) {
    // Comes first because byLinks is never null here: a chain that ends too early is caught before
    // node is dereferenced.
    if (node != byLinks)
      return "outline chain leaves pre-order before " + NodeLabel(byLinks);
    if (node->prev != previous) return "wrong prev of " + NodeLabel(node);
    ++count;
    for (const DirNode* c = node->firstChild; c; c = c->nextSibling)
      if (c->parent != node) return "wrong parent of " + NodeLabel(c);
    int expectedLevel = node->parent ? node->parent->level + 1 : 0;
    if (node->level != expectedLevel) return "wrong level of " + NodeLabel(node);
    if (node->parent && node->nameLength == 0) return "a node without a name";
    if (previous) {
      int32_t expectedLine = previous->firstChild == node ? previous->line : previous->line + 1;
      if (node->line != expectedLine) return "wrong line of " + NodeLabel(node);
    }
    previous = node;
    node = node->next;
  }
  if (node) return "outline chain goes on after the last node in pre-order";
  if (tree.lastNode != previous) return "lastNode is not the last node";
  if (tree.nodeCount != count)
    return "nodeCount is " + std::to_string(tree.nodeCount) + ", nodes " + std::to_string(count);
  // Lines never fall along the outline, so the last node's line is also the number of lines.
  if (tree.lineCount != previous->line)
    return "lineCount is " + std::to_string(tree.lineCount) + ", last line " +
           std::to_string(previous->line);
  return "";
}
