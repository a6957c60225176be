#include "search/TargetQueue.h"

#include <algorithm>
#include <limits>

#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

namespace {

// Targets waiting per thread: enough that a thread finding the next target slow to search
// does not hold the others up (a target takes tens of microseconds, a thread's wake-up on a
// virtual machine about as long), few enough that the waiting outcomes stay small.
constexpr std::size_t kWaitingPerThread = 32;
// Bases waiting per thread, in records as long as the queue takes (settings.WholeLength): a
// couple each, so a thread finds the next one ready while the memory of the records, their
// outcomes and their search's tables stays that of a few records per thread.
constexpr std::int64_t kWholeRecordsPerThread = 2;
constexpr std::int64_t kMostBasesPerThread = std::int64_t{1} << 40;  // keeps the window's sum in range

}  // namespace

TTargetQueue::TTargetQueue(const TOligoMismatch& model, const TProbes& probes,
                           const TSearchSettings& settings, const TProbeIndex& index, TOutcomePrepare prepare,
                           TWrite write, std::int32_t threads)
    : FProbes(probes),
      FSettings(settings),
      FIndex(index),
      FPrepare(std::move(prepare)),
      FWrite(std::move(write)),
      // Every target handed over may be taken: the caller's waiting keeps them few.
      FStage(std::numeric_limits<std::size_t>::max(),
             [this](std::size_t item, std::size_t slot) { FStage.Deliver(item, Search(Pending(item), slot)); },
             [this](std::size_t item, std::exception_ptr& error) { Write(item, error); }) {
  FSettings.Threads = 1;
  // The writer is handed only what it writes something for (see Search).
  FSettings.HandBackEmpty = false;
  const auto count = static_cast<std::size_t>(std::max(threads, 1));
  for (std::size_t k = 0; k < count; ++k) FModels.push_back(std::make_unique<TOligoMismatch>(model));
  // Those that cannot start leave their share to the others; the caller's thread searches
  // too, so the queue moves on with any number of them.
  const std::size_t running = FStage.Start(count - 1) + 1;
  FWindow = kWaitingPerThread * running;
  const std::int64_t perThread =
      kWholeRecordsPerThread * std::clamp<std::int64_t>(settings.WholeLength, 1, kMostBasesPerThread);
  FBasesWindow = perThread * static_cast<std::int64_t>(running);
}

TTargetQueue::~TTargetQueue() = default;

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

namespace {

// Whether the writer writes something for outcome: a searched probe without a site and a
// skipped one leave no record.
bool LeavesRecord(const TProbeOutcome& outcome) {
  if (outcome.Method == TSearchMethod::SKIPPED) return false;
  return outcome.Method == TSearchMethod::CONTROL || !outcome.Sites.empty() || !outcome.Prepared.empty();
}

}  // namespace

std::exception_ptr TTargetQueue::Search(TQueuedTarget& target, std::size_t slot) {
  TOligoMismatch& model = *FModels[slot];
  try {
    // Only what the writer writes something for is kept: most probes find nothing on a
    // short target. An outcome is moved into the target once prepared, its sites and line
    // changing hands without a copy, and marked skipped for the sink that follows; one that
    // reaches the sink unprepared is copied there.
    const TOutcomePrepare prepare = [this, &target](std::size_t k, TProbeOutcome& outcome) {
      if (FPrepare) FPrepare(k, outcome);
      if (!LeavesRecord(outcome)) return;
      target.Outcomes.emplace_back(k, std::move(outcome));
      outcome.Method = TSearchMethod::SKIPPED;
    };
    const TOutcomeSink keep = [&target](std::size_t k, const TProbeOutcome& outcome) {
      if (LeavesRecord(outcome)) target.Outcomes.emplace_back(k, outcome);
    };
    SearchTarget(target, model, FProbes, FSettings, FIndex, keep, prepare);
    // The writer takes them in probe order, which preparing need not follow.
    const auto byProbe = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(target.Outcomes.begin(), target.Outcomes.end(), byProbe))
      std::stable_sort(target.Outcomes.begin(), target.Outcomes.end(), byProbe);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TQueuedTarget& TTargetQueue::Pending(std::size_t item) {
  const std::scoped_lock lock(FPendingLock);
  // Entries of a deque keep their place while others are added or the first removed.
  return *FPending[item - FFirstPending];
}

void TTargetQueue::Write(std::size_t, std::exception_ptr& error) {
  std::unique_ptr<TQueuedTarget> target;
  {
    const std::scoped_lock lock(FPendingLock);
    target = std::move(FPending.front());
    FPending.pop_front();
    ++FFirstPending;
  }
  FWaitingBases -= target->Length();
  if (error) std::rethrow_exception(error);
  FWrite(*target);
  FSpare.push_back(std::move(target));
}

void TTargetQueue::Add(std::unique_ptr<TQueuedTarget> target) {
  FWaitingBases += target->Length();
  {
    const std::scoped_lock lock(FPendingLock);
    FPending.push_back(std::move(target));
  }
  FStage.Add(1);
  // What is written by now goes out at once, keeping the results file moving.
  FStage.HandBackReady();
  FStage.Drain(FWindow);
  // Long records make the bases the bound: the first waiting are written until the rest fit.
  while (FWaitingBases > FBasesWindow && FStage.Waiting() > 1) FStage.Drain(FStage.Waiting() - 1);
}

void TTargetQueue::Finish() { FStage.Finish(); }

}  // namespace dnasuite
