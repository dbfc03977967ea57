#include "dirops/dir_edit_commands.h"

#include "core/current_dir.h"
#include "core/error_reports.h"
#include "core/globals.h"
#include "host/dos.h"
#include "screen/colors.h"
#include "screen/line_editor.h"
#include "screen/screen.h"
#include "tree/structure_file.h"
#include "tree/tree_edits.h"
#include "treeview/tree_draw.h"

namespace {

constexpr int kNameField = 12;  // the columns a name takes in the tree
// The new node's name until one is typed: a blank, drawn as nothing.
constexpr std::string_view kUntypedName = " ";

std::string SiblingPath(std::string_view path, std::string_view name) {
  std::string sibling(path);
  CutLastComponent(sibling);
  AppendName(sibling, name);
  return sibling;
}

std::string ChildPath(std::string_view parent, std::string_view name) {
  std::string child(parent);
  AppendName(child, name);
  return child;
}

// Whether path is dir or lies below it.
bool IsAtOrBelow(std::string_view path, std::string_view dir) {
  if (path == dir) return true;
  std::string prefix(dir);
  if (prefix.back() != '\\') prefix += '\\';
  return path.substr(0, prefix.size()) == prefix;
}

// A remembered path at or below a renamed directory follows the new name.
void FollowRename(std::string& path, std::string_view oldPath, std::string_view newPath) {
  if (IsAtOrBelow(path, oldPath)) path = std::string(newPath) + path.substr(oldPath.size());
}

// ---- F4 ------------------------------------------------------------------

// The rename on disk, then in the node; false when either is refused.
bool RenameNode(DirNode* node, const std::string& oldPath, const std::string& name) {
  const std::string newPath = SiblingPath(oldPath, name);
  // The host's rename would move the directory elsewhere for a name with a
  // separator; a name already in the tree would give two nodes one path.
  if (!IsDirectoryName(name) || FindNode(newPath)) return false;
  if (RenameEntry(oldPath, newPath) != kDosOk) return false;
  if (SetNodeName(node, name)) return true;
  RenameEntry(newPath, oldPath);  // no memory for the name: the disk goes back
  return false;
}

void AfterRename(const std::string& oldPath) {
  tree.treeSaved = false;
  CursorPath();
  FollowRename(session.entryDir, oldPath, session.workPath);
  FollowRename(session.chosenFrom, oldPath, session.workPath);
  const std::string before = session.startDir;
  FollowRename(session.startDir, oldPath, session.workPath);
  // The drive's current directory was renamed with it.
  if (session.startDir != before) DosChangeDir(session.startDir);
}

// ---- F5 ------------------------------------------------------------------

// Makes the directory path unless a directory of that name is there
// already; anything else of that name is a failure.
int MakeDirectoryOnDisk(const std::string& path) {
  uint8_t attr = 0;
  if (DosGetAttr(path, attr) == kDosOk) return (attr & kAttrDirectory) ? kDosOk : kDosAccessDenied;
  return DosMakeDir(path);
}

// Gives the new node name and the disk its directory; false when refused.
bool PlaceNewDirectory(DirNode* added, const std::string& parentPath, const std::string& name) {
  if (!IsDirectoryName(name) || !SetNodeName(added, name)) return false;
  const std::string path = ChildPath(parentPath, name);
  if (FindNode(path) != added) return false;  // already in the tree
  session.lastDirError = MakeDirectoryOnDisk(path);
  return session.lastDirError == kDosOk;
}

void TakeBackNewNode(bool savedBefore) {
  RemoveCursorNode();
  tree.treeSaved = savedBefore;
}

// Names the new node until the disk has its directory or the user gives up
// (the node then goes again, and the outline changes back).
TreeRedraw NameNewDirectory(DirNode* added, const std::string& parentPath) {
  const bool savedBefore = tree.treeSaved;
  std::string name;
  for (;;) {
    if (!EditNodeName(added, name)) {
      TakeBackNewNode(savedBefore);
      return kRedrawOutline;
    }
    if (PlaceNewDirectory(added, parentPath, name)) break;
    SetNodeName(added, kUntypedName);
    ReportError("Unable to create directory");
  }
  tree.treeSaved = false;
  session.jumpName.clear();
  return kRedrawCursorLine;
}

// ---- F6 ------------------------------------------------------------------

void RemoveDeletedNode(const std::string& path, const std::string& parentPath) {
  RemoveCursorNode();
  if (path == session.entryDir) session.entryDir = parentPath;
  if (path == session.startDir) session.startDir = parentPath;
  session.jumpName.clear();
}

}  // namespace

bool EditNodeName(const DirNode* node, std::string& name) {
  ScrollToCursor();
  int row = 0, col = 0;
  if (!NodeNamePosition(node, row, col)) return false;
  const Kept<int> width(editorOptions.fieldWidth, kNameField);
  const Kept<bool> blanksKept(editorOptions.trimBlanks, false);  // a host name may begin or end with one
  bool escaped = false;
  ReadLine("", row, col, static_cast<int>(kMaxNameBytes), colors[kColorCursorBar],
           colors[kColorCursorBar], escaped, name);
  return !escaped;
}

int RenameEntry(std::string_view oldPath, std::string_view newPath) {
  return DosRename(oldPath, newPath);
}

TreeRedraw RenameDirectory() {
  DirNode* node = tree.cursorNode;
  if (!node || node == tree.treeRoot) {
    ReportError("Unable to rename directory");
    return kRedrawNothing;
  }
  const std::string oldPath = session.workPath;
  const std::string oldName(NodeName(node));
  std::string name = oldName;
  // Unchanged or emptied: nothing to do, and nothing to say.
  if (EditNodeName(node, name) && name != oldName && !name.empty()) {
    if (RenameNode(node, oldPath, name)) {
      AfterRename(oldPath);
    } else {
      DrawTreeLines(node->line, node->line);  // the old name back beneath the message
      ReportError("Unable to rename directory");
    }
  }
  return kRedrawCursorLine;
}

TreeRedraw CreateDirectory() {
  DrawCursorNode(false);  // the bar goes to the new directory, and none stands beneath a message
  DirNode* added = tree.cursorNode;
  // The tree holds another volume only as a leaf: a directory made in it
  // would leave the tree with the next scan and be out of Ctrl-K's reach.
  if (added != tree.treeRoot && (added->attr & kAttrOtherVolume)) {
    ReportError("Unable to create directory on another volume");
    return kRedrawCursorLine;
  }
  const bool levelAllows = added->level < kMaxEditLevel;
  if (!AddChild(added, kUntypedName)) {
    if (levelAllows) ReportError("Not enough memory");
    return kRedrawCursorLine;
  }
  const std::string parentPath = session.workPath;
  tree.cursorNode = added;
  ScrollToCursor();
  RedrawTree();  // the new line is seen while its name is typed
  return NameNewDirectory(added, parentPath);
}

TreeRedraw DeleteDirectory() {
  const std::string path = session.workPath;
  if (tree.cursorNode == tree.treeRoot) {
    ReportError("Unable to delete directory");
    return kRedrawNothing;
  }
  std::string parentPath = path;
  CutLastComponent(parentPath);
  const bool isStart = path == session.startDir;
  if (isStart) {
    session.chdirSite = kSiteDeleteToParent;
    ChangeDir(parentPath);
  }
  DrawCursorNode(false);  // no bar beneath a message
  const int err = DosRemoveDir(path);
  const bool removed = err == kDosOk || err == kDosPathNotFound || err == kDosFileNotFound;
  if (removed) {
    RemoveDeletedNode(path, parentPath);
  } else {
    ReportError("Unable to delete directory");
    if (isStart) {
      session.chdirSite = kSiteDeleteBack;
      ChangeDir(path);
    }
  }
  return removed ? kRedrawOutline : kRedrawCursorLine;
}
