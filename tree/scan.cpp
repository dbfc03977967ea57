// Building the tree: one depth-first traversal fed either by directory
// searches or by the structure file's records, numbering the outline on the
// way down.
#include "tree/scan.h"

#include <vector>

#include "frame/dos/dos.h"
#include "frame/errors.h"
#include "frame/globals.h"
#include "frame/screen_modes.h"
#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tree/dir_tree.h"
#include "tree/structure_file.h"

bool showScanProgress = false;

namespace {

constexpr int kProgressWidth = 76;
constexpr uint64_t kProgressFlushMs = 50;

Window* scanStatus = nullptr;
std::vector<FoundEntry> subdirs;  // one directory's listing, used again for the next
uint64_t lastProgressFlush = 0;

[[noreturn]] void EndForLackOfMemory() {
  if (treeFromFile) {
    CloseTreeFile();
  } else {
    CloseStatus(scanStatus);
  }
  ReportError("Not enough memory");
  LeaveFullScreen();
  EndProgram(0);
}

// The path line shows each directory as the scan reaches it.  Writing into
// the virtual screen is cheap; sending it to the terminal is not, so that is
// done only now and then.
void ShowScanProgress(const std::string& path, std::string_view name) {
  std::string text = path;
  text.append(name);
  WriteAt(PadRight(TextLeft(text, kProgressWidth), kProgressWidth), screenRows - 3, 2,
          colors[8]);
  uint64_t now = NowMs();
  if (now - lastProgressFlush >= kProgressFlushMs) {
    lastProgressFlush = now;
    ScreenFlush();
  }
}

// Length of the DOS path of the directory whose running path (no drive,
// ending in a backslash) is dirPath, without that backslash: "C:" for the
// root, so that a child's path is this + 1 + the child's name.
size_t DosPathLength(const std::string& dirPath) {
  return treeDrive.size() + dirPath.size() - 1;
}

// Links a new child of parent after lastNode (parent itself, or the child
// made before).
void LinkChild(DirNode* parent, int depth, const FoundEntry& entry, bool first) {
  ++nodeCount;
  DirNode* node = AllocateNode();
  if (!node || !SetNodeName(node, entry.name)) EndForLackOfMemory();
  if (first) {
    lastNode->firstChild = node;
  } else {
    lastNode->nextSibling = node;
  }
  lastNode->next = node;
  node->attr = entry.attr;
  node->prev = lastNode;
  node->level = static_cast<uint16_t>(depth);
  node->parent = parent;
  lastNode = node;
}

// Only "." and ".." are left out: on the host, hidden directories are the
// ones whose names begin with a dot, and they belong in the tree.  So do
// paths up to the host's limit, no longer.
bool IsSubdirEntry(const FoundEntry& entry, size_t parentLength) {
  return (entry.attr & kAttrDirectory) && !entry.name.empty() && entry.name != "." &&
         entry.name != ".." && parentLength + 1 + entry.name.size() <= kMaxPathBytes;
}

// Creates the subdirectories of the directory dirPath (running path, ending
// in a backslash) as parent's children, at level depth.
void ScanDirectory(const std::string& dirPath, int depth, DirNode* parent) {
  bool first = true;
  size_t parentLength = DosPathLength(dirPath);
  if (treeFromFile) {
    FoundEntry entry;
    while (NextFileRecord(entry) == kDosOk) {
      if (!IsSubdirEntry(entry, parentLength)) continue;
      LinkChild(parent, depth, entry, first);
      first = false;
    }
    return;
  }
  // A directory on another file system is listed but not searched, and a
  // directory whose children's paths could not be written gets none.
  if ((parent->attr & kAttrOtherVolume) || parentLength + 2 > kMaxPathBytes) return;
  std::string listed = dirPath.size() > 1 ? dirPath.substr(0, dirPath.size() - 1) : dirPath;
  if (DosListSubdirs(listed, subdirs) != kDosOk) return;
  for (const FoundEntry& entry : subdirs) {
    if (!IsSubdirEntry(entry, parentLength)) continue;
    LinkChild(parent, depth, entry, first);
    first = false;
  }
}

// Numbers the sibling chain that starts at first and builds each member's
// subtree.  Iterative, with one running path, so any depth is safe.
void BuildLevel(std::string path, DirNode* first, int depth) {
  int levelsDown = 0;
  DirNode* p = first;
  for (;;) {
    lastNode = p;
    p->line = lineCount;
    p->column = depth <= 1 ? 1 : levelWidth * (depth - 2) + 5;
    if (!treeFromFile && showScanProgress) ShowScanProgress(path, NodeName(p));
    path.append(NodeName(p));
    path.push_back('\\');
    ScanDirectory(path, depth, p);
    if (p->firstChild) {
      ++levelsDown;
      ++depth;
      p = p->firstChild;
      continue;
    }
    ++lineCount;
    // Leave the finished subtrees, then go on with the next sibling, linked
    // after the last node of its predecessor's subtree.
    for (;;) {
      path.resize(path.size() - p->nameLength - 1);
      if (DirNode* sibling = p->nextSibling) {
        sibling->prev = lastNode;
        lastNode->next = sibling;
        p = sibling;
        break;
      }
      if (levelsDown == 0) return;
      --levelsDown;
      --depth;
      p = p->parent;
    }
  }
}

}  // namespace

void BuildTree(bool fromFile) {
  treeFromFile = fromFile;
  FreeTree();
  if (fromFile) {
    OpenTreeFile();
  } else {
    OpenStatus(scanStatus, "Reading structure on disk " + treeDrive);
  }
  levelWidth = 15;
  templateColor = colors[2];
  lineCount = 1;
  nodeCount = 1;
  lastProgressFlush = 0;

  DirNode* root = AllocateNode();
  if (!root) EndForLackOfMemory();
  root->level = 0;
  root->line = 1;
  root->column = 1;
  treeRoot = lastNode = root;
  BuildLevel("", root, 1);
  if (!SetNodeName(root, treeDrive + "\\")) EndForLackOfMemory();
  builtNodeCount = nodeCount;
  lineCount = lastNode->line;

  if (fromFile) {
    CloseTreeFile();
  } else {
    CloseStatus(scanStatus);
  }
  if (forceScan && !fromFile) {
    SaveTree();
  } else {
    treeSaved = fromFile;
  }
}
