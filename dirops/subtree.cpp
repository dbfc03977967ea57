#include "dirops/subtree.h"

#include <unordered_set>
#include <vector>

#include "dirops/disk_usage.h"
#include "core/error_reports.h"
#include "core/globals.h"
#include "host/dos.h"
#include "screen/colors.h"
#include "screen/dialogs.h"
#include "screen/text.h"
#include "tree/ahead_work.h"
#include "tree/structure_file.h"
#include "tree/tree_edits.h"
#include "treeview/tree_draw.h"

namespace {

constexpr int kShowTenths = 400;
// Entries deleted between two looks at the keyboard during Ctrl-K.
constexpr int kEntriesBetweenKeyLooks = 64;
constexpr std::string_view kInterruptHint = " Press <Esc> for interrupt ";

char TreeLetter() { return session.treeDrive.empty() ? DosCurrentDrive() : session.treeDrive[0]; }

// What one directory's files take: those of one name summed, those of
// several kept apart, so that each is counted once over the subtree.
struct DirFileBlocks {
  uint64_t singleBytes = 0;
  std::vector<FileBlocks> linked;
};

DirFileBlocks FileBlocksOf(const std::string& dir, const VolumeId& volume) {
  std::vector<FileBlocks> files;
  DosListFileBlocks(dir, volume, files);
  DirFileBlocks blocks;
  for (const FileBlocks& file : files) {
    if (file.links > 1) {
      blocks.linked.push_back(file);
    } else {
      blocks.singleBytes += file.bytes;
    }
  }
  return blocks;
}

struct FileKey {
  uint64_t device, inode;
  bool operator==(const FileKey&) const = default;
};
struct FileKeyHash {
  size_t operator()(const FileKey& key) const {
    return std::hash<uint64_t>{}(key.inode * 31 + key.device);
  }
};

// The bytes of blocks, each linked file counted the first time it is seen.
uint64_t AddOnce(const DirFileBlocks& blocks, std::unordered_set<FileKey, FileKeyHash>& seen) {
  uint64_t bytes = blocks.singleBytes;
  for (const FileBlocks& file : blocks.linked)
    if (seen.insert({file.device, file.inode}).second) bytes += file.bytes;
  return bytes;
}

bool IsAtOrBelow(std::string_view path, std::string_view dir) {
  if (path == dir) return true;
  std::string prefix(dir);
  if (prefix.back() != '\\') prefix += '\\';
  return path.substr(0, prefix.size()) == prefix;
}

// Whether node's directory is still on disk.
bool StillOnDisk(const std::string& path) {
  uint8_t attr = 0;
  return DosGetAttr(path, attr) == kDosOk && (attr & kAttrDirectory);
}

DirNode* PreviousSibling(const DirNode* node) {
  DirNode* s = node->parent->firstChild;
  while (s->nextSibling != node) s = s->nextSibling;
  return s;
}

// Takes node's subtree out of the tree; the cursor goes where Ctrl-K puts
// it: the parent for a first child, else the previous sibling.
void DropSubtree(DirNode* node) {
  DirNode* parent = node->parent;
  DirNode* previous = parent->firstChild == node ? nullptr : PreviousSibling(node);
  tree.cursorNode = node;
  RemoveCursorNode();
  tree.cursorNode = previous ? previous : parent;
}

// The last node kept on each level below top by a walk down top's subtree
// in outline order: the sibling before the node the walk stands on, when
// they share a parent (the siblings between went).
struct KeptSiblings {
  uint16_t topLevel;
  std::vector<DirNode*> lastKept;  // by level below top

  DirNode* Before(const DirNode* node) const {
    const size_t depth = node->level - topLevel - 1u;
    if (depth >= lastKept.size() || lastKept[depth]->parent != node->parent) return nullptr;
    return lastKept[depth];
  }
  void Note(DirNode* node) {
    const size_t depth = node->level - topLevel - 1u;
    lastKept.resize(depth + 1);
    lastKept[depth] = node;
  }
};

// Drops the nodes below top (top too, unless it is the root) whose
// directories have gone; the ones still on disk stay with their ancestors.
// The outline is renumbered once, after the walk: thousands of siblings
// gone cost no pass each.
void DropDeletedNodes(DirNode* top) {
  std::string path = PathOfNode(top);
  if (top->parent && !StillOnDisk(path)) return DropSubtree(top);
  KeptSiblings kept{top->level, {}};
  bool cut = false;
  DirNode* node = top;
  NextInOutline(node, path);
  while (node && node->level > top->level) {
    if (StillOnDisk(path)) {
      kept.Note(node);
      NextInOutline(node, path);
      continue;
    }
    DirNode* after = LastInSubtree(node)->next;
    CutSubtree(node, kept.Before(node));
    cut = true;
    node = after;
    if (node) path = PathOfNode(node);
  }
  if (!cut) return;
  Renumber(top, top->level, top->line);
  tree.treeSaved = false;
}

// The drive's current directory may not lie in the subtree while it goes.
void StepOutOf(const std::string& dir) {
  std::string current;
  if (DosGetCurrentDir(dir[0] - 'A' + 1, current) != kDosOk || !IsAtOrBelow(current, dir)) return;
  std::string parent = dir;
  CutLastComponent(parent);
  DosChangeDir(parent);
}

bool IsHostRootDrive(char letter) {
  for (const DriveMapping& mapping : DosDrives())
    if (mapping.letter == letter) return mapping.hostRoot == "/";
  return true;  // not mapped: nothing is known about it
}

// startDir and entryDir that went with the subtree become the cursor's.
void FollowDeletion(const std::string& oldPath) {
  if (IsAtOrBelow(session.startDir, oldPath) && !FindNode(session.startDir)) {
    session.startDir = session.workPath;
    SetNodeColor(session.startDir, colors[kColorStartDir]);
  }
  DosChangeDir(session.startDir);
  if (IsAtOrBelow(session.entryDir, oldPath) && !FindNode(session.entryDir))
    session.entryDir = session.workPath;
}

// Y or N to "Abandon this dangerous function"; Ctrl-C, the way out of any
// question, abandons here too, though it answers N elsewhere.
char ReadAbandonAnswer() {
  bool resized = false;
  char answer = 0;
  while (answer == 0) {
    const KeyWord key = ReadKeyWord();
    const char32_t ch = UpperChar(KeyChar(key));
    if (key == kKeyCtrlC) {
      answer = 'Y';
    } else if (ch == U'Y' || ch == U'N') {
      answer = static_cast<char>(ch);
    }
    resized = key == kKeyResize || resized;
  }
  if (resized) PushKey(kKeyResize);  // for the screen's owner
  return answer;
}

bool ConfirmKill() {
  if (AskYesNo("Kill tree at this point") != 'Y') return false;
  Window* w = nullptr;
  OpenMessageBox(w, "Abandon this dangerous function [Y/N] ?", colors[kColorQuestionBox]);
  const char answer = ReadAbandonAnswer();
  CloseBox(w);
  return answer == 'N';
}

// Esc among the keys typed meanwhile; the others are dropped, a resize is
// put back for the screen's owner.
bool EscWaiting() {
  bool esc = false, resized = false;
  while (!esc && KeyWaiting()) {
    const KeyWord key = ReadKeyWord();
    esc = KeyChar(key) == 0x1B;
    resized = resized || key == kKeyResize;
  }
  if (resized) PushKey(kKeyResize);
  return esc;
}

// What Ctrl-K watches while the subtree at path goes.
struct KillWatch {
  std::string path;
  int entries = 0;
};

// The subtree's nodes whose directories have gone leave the tree before a
// question is asked: a signal to end during it saves the tree as it is.
bool StopAsked(const KillWatch& watch) {
  if (DirNode* top = FindNode(watch.path)) DropDeletedNodes(top);
  return AskYesNo("Stop deleting the tree") == 'Y';
}

// Between two entries: a signal to end stops the deletion at once, with the
// keyboard left alone (it would end the program mid-walk); Esc asks.
bool GoOnDeleting(KillWatch& watch) {
  const bool lookAtKeys = ++watch.entries % kEntriesBetweenKeyLooks == 0;
  if (lookAtKeys && DosEndSignal() == 0 && EscWaiting() && StopAsked(watch)) return false;
  return DosEndSignal() == 0;  // one noted while the keys were read counts too
}

// Short enough to follow "Some entries could not be deleted" in a box.
std::string_view KeptReasonText(KeptReason reason) {
  switch (reason) {
    case KeptReason::kAccessDenied: return "access denied";
    case KeptReason::kWriteProtected: return "read-only disk";
    case KeptReason::kReadOrWriteError: return "I/O error";
    case KeptReason::kOtherVolume: return "other volume";
    case KeptReason::kCurrentDirectory: return "a current dir";
    case KeptReason::kNoDosName: return "no DOS name";
    case KeptReason::kChanged: return "changed";
    default: return "host error";
  }
}

// Deletes the subtree at path under the hint that Esc stops it.
TreeDeletion DeleteWatched(const std::string& path) {
  KillWatch watch{path};
  Window* hint = nullptr;
  OpenStatus(hint, kInterruptHint);
  const TreeDeletion result = DeleteTreeOnDisk(path, [&watch] { return GoOnDeleting(watch); });
  CloseStatus(hint);
  return result;
}

}  // namespace

uint64_t SubtreeBytes(const DirNode* node) {
  const uint16_t level = node->level;
  std::string path = PathOfNode(node);
  VolumeId volume;
  if (DosGetVolume(path, volume) != kDosOk) return 0;
  std::vector<const DirNode*> nodes;
  for (DirNode* n = const_cast<DirNode*>(node); n && (n == node || n->level > level);
       NextInOutline(n, path))
    nodes.push_back(n);
  // The directories are listed on the listing threads; the sum is the same
  // in any order.
  std::vector<DirFileBlocks> blocks(nodes.size());
  const auto list = [&](size_t i) { blocks[i] = FileBlocksOf(PathOfNode(nodes[i]), volume); };
  DosBeginListingRun();
  AheadWork* ahead = StartAheadWork(nodes.size(), nodes.size(), list, kListingRun);
  std::unordered_set<FileKey, FileKeyHash> seen;
  uint64_t total = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    AwaitWork(ahead, i, list);
    total += AddOnce(blocks[i], seen);
    blocks[i] = {};
  }
  StopAheadWork(ahead);
  DosEndListingRun();
  return total;
}

TreeDeletion DeleteTreeOnDisk(const std::string& dir, const std::function<bool()>& goOn) {
  return DosDeleteTreeWatched(dir, goOn);
}

bool KillRefused(const DirNode* node, char letter) {
  return node == tree.treeRoot && IsHostRootDrive(letter);
}

TreeRedraw SubtreeSize() {
  const char letter = TreeLetter();
  uint64_t bytes = 0;
  if (tree.cursorNode == tree.treeRoot) {
    bytes = ReadDiskUsage(letter).used;
  } else {
    bytes = SubtreeBytes(tree.cursorNode);
  }
  Window* w = nullptr;
  OpenStatus(w, " Cumulated directory size: " + Trim(FormatBytes(bytes)) + " bytes");
  WaitKey(kShowTenths, true);
  CloseStatus(w);
  return kRedrawNothing;
}

TreeRedraw KillTree() {
  DirNode* top = tree.cursorNode;
  // The host's own "/" is never emptied, as its rm refuses it: said before
  // any question, so no answer is asked for nothing.
  if (!top || KillRefused(top, TreeLetter())) {
    ReportError("Unable to delete directory");
    return kRedrawNothing;
  }
  if (!ConfirmKill()) return kRedrawNothing;
  const std::string oldPath = session.workPath;
  tree.treeSaved = false;
  StepOutOf(oldPath);
  const TreeDeletion result = DeleteWatched(oldPath);
  // The tree loses what went, and keeps what a stop or a failure left.
  if (DirNode* left = FindNode(oldPath)) DropDeletedNodes(left);
  // A directory that could not go keeps the cursor.
  if (DirNode* kept = FindNode(oldPath)) tree.cursorNode = kept;
  CursorPath();
  FollowDeletion(oldPath);
  // A stop is the user's choice, no failure.
  if (result.complete || result.firstKept == KeptReason::kStopped) return kRedrawOutline;
  RedrawAfterEdit();  // the tree as it is now beneath the message
  ReportError("Some entries could not be deleted (" +
              std::string(KeptReasonText(result.firstKept)) + ")");
  return kRedrawCursorLine;
}
