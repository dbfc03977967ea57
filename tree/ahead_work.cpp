#include "tree/ahead_work.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "tree/scan_listing.h"

namespace {

enum PieceState : uint8_t { kWaiting = 0, kRunning = 1, kDone = 2 };
constexpr int kYieldsBeforeSleep = 64;

}  // namespace

struct AheadWork {
  size_t count = 0;
  size_t ahead = 0;
  size_t run = 1;
  std::function<void(size_t)> work;
  std::unique_ptr<std::atomic<uint8_t>[]> state;
  std::atomic<size_t> next{0};     // the next piece a thread takes
  std::atomic<size_t> awaited{0};  // the piece the caller waits for
  std::atomic<bool> stopping{false};
  // Threads wait for room ahead, the caller for a piece to be done; each
  // side is woken only when someone waits.
  std::mutex mutex;
  std::condition_variable roomMade;
  std::condition_variable pieceDone;
  std::atomic<int> waitingForRoom{0};
  std::atomic<bool> callerWaiting{false};
  std::vector<std::thread> threads;
};

namespace {

// Claims piece i for whoever asks first: a thread or the caller.
bool Claim(AheadWork& w, size_t i) {
  uint8_t waiting = kWaiting;
  return w.state[i].compare_exchange_strong(waiting, kRunning);
}

bool RoomFor(AheadWork& w, size_t i) {
  return w.stopping.load() || i <= w.awaited.load() + w.ahead;
}

// The piece's new state, told to the caller when it waits.
void SetPieceState(AheadWork& w, size_t i, uint8_t state) {
  w.state[i].store(state);
  if (w.callerWaiting.load()) {
    const std::lock_guard<std::mutex> lock(w.mutex);
    w.pieceDone.notify_one();
  }
}

// Piece i on a thread once there is room for it; false when the work stops.
bool DoPieceOnThread(AheadWork& w, size_t i) {
  if (!RoomFor(w, i)) {
    std::unique_lock<std::mutex> lock(w.mutex);
    w.waitingForRoom.fetch_add(1);
    w.roomMade.wait(lock, [&] { return RoomFor(w, i); });
    w.waitingForRoom.fetch_sub(1);
  }
  if (w.stopping.load()) return false;
  if (!Claim(w, i)) return true;  // the caller did it
  try {
    w.work(i);
  } catch (...) {
    // The caller does it again, and meets the failure itself.
    SetPieceState(w, i, kWaiting);
    return true;
  }
  SetPieceState(w, i, kDone);
  return true;
}

void WorkingThread(AheadWork& w) {
  for (;;) {
    const size_t first = w.next.fetch_add(w.run);
    if (first >= w.count) return;
    const size_t end = std::min(w.count, first + w.run);
    for (size_t i = first; i < end; ++i)
      if (!DoPieceOnThread(w, i)) return;
  }
}

void StartThreads(AheadWork& w, int count) {
  // Signals (a resized terminal, Ctrl-C) stay with the program's own thread.
  sigset_t all, kept;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &kept);
  try {
    w.threads.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) w.threads.emplace_back(WorkingThread, std::ref(w));
  } catch (...) {
    // Fewer threads, or none: the caller does what they do not.
  }
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

// Takes and does the next piece a thread would take, when there is room
// for it; false when there is none to take.
bool HelpAhead(AheadWork& w) {
  size_t j = w.next.load();
  if (j >= w.count || j > w.awaited.load() + w.ahead) return false;
  if (!w.next.compare_exchange_strong(j, j + 1)) return true;  // taken: try again
  if (!Claim(w, j)) return true;
  w.work(j);
  w.state[j].store(kDone);
  return true;
}

}  // namespace

AheadWork* StartAheadWork(size_t count, size_t ahead, std::function<void(size_t)> work,
                          size_t run) {
  AheadWork* w = new (std::nothrow) AheadWork;
  if (!w) return nullptr;
  try {
    w->count = count;
    w->ahead = ahead;
    w->run = std::max<size_t>(run, 1);
    w->work = std::move(work);
    w->state.reset(new std::atomic<uint8_t>[count]);
    for (size_t i = 0; i < count; ++i) w->state[i].store(kWaiting, std::memory_order_relaxed);
  } catch (const std::bad_alloc&) {
    delete w;
    return nullptr;
  }
  const int threads = ScanThreadCount() - 1;
  if (threads >= 1 && count >= kWorkBeforeThreads) StartThreads(*w, threads);
  return w;
}

void AwaitWork(AheadWork* ahead, size_t i, const std::function<void(size_t)>& work) {
  if (!ahead) {
    work(i);
    return;
  }
  AheadWork& w = *ahead;
  w.awaited.store(i);
  if (w.waitingForRoom.load() > 0) {
    const std::lock_guard<std::mutex> lock(w.mutex);
    w.roomMade.notify_all();
  }
  for (int idle = 0;;) {
    if (Claim(w, i)) {
      w.work(i);
      w.state[i].store(kDone);
      return;
    }
    if (w.state[i].load() == kDone) return;
    // While a thread does piece i, the caller does the next piece the
    // threads would take, rather than sleep and be woken for each piece.
    if (HelpAhead(w)) continue;
    if (++idle < kYieldsBeforeSleep) {
      std::this_thread::yield();
      continue;
    }
    idle = 0;
    std::unique_lock<std::mutex> lock(w.mutex);
    w.callerWaiting.store(true);
    w.pieceDone.wait(lock, [&] { return w.state[i].load() != kRunning; });
    w.callerWaiting.store(false);
    if (w.state[i].load() == kDone) return;
  }
}

void StopAheadWork(AheadWork*& ahead) {
  if (!ahead) return;
  {
    const std::lock_guard<std::mutex> lock(ahead->mutex);
    ahead->stopping.store(true);
  }
  ahead->roomMade.notify_all();
  for (std::thread& t : ahead->threads) t.join();
  delete ahead;
  ahead = nullptr;
}
