#include "search/TargetQueue.h"

#include <algorithm>

#include "seqmodel/Target.h"
#include "concurrency/ThreadStart.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

namespace {

// Targets waiting per thread: enough that a thread finding the next target slow to search
// does not hold the others up (a target takes tens of microseconds, a thread's wake-up on
// this kind of machine about as long), few enough that the waiting outcomes stay small.
constexpr std::size_t kWaitingPerThread = 32;

}  // namespace

TTargetQueue::TTargetQueue(const TOligoMismatch& model, const TProbes& probes,
                           const TSearchSettings& settings, const TProbeIndex& index, TOutcomePrepare prepare,
                           TWrite write, std::int32_t threads)
    : FProbes(probes),
      FSettings(settings),
      FIndex(index),
      FPrepare(std::move(prepare)),
      FWrite(std::move(write)) {
  FSettings.Threads = 1;
  const auto count = static_cast<std::size_t>(std::max(threads, 1));
  for (std::size_t k = 0; k < count; ++k) FModels.push_back(std::make_unique<TOligoMismatch>(model));
  // Last, and without throwing: a thread started waits for the destructor to stop it, which a
  // constructor that throws would never run. Those that cannot start leave their share to the
  // others; the caller's thread searches too, so the queue moves on with any number of them.
  FThreads = StartThreads(count - 1, [this](std::size_t k) { Work(k); });
  FWindow = kWaitingPerThread * (FThreads.size() + 1);
}

TTargetQueue::~TTargetQueue() {
  {
    const std::lock_guard<std::mutex> guard(FLock);
    FStop = true;
  }
  FWork.notify_all();
  FThreads.clear();  // joins
}

std::unique_ptr<TQueuedTarget> TTargetQueue::Take() {
  if (FSpare.empty()) return std::make_unique<TQueuedTarget>();
  std::unique_ptr<TQueuedTarget> target = std::move(FSpare.back());
  FSpare.pop_back();
  target->Number = 0;
  target->Name.clear();
  target->Source.clear();
  target->ClearBases();
  target->Outcomes.clear();
  return target;
}

void TTargetQueue::Search(TEntry& entry, std::size_t slot) {
  TQueuedTarget& target = *entry.Target;
  TOligoMismatch& model = *FModels[slot];
  try {
    // Only what the search writes something for is kept: most probes find nothing on a
    // short target, and the writer would pass over their outcomes anyway.
    const TOutcomeSink keep = [&target](std::size_t k, const TProbeOutcome& outcome) {
      if (outcome.Method == TSearchMethod::SKIPPED) return;
      if (outcome.Method != TSearchMethod::CONTROL && outcome.Sites.empty() && outcome.Prepared.empty()) return;
      target.Outcomes.emplace_back(k, outcome);
    };
    SearchTarget(target, model, FProbes, FSettings, FIndex, keep, FPrepare);
  } catch (...) {
    entry.Error = std::current_exception();
  }
}

void TTargetQueue::Work(std::size_t slot) {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FWork.wait(lock, [this] { return FStop || FTaken < FTargets.size(); });
    if (FStop) return;
    // Entries of a deque keep their place while others are added or the first removed.
    TEntry& entry = FTargets[FTaken++];
    lock.unlock();
    Search(entry, slot);
    lock.lock();
    entry.Done = true;
    if (&entry == &FTargets.front()) FDone.notify_one();
  }
}

void TTargetQueue::Step(std::unique_lock<std::mutex>& lock) {
  if (!FTargets.empty() && FTargets.front().Done) {
    TEntry entry = std::move(FTargets.front());
    FTargets.pop_front();
    --FTaken;
    lock.unlock();
    if (entry.Error) {
      lock.lock();
      std::rethrow_exception(entry.Error);
    }
    // The lock is taken again whatever the writer does, for the caller's next step.
    struct TRelock {
      std::unique_lock<std::mutex>& Lock;
      ~TRelock() { Lock.lock(); }
    } relock{lock};
    FWrite(*entry.Target);
    FSpare.push_back(std::move(entry.Target));
    return;
  }
  if (FTaken < FTargets.size()) {
    TEntry& entry = FTargets[FTaken++];
    lock.unlock();
    Search(entry, 0);
    lock.lock();
    entry.Done = true;
    return;
  }
  FDone.wait(lock, [this] { return FTargets.front().Done; });
}

void TTargetQueue::Add(std::unique_ptr<TQueuedTarget> target) {
  std::unique_lock<std::mutex> lock(FLock);
  FTargets.push_back(TEntry{std::move(target), false, nullptr});
  FWork.notify_one();
  // What is written by now goes out at once, keeping the results file moving.
  while (!FTargets.empty() && FTargets.front().Done) Step(lock);
  while (FTargets.size() > FWindow) Step(lock);
}

void TTargetQueue::Finish() {
  std::unique_lock<std::mutex> lock(FLock);
  while (!FTargets.empty()) Step(lock);
}

}  // namespace dnasuite
