// Keeping the structure file true behind the user's back: after a jump has
// answered, a detached child at the lowest priority checks the tree against
// the disk (tree/time_check.h) and saves it, so that the next jump sees what
// changed.  Two refreshers never work at once: the second gives up.
#pragma once

#include <cstdint>
#include <string>

// A tree made true (scanned or checked) this long ago needs no refresh yet.
constexpr int64_t kRefreshAfter = int64_t{60} * 1000000000;

// Whether a refresh of the loaded tree is due at now (nanoseconds since
// 1970): ZAV_REFRESH is not "0", the run went well, the tree may be saved
// (no /N), and it was made true more than kRefreshAfter before now.
bool RefreshDue(int64_t now);

enum class RefreshResult {
  kBusy,   // another refresher holds the lock: nothing done
  kFresh,  // the tree in the file was younger than kRefreshAfter
  kSaved,  // checked (scanned when its times were unknown) and saved
  kFailed, // no tree to be had (memory ran out)
};
// The refresh itself, as the child runs it: under the lock, the tree read
// afresh from the file, checked when it is old enough, and saved.
RefreshResult RefreshTree();
// The lock file beside the structure file.
std::string RefreshLockPath();

// Starts RefreshTree in a detached child when a refresh is due, and returns
// at once.
void StartRefreshIfDue();
// The same after a jump that the name index answered without the tree:
// scannedAt is when the tree in the structure file was made true.
void StartRefreshOfTreeMadeAt(int64_t scannedAt);
