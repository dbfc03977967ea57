// The listings of a scan.  A listing is queued as soon as its parent's
// listing names it; listing threads take the queued listing that comes
// first in the outline (the keys compare in outline order), so they work
// just ahead of the traversal, which finds its next listing made or in the
// making.  A thread that has just listed a directory goes on with its first
// subdirectory, the next one in the outline, without the queue.
//
// The traversal is a lister too: when no one has begun the listing it
// needs, it makes it itself, and while a thread makes it, it makes the next
// queued one, rather than sleep and be woken for every directory.  So it
// never waits on the queue, and small trees need no threads at all: they
// start only once the traversal has listed enough directories by itself.
// Listings made but not yet used are bounded, so threads never run far
// ahead with memory the tree does not need yet.
#include "tree/scan_listing.h"

#include "tree/scan.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

namespace {

enum ListingState : uint8_t { kQueued = 0, kTaken = 1, kListed = 2 };

// Listings made ahead of the traversal, at most.
constexpr int kMaxAhead = 16384;
constexpr int kMaxThreads = 64;
constexpr int kYieldsBeforeSleep = 64;

struct Lister {
  std::mutex mutex;
  std::condition_variable work;  // threads: something queued, or stop
  std::condition_variable done;  // the traversal: its listing is made
  std::vector<ScanListing*> queue;  // a heap: the first in outline order on top
  std::vector<std::thread> threads;
  ScanListing* root = nullptr;
  std::atomic<ScanListing*> awaited{nullptr};
  std::atomic<int> ahead{0};
  std::atomic<bool> stop{false};
  int listedHere = 0;
  int sleeping = 0;
  bool threadsStarted = false;  // until then nothing is queued
};

Lister lister;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// The lock is held for a few hundred nanoseconds at a time, by up to 64
// threads: trying a while before sleeping saves the sleep and the wake-up
// that a contended lock costs otherwise.
std::unique_lock<std::mutex> LockLister() {
  for (int i = 0; i < 200; ++i) {
    if (lister.mutex.try_lock()) return std::unique_lock<std::mutex>(lister.mutex, std::adopt_lock);
    CpuRelax();
  }
  return std::unique_lock<std::mutex>(lister.mutex);
}

// The heap's order: the listing first in the outline is on top.
bool ComesLater(const ScanListing* a, const ScanListing* b) { return a->key > b->key; }

// Appends index to key so that keys still compare as the outline does: a
// parent before its children, children in their order.  The code of a
// smaller index is smaller, and codes of different lengths differ in their
// first byte.
void AppendPosition(std::string& key, size_t index) {
  if (index < 0x80) {
    key.push_back(static_cast<char>(index));
  } else if (index < 0x4000) {
    key.push_back(static_cast<char>(0x80 | (index >> 8)));
    key.push_back(static_cast<char>(index & 0xFF));
  } else if (index < 0x200000) {
    key.push_back(static_cast<char>(0xC0 | (index >> 16)));
    key.push_back(static_cast<char>((index >> 8) & 0xFF));
    key.push_back(static_cast<char>(index & 0xFF));
  } else {
    key.push_back(static_cast<char>(0xE0 | ((index >> 24) & 0x1F)));
    key.push_back(static_cast<char>((index >> 16) & 0xFF));
    key.push_back(static_cast<char>((index >> 8) & 0xFF));
    key.push_back(static_cast<char>(index & 0xFF));
  }
}

void FreeListings(std::vector<ScanListing*>& pending) {
  while (!pending.empty()) {
    ScanListing* listing = pending.back();
    pending.pop_back();
    if (!listing) continue;
    for (ScanListing* child : listing->below)
      if (child) pending.push_back(child);
    delete listing;
  }
}

// The subdirectories of listing's directory and a listing for each one that
// is to be searched: not on another file system, not on the skip list, and
// with room in its path for a child.
void MakeListing(ScanListing* listing) {
  try {
    std::vector<FoundEntry> found;
    if (DosListSubdirs(listing->path, found) != kDosOk) return;
    for (FoundEntry& entry : found)
      if (IsSubdirEntry(entry.attr, entry.name, listing->length))
        listing->subdirs.push_back(std::move(entry));
    listing->below.assign(listing->subdirs.size(), nullptr);
    const bool atRoot = listing->path.size() == 1;
    for (size_t i = 0; i < listing->subdirs.size(); ++i) {
      const FoundEntry& entry = listing->subdirs[i];
      const size_t length = listing->length + 1 + entry.name.size();
      if ((entry.attr & kAttrOtherVolume) || length + 2 > kMaxPathBytes || IsSkippedName(entry.name))
        continue;
      auto* child = new ScanListing;
      listing->below[i] = child;
      child->path.reserve((atRoot ? 0 : listing->path.size()) + 1 + entry.name.size());
      if (!atRoot) child->path = listing->path;
      child->path.push_back('\\');
      child->path.append(entry.name);
      child->key.reserve(listing->key.size() + 4);
      child->key = listing->key;
      AppendPosition(child->key, i);
      child->length = length;
    }
  } catch (const std::bad_alloc&) {
    FreeListings(listing->below);
    listing->below.clear();
    listing->subdirs.clear();
    listing->outOfMemory = true;
  }
}

void Queue(ScanListing* listing) {
  lister.queue.push_back(listing);
  std::push_heap(lister.queue.begin(), lister.queue.end(), ComesLater);
  listing->inQueue = true;
}

void WakeThreads(size_t queued) {
  if (queued == 0 || lister.sleeping == 0) return;
  if (queued == 1) {
    lister.work.notify_one();
  } else {
    lister.work.notify_all();
  }
}

// Queues listing's children for the threads, all but keep.  Children that
// find no room in the queue stay unqueued: the traversal lists them itself.
void QueueChildren(ScanListing* listing, const ScanListing* keep) {
  size_t count = 0;
  for (ScanListing* child : listing->below) count += child && child != keep;
  if (count == 0) return;
  auto lock = LockLister();
  if (!lister.threadsStarted) return;
  size_t queued = 0;
  try {
    for (ScanListing* child : listing->below) {
      if (!child || child == keep) continue;
      Queue(child);
      ++queued;
    }
  } catch (const std::bad_alloc&) {
  }
  WakeThreads(queued);
}

// Before the threads start, the traversal lists alone and queues nothing;
// then every listing it has not made yet goes into the queue.  Those are
// few: the scan has just begun.  The lock is held.
void QueueUnlisted() {
  std::vector<ScanListing*> pending{lister.root};
  while (!pending.empty()) {
    ScanListing* listing = pending.back();
    pending.pop_back();
    if (!listing) continue;
    if (listing->state.load() == kQueued) {
      Queue(listing);
      continue;
    }
    pending.insert(pending.end(), listing->below.begin(), listing->below.end());
  }
}

// Lists a listing this thread has taken and hands it over.  A listing
// thread (goOn) keeps the first subdirectory's listing for itself and
// returns it; the rest are queued.
ScanListing* ListTaken(ScanListing* listing, bool goOn) {
  MakeListing(listing);
  ScanListing* next = nullptr;
  if (goOn) {
    for (ScanListing* child : listing->below) {
      if (child) {
        next = child;
        // Not yet handed over, so no one else can take it.
        next->state.store(kTaken, std::memory_order_relaxed);
        break;
      }
    }
  }
  QueueChildren(listing, next);
  if (!listing->listedByScan) lister.ahead.fetch_add(1, std::memory_order_relaxed);
  listing->state.store(kListed);
  if (lister.awaited.load() == listing) {
    auto lock = LockLister();
    lister.done.notify_one();
  }
  return next;
}

bool WorkReady() {
  return !lister.queue.empty() && lister.ahead.load(std::memory_order_relaxed) < kMaxAhead;
}

// The first queued listing that no one has taken yet, taken; nullptr when
// there is none.  The lock is held.  A listing the traversal took itself
// stays in the queue until found here; when the traversal is already done
// with it, it is freed here.
ScanListing* TakeQueued() {
  while (WorkReady()) {
    std::pop_heap(lister.queue.begin(), lister.queue.end(), ComesLater);
    ScanListing* listing = lister.queue.back();
    lister.queue.pop_back();
    listing->inQueue = false;
    uint8_t expected = kQueued;
    if (listing->state.compare_exchange_strong(expected, kTaken)) return listing;
    if (listing->released) delete listing;
  }
  return nullptr;
}

void ListingThread() {
  ScanListing* next = nullptr;
  for (;;) {
    if (lister.stop.load(std::memory_order_relaxed)) return;
    if (!next) {
      auto lock = LockLister();
      while (!lister.stop && !(next = TakeQueued())) {
        ++lister.sleeping;
        // A timed wait: the traversal does not signal every listing it uses.
        lister.work.wait_for(lock, std::chrono::milliseconds(2));
        --lister.sleeping;
      }
      if (!next) return;
    }
    next = ListTaken(next, lister.ahead.load(std::memory_order_relaxed) < kMaxAhead);
  }
}

// The traversal lists too, so it starts one thread fewer than asked.
void StartThreads() {
  int count = ScanThreadCount() - 1;
  if (count < 1) return;
  try {
    auto lock = LockLister();
    lister.threadsStarted = true;
    QueueUnlisted();
  } catch (const std::bad_alloc&) {
    // What was not queued, the traversal lists itself.
  }
  // Signals (a resized terminal, Ctrl-C) stay with the program's own thread:
  // the threads start with every signal blocked.
  sigset_t all, kept;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &kept);
  try {
    lister.threads.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) lister.threads.emplace_back(ListingThread);
  } catch (...) {
    // Fewer threads, or none: the traversal lists what they do not.
  }
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

}  // namespace

int ScanThreadCount() {
  std::string given = DosGetEnv("ZAV_SCAN_THREADS");
  char* end = nullptr;
  long count = std::strtol(given.c_str(), &end, 10);
  if (!given.empty() && *end == '\0' && count >= 1)
    return static_cast<int>(std::min<long>(count, kMaxThreads));
  unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : static_cast<int>(std::min<unsigned>(processors, kMaxThreads));
}

ScanListing* StartScanListing(size_t rootLength) {
  StopScanListing();
  lister.stop = false;
  lister.threadsStarted = false;
  lister.listedHere = 0;
  lister.ahead.store(0);
  lister.root = new ScanListing;
  lister.root->path.push_back('\\');
  lister.root->length = rootLength;
  return lister.root;
}

void AwaitListing(ScanListing* listing) {
  for (;;) {
    uint8_t state = listing->state.load(std::memory_order_acquire);
    if (state == kListed) {
      if (!listing->listedByScan) lister.ahead.fetch_sub(1, std::memory_order_relaxed);
      return;
    }
    if (state == kQueued && listing->state.compare_exchange_strong(state, kTaken)) {
      listing->listedByScan = true;
      ListTaken(listing, false);
      if (++lister.listedHere == tree.listingsBeforeThreads) StartThreads();
      return;
    }
    // A thread is making it: make the next queued one meanwhile.
    ScanListing* other = nullptr;
    {
      auto lock = LockLister();
      other = TakeQueued();
    }
    if (other) {
      ListTaken(other, false);
      continue;
    }
    // A listing takes some microseconds: yielding a while is cheaper than
    // sleeping and being woken.
    for (int i = 0; i < kYieldsBeforeSleep && listing->state.load() != kListed; ++i)
      std::this_thread::yield();
    if (listing->state.load() == kListed) continue;
    auto lock = LockLister();
    lister.awaited.store(listing);
    lister.done.wait(lock, [&] { return listing->state.load() == kListed; });
    lister.awaited.store(nullptr);
  }
}

void ReleaseListing(ScanListing*& slot) {
  ScanListing* listing = slot;
  slot = nullptr;
  if (!listing) return;
  if (listing == lister.root) lister.root = nullptr;
  // Only a listing the traversal made itself can still be in the queue
  // (threads take theirs out of it); then the queue's last look frees it.
  if (listing->listedByScan) {
    auto lock = LockLister();
    if (listing->inQueue) {
      listing->released = true;
      listing->subdirs = {};
      listing->below = {};
      return;
    }
  }
  delete listing;
}

void StopScanListing() {
  {
    auto lock = LockLister();
    lister.stop = true;
  }
  lister.work.notify_all();
  for (std::thread& thread : lister.threads) thread.join();
  lister.threads.clear();
  // The queue holds listings of the tree of listings, freed with it, and
  // listings the traversal was done with, freed here.
  for (ScanListing* listing : lister.queue)
    if (listing->released) delete listing;
  lister.queue.clear();
  lister.queue.shrink_to_fit();
  if (lister.root) {
    std::vector<ScanListing*> pending{lister.root};
    lister.root = nullptr;
    FreeListings(pending);
  }
  lister.awaited = nullptr;
  lister.sleeping = 0;
}
