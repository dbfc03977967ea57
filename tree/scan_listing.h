// Inside the tree layer: the directory listings of a scan, made ahead of it
// by listing threads.  The scan itself stays one depth-first traversal on
// one thread, which numbers and links the nodes in exactly the order the
// listings give; the threads only search directories before the traversal
// reaches them, in the order it will reach them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

// One directory's listing: its subdirectories as the tree gets them, each
// with the listing of its own subdirectories when it is to be searched.
struct ScanListing {
  std::vector<FoundEntry> subdirs;
  std::vector<ScanListing*> below;  // per subdirectory; nullptr: not searched
  bool outOfMemory = false;         // the listing could not be kept

  // The lister's own.
  std::string path;        // DOS path without the drive ("\A\B"; "\" for the root)
  std::string key;         // the traversal's order: keys compare as the outline
  size_t length = 0;       // DOS path length, drive included, no final backslash
  bool listedByScan = false;
  bool inQueue = false;    // the threads' queue holds it (under the lock)
  bool released = false;   // the scan is done with it (under the lock)
  std::atomic<uint8_t> state{0};
};

// Whether a search entry becomes a child: a directory other than "." and
// "..", whose path stays within the host's limit.  On the host, hidden
// directories are the ones whose names begin with a dot, and they belong in
// the tree.
inline bool IsSubdirEntry(uint8_t attr, std::string_view name, size_t parentLength) {
  return (attr & kAttrDirectory) && !name.empty() && name != "." && name != ".." &&
         parentLength + 1 + name.size() <= kMaxPathBytes;
}

// Starts the listings of a scan of the current drive from its root, whose
// DOS path (drive, no backslash) is rootLength long.  Listing threads start
// once the scan proves big enough to gain from them.
ScanListing* StartScanListing(size_t rootLength);
// Returns once listing is complete, listing it on this thread when no
// listing thread has begun it yet.
void AwaitListing(ScanListing* listing);
// The scan has built every node below listing's directory: it goes, and
// slot (where it was kept) becomes nullptr.
void ReleaseListing(ScanListing*& slot);
// Stops the listing threads and frees every listing left, at the end of a
// scan or when one is abandoned.  No thread runs afterwards.
void StopScanListing();


// Listing threads of a scan: ZAV_SCAN_THREADS when it holds a number from 1
// on, else the number of processors.  1: the scan lists by itself.
int ScanThreadCount();
