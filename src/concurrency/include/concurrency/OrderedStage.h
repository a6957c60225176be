// Work done out of order by several threads and handed back in order. The work is a row of
// pieces; the results are a row of items, each made by one run of pieces (an item may share
// its piece with the items beside it, or take many pieces). Threads take the pieces in turn and
// deliver each item once its pieces are done; the calling thread hands the items to the
// consumer in order, and works on the pieces too whenever no item is ready to go. So as many
// threads as asked for run, none waits on a core held by a thread that only hands back, and the
// threads rarely sleep or wake one another (each costs a system call, which on a virtual
// machine costs more than a small piece of work): a delivered item wakes the calling thread
// only when it waits for that one, and the calling thread hands back every item ready in a row
// at once, then wakes the threads only if one waits for room ahead.
//
// The look-ahead is bounded: pieces are taken at most `ahead` past the first piece of the first
// item not yet handed back, so the items waiting stay few; and never fewer than that item's own
// pieces, however many it has, since only its hand-back moves the window on and it waits for
// every one of them. An error stops every thread and reaches the calling thread.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "concurrency/ThreadStart.h"

namespace dnasuite {

template <class T>
class TOrderedStage {
 public:
  // Runs a piece: run(piece, slot), slot telling which thread runs it (0 for the calling
  // thread, 1, 2, ... for the others). It delivers the items its piece completes.
  using TRun = std::function<void(std::size_t piece, std::size_t slot)>;
  // Receives each item, in order, on the calling thread.
  using TConsume = std::function<void(std::size_t item, T& value)>;

  TOrderedStage(std::size_t ahead, TRun run, TConsume consume)
      : FAhead(ahead), FRun(std::move(run)), FConsume(std::move(consume)) {}
  TOrderedStage(const TOrderedStage&) = delete;
  TOrderedStage& operator=(const TOrderedStage&) = delete;
  // Stops the threads; items not yet handed back are dropped.
  ~TOrderedStage() {
    Stop();
    FThreads.clear();  // joins
  }

  // Starts up to count threads beside the calling one and returns how many started (see
  // StartThreads); throws nothing. Without them, the calling thread does all the work.
  std::size_t Start(std::size_t count) noexcept {
    std::vector<std::jthread> started = StartThreads(count, [this](std::size_t slot) { Work(slot); });
    for (std::jthread& thread : started) FThreads.push_back(std::move(thread));
    return FThreads.size();
  }

  // Adds `items` items made by the next `pieces` pieces: one piece making several items, or
  // several pieces making one. Every item must be delivered by one of its pieces.
  void Add(std::size_t pieces, std::size_t items = 1) {
    {
      const std::scoped_lock lock(FMutex);
      for (std::size_t k = 0; k < items; ++k) FSlots.push_back({FPieces, FPieces + pieces, std::nullopt});
      FPieces += pieces;
      if (FWaitingForRoom == 0 || pieces == 0) return;
    }
    if (pieces == 1)
      FRoom.notify_one();
    else
      FRoom.notify_all();
  }

  // From a piece's run: item is done, value is what it made.
  void Deliver(std::size_t item, T&& value) {
    bool awaited = false;
    {
      const std::scoped_lock lock(FMutex);
      FSlots[item - FFront].Value = std::move(value);
      awaited = item == FFront && FCallerWaiting;
    }
    if (awaited) FReady.notify_one();
  }

  // Hands back the items ready in a row from the first not yet handed back.
  void HandBackReady() {
    std::unique_lock lock(FMutex);
    ThrowIfFailed(lock);
    if (FFront < FItems() && FSlots.front().Value) HandBack(lock);
  }

  // Works until at most keep items are left not handed back.
  void Drain(std::size_t keep) {
    std::unique_lock lock(FMutex);
    while (FItems() - FFront > keep) Step(lock);
    ThrowIfFailed(lock);
  }

  // Works until every item added is handed back.
  void Finish() { Drain(0); }

  // Items added and not yet handed back.
  std::size_t Waiting() const {
    const std::scoped_lock lock(FMutex);
    return FItems() - FFront;
  }

 private:
  struct TSlot {
    std::size_t FirstPiece;
    std::size_t EndPiece;
    std::optional<T> Value;
  };

  // Items added. FMutex held.
  std::size_t FItems() const { return FFront + FSlots.size(); }

  // The end of the pieces that may be taken now. FMutex held.
  std::size_t WindowEnd() const {
    if (FSlots.empty()) return FPieces;
    const TSlot& first = FSlots.front();
    const std::size_t ahead = std::min(FAhead, FPieces - first.FirstPiece);
    return std::min(FPieces, std::max(first.FirstPiece + ahead, first.EndPiece));
  }

  bool MayTakeNow() const { return FNextPiece < WindowEnd(); }

  void Stop() {
    {
      const std::scoped_lock lock(FMutex);
      FStopped = true;
    }
    FReady.notify_all();
    FRoom.notify_all();
  }

  // Keeps the first error and stops every thread. FMutex not held.
  void Fail(std::exception_ptr error) {
    {
      const std::scoped_lock lock(FMutex);
      if (!FError) FError = std::move(error);
      FStopped = true;
    }
    FReady.notify_all();
    FRoom.notify_all();
  }

  void ThrowIfFailed(std::unique_lock<std::mutex>& lock) {
    if (!FError) return;
    const std::exception_ptr error = FError;
    lock.unlock();
    std::rethrow_exception(error);
  }

  // Runs piece on the calling thread; what it throws stops the stage. FMutex not held.
  void RunOnCaller(std::size_t piece) {
    try {
      FRun(piece, 0);
    } catch (...) {
      Fail(std::current_exception());
    }
  }

  // Hands back every item ready in a row, the first one being ready. FMutex held by lock,
  // released while the consumer runs.
  void HandBack(std::unique_lock<std::mutex>& lock) {
    for (std::size_t k = 0; k < FSlots.size() && FSlots[k].Value; ++k) {
      FBatch.push_back(std::move(*FSlots[k].Value));
      FSlots[k].Value.reset();
    }
    const std::size_t first = FFront;
    const std::size_t count = FBatch.size();
    lock.unlock();
    try {
      for (std::size_t k = 0; k < count; ++k) FConsume(first + k, FBatch[k]);
      FBatch.clear();
    } catch (...) {
      FBatch.clear();
      Fail(std::current_exception());
      lock.lock();
      return;
    }
    lock.lock();
    FSlots.erase(FSlots.begin(), FSlots.begin() + static_cast<std::ptrdiff_t>(count));
    FFront += count;
    // Threads waiting for room are woken only when the window now holds a piece to take.
    if (FWaitingForRoom > 0 && MayTakeNow()) {
      lock.unlock();
      FRoom.notify_all();
      lock.lock();
    }
  }

  // One step of the calling thread: hands back what is ready; with nothing ready, takes a
  // piece if it may, else waits for the next item. FMutex held by lock.
  void Step(std::unique_lock<std::mutex>& lock) {
    ThrowIfFailed(lock);
    if (FStopped) return;
    if (FSlots.front().Value) {
      HandBack(lock);
      return;
    }
    if (MayTakeNow()) {
      const std::size_t piece = FNextPiece++;
      lock.unlock();
      RunOnCaller(piece);
      lock.lock();
      return;
    }
    FCallerWaiting = true;
    FReady.wait(lock, [this] { return FStopped || FSlots.front().Value.has_value(); });
    FCallerWaiting = false;
  }

  // The next piece a thread may take, or nothing once the stage stops.
  std::optional<std::size_t> Take() {
    std::unique_lock lock(FMutex);
    const auto mayTake = [this] { return FStopped || MayTakeNow(); };
    if (!mayTake()) {
      ++FWaitingForRoom;
      FRoom.wait(lock, mayTake);
      --FWaitingForRoom;
    }
    if (FStopped) return std::nullopt;
    return FNextPiece++;
  }

  void Work(std::size_t slot) {
    try {
      while (const std::optional<std::size_t> piece = Take()) FRun(*piece, slot);
    } catch (...) {
      Fail(std::current_exception());
    }
  }

  const std::size_t FAhead;
  const TRun FRun;
  const TConsume FConsume;
  mutable std::mutex FMutex;
  std::condition_variable FReady;  // the calling thread waits here for the next item
  std::condition_variable FRoom;   // threads wait here for a piece they may take
  std::deque<TSlot> FSlots;        // the items not yet handed back, the first being item FFront
  std::size_t FFront = 0;          // first item not yet handed back
  std::size_t FPieces = 0;         // pieces added
  std::size_t FNextPiece = 0;      // next piece to take
  std::size_t FWaitingForRoom = 0;
  bool FCallerWaiting = false;  // the calling thread waits for item FFront
  bool FStopped = false;
  std::exception_ptr FError;
  std::vector<T> FBatch;  // items being handed back, by the calling thread only
  std::vector<std::jthread> FThreads;  // last: stopped before the rest goes
};

}  // namespace dnasuite
