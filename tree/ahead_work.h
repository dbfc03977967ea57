// Work on many directories made ahead of a traversal by the scan's listing
// threads (ScanThreadCount()): the file search and the subtree's size take
// the results one by one in their own order, so they find exactly what
// they would find doing each piece themselves.  The work must only read the
// tree and go to the disk: the traversal changes nothing while it runs.
#pragma once

#include <cstddef>
#include <functional>

struct AheadWork;

// Starts work(i) for i from 0 to count - 1, in that order, on threads, at
// most ahead pieces past the one the caller awaits.  With one thread, or
// fewer than kWorkBeforeThreads pieces, no thread starts: each piece is
// done when it is awaited.  nullptr without memory (AwaitWork then does
// each piece itself).  A thread takes run pieces that follow each other at
// a time: listings of neighbours in the outline share the folders above
// them, which the thread then opens once.
AheadWork* StartAheadWork(size_t count, size_t ahead, std::function<void(size_t)> work,
                          size_t run = 1);
// Returns once work(i) is done, doing it here when no thread has begun it.
// i only grows from one call to the next.
void AwaitWork(AheadWork* ahead, size_t i, const std::function<void(size_t)>& work);
// Stops the threads (a piece begun is finished) and frees ahead.
void StopAheadWork(AheadWork*& ahead);

constexpr size_t kWorkBeforeThreads = 64;
// The run of a listing in outline order: long enough that the walk down to
// its first directory is a small share, short enough that every thread
// gets many.
constexpr size_t kListingRun = 64;
