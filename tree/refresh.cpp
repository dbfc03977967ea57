#include "tree/refresh.h"

#include "core/globals.h"
#include "host/detached_child.h"
#include "host/dos.h"
#include "tree/dir_times.h"
#include "tree/dir_tree.h"
#include "tree/freshness.h"
#include "tree/structure_file.h"
#include "tree/time_check.h"
#include "tree/tree_edits.h"

namespace {

bool TreeOlderThanRefreshAge(int64_t now) { return now - tree.scannedAt > kRefreshAfter; }

// The loaded tree made true and saved: by the check, or by a scan when its
// times are unknown (the scan records them, so the next check can be made).
RefreshResult RefreshLoadedTree() {
  if (!TreeTimesKnown())
    return RescanDrive() == RescanResult::kRescanned ? RefreshResult::kSaved : RefreshResult::kFailed;
  CheckTreeTimes();
  if (!tree.treeSaved && tree.nodeCount > 1) SaveTree();
  tree.timesChanged = true;  // the new scan time, so the next jump finds the tree young
  SaveChangedTimes();
  return RefreshResult::kSaved;
}

void RefreshInChild() { RefreshTree(); }

}  // namespace

std::string RefreshLockPath() { return StructureFilePath() + ".lock"; }

bool RefreshAllowed() {
  return DosGetEnv("ZAV_REFRESH") != "0" && !session.runFailed && session.saveEnabled;
}

bool RefreshDue(int64_t now) {
  return RefreshAllowed() && tree.treeRoot && tree.nodeCount > 1 && !tree.timesChecked &&
         TreeOlderThanRefreshAge(now);
}

RefreshResult RefreshTree() {
  DosHandle lock = -1;
  if (DosTryLockCacheFile(RefreshLockPath(), lock) != kDosOk) return RefreshResult::kBusy;
  // Read again under the lock: another refresher may have saved since.
  RefreshResult result = RefreshResult::kFailed;
  if (LoadTree(nullptr))
    result = TreeOlderThanRefreshAge(NowNanoseconds()) ? RefreshLoadedTree() : RefreshResult::kFresh;
  DosClose(lock);
  return result;
}

void StartRefreshIfDue() {
  if (RefreshDue(NowNanoseconds())) DosStartDetached(RefreshInChild);
}

void StartRefreshOfTreeMadeAt(int64_t scannedAt) {
  if (RefreshAllowed() && NowNanoseconds() - scannedAt > kRefreshAfter) DosStartDetached(RefreshInChild);
}
