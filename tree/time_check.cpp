#include "tree/time_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/dir_times_check.h"
#include "tree/ahead_work.h"
#include "tree/dir_times.h"
#include "tree/dir_tree.h"
#include "tree/freshness.h"
#include "tree/tree_edits.h"

namespace {

// Directories a thread checks at a time: enough to make a piece worth
// handing out, few enough that every thread gets many (a tree of a few
// thousand directories is checked on threads too).
constexpr size_t kMostDirsPerPiece = 512;
constexpr size_t kFewestDirsPerPiece = 16;
constexpr size_t kPiecesWanted = 256;

size_t DirsPerPiece(size_t dirs) {
  return std::clamp(dirs / kPiecesWanted, kFewestDirsPerPiece, kMostDirsPerPiece);
}

std::vector<DirNode*> NodesInOutline() {
  std::vector<DirNode*> nodes;
  nodes.reserve(static_cast<size_t>(tree.nodeCount));
  for (DirNode* node = tree.treeRoot; node; node = node->next) nodes.push_back(node);
  return nodes;
}

bool TimeChanged(const DirNode* node, const std::string& path) {
  int64_t now = 0;
  return DosDirTimeByStat(path, now) != kDosOk || now != node->listedTime;
}

// Marks, in changed, the directories of piece whose time is no longer the
// recorded one (or that are gone).  Nodes of a piece follow each other in
// the outline, so each path is made from the one before.
void CheckPiece(const std::vector<DirNode*>& nodes, std::vector<uint8_t>& changed, size_t piece) {
  const size_t size = DirsPerPiece(nodes.size());
  const size_t first = piece * size;
  const size_t end = std::min(nodes.size(), first + size);
  std::string path = PathOfNode(nodes[first]);
  for (size_t i = first; i < end; ++i) {
    if (i > first) {
      DirNode* node = nodes[i - 1];
      NextInOutline(node, path);
    }
    changed[i] = TimeChanged(nodes[i], path);
  }
}

void FindChangedTimes(const std::vector<DirNode*>& nodes, std::vector<uint8_t>& changed) {
  const size_t size = DirsPerPiece(nodes.size());
  const size_t pieces = (nodes.size() + size - 1) / size;
  const auto work = [&](size_t piece) { CheckPiece(nodes, changed, piece); };
  AheadWork* ahead = StartAheadWork(pieces, pieces, work);
  for (size_t piece = 0; piece < pieces; ++piece) AwaitWork(ahead, piece, work);
  StopAheadWork(ahead);
}

// From the last to the first: a directory listed again only changes what
// lies below it, which comes after it in the outline and was done already,
// so every node still to be done stays in the tree.
bool RelistChanged(const std::vector<DirNode*>& nodes, const std::vector<uint8_t>& changed) {
  bool treeChanged = false;
  for (size_t i = nodes.size(); i-- > 0;)
    if (changed[i] && RelistIfChanged(nodes[i])) treeChanged = true;
  return treeChanged;
}

}  // namespace

bool TreeTimesKnown() { return tree.treeRoot && tree.treeRoot->listedTime != kTimeUnknown; }

TimeCheck CheckTreeTimes() {
  TimeCheck check;
  check.timesKnown = TreeTimesKnown();
  if (!check.timesKnown) return check;
  const int64_t startedAt = NowNanoseconds();
  const std::vector<DirNode*> nodes = NodesInOutline();
  std::vector<uint8_t> changed(nodes.size());
  FindChangedTimes(nodes, changed);
  check.treeChanged = RelistChanged(nodes, changed);
  if (check.treeChanged) Renumber(tree.treeRoot, 0, 1);
  // Only the times that changed make the times file worth writing now; the
  // new scan time alone is the refresh's to keep.
  tree.scannedAt = startedAt;
  tree.timesChecked = true;
  return check;
}
