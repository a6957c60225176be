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
// A batch's bases at most, in records as long as the queue takes: a longer target goes alone,
// as sharing its search's time out in a batch would gain nothing.
constexpr std::int64_t kBatchesPerWholeRecord = 4;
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
             [this](std::size_t item, std::size_t slot) { FStage.Deliver(item, SearchBatch(item, slot)); },
             [this](std::size_t item, TBatchSearch& search) { Write(item, search); }) {
  FSettings.Threads = 1;
  // The writer is handed only what it writes something for (see Search).
  FSettings.HandBackEmpty = false;
  const auto count = static_cast<std::size_t>(std::max(threads, 1));
  for (std::size_t k = 0; k < count; ++k) FModels.push_back(std::make_unique<TOligoMismatch>(model));
  // Those that cannot start leave their share to the others; the caller's thread searches
  // too, so the queue moves on with any number of them.
  const std::size_t running = FStage.Start(count - 1) + 1;
  FWindow = kWaitingPerThread / kBatchTargets * running;
  const std::int64_t whole = std::clamp<std::int64_t>(settings.WholeLength, 1, kMostBasesPerThread);
  FBasesWindow = kWholeRecordsPerThread * whole * static_cast<std::int64_t>(running);
  FBatchBases = std::max<std::int64_t>(whole / kBatchesPerWholeRecord, 1);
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

void TTargetQueue::Search(TQueuedTarget& target, std::size_t slot) {
  TOligoMismatch& model = *FModels[slot];
  // Only what the writer writes something for is kept: most probes find nothing on a short
  // target. An outcome is moved into the target once prepared, its sites and line changing
  // hands without a copy, and marked skipped for the sink that follows; one that reaches the
  // sink unprepared is copied there.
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
}

TTargetQueue::TBatchSearch TTargetQueue::SearchBatch(std::size_t item, std::size_t slot) {
  TBatch batch{};
  std::size_t size = 0;
  {
    const std::scoped_lock lock(FPendingLock);
    // The batches before it not yet written, and their targets at the front of FPending.
    // Entries of a deque keep their place while others are added or the first removed.
    const std::size_t before = item - FFirstBatch;
    std::size_t first = 0;
    for (std::size_t b = 0; b < before; ++b) first += FBatchSizes[b];
    size = FBatchSizes[before];
    for (std::size_t k = 0; k < size; ++k) batch[k] = FPending[first + k].get();
  }
  TBatchSearch search;
  for (; search.Failed < size; ++search.Failed) {
    try {
      Search(*batch[search.Failed], slot);
    } catch (...) {
      search.Error = std::current_exception();
      break;
    }
  }
  return search;
}

void TTargetQueue::Write(std::size_t, TBatchSearch& search) {
  std::array<std::unique_ptr<TQueuedTarget>, kBatchTargets> batch;
  std::size_t size = 0;
  {
    const std::scoped_lock lock(FPendingLock);
    size = FBatchSizes.front();
    FBatchSizes.pop_front();
    ++FFirstBatch;
    for (std::size_t k = 0; k < size; ++k) {
      batch[k] = std::move(FPending.front());
      FPending.pop_front();
    }
  }
  for (std::size_t k = 0; k < size; ++k) FWaitingBases -= batch[k]->Length();
  for (std::size_t k = 0; k < size; ++k) {
    if (search.Error && k == search.Failed) std::rethrow_exception(search.Error);
    FWrite(*batch[k]);
    FSpare.push_back(std::move(batch[k]));
  }
}

void TTargetQueue::CloseBatch() {
  if (FOpenTargets == 0) return;
  {
    const std::scoped_lock lock(FPendingLock);
    FBatchSizes.push_back(FOpenTargets);
  }
  FOpenTargets = 0;
  FOpenBases = 0;
  FStage.Add(1);
}

void TTargetQueue::Add(std::unique_ptr<TQueuedTarget> target) {
  const std::int64_t length = target->Length();
  // A target too long to share a batch goes alone.
  if (FOpenBases + length > FBatchBases) CloseBatch();
  FWaitingBases += length;
  {
    const std::scoped_lock lock(FPendingLock);
    FPending.push_back(std::move(target));
  }
  ++FOpenTargets;
  FOpenBases += length;
  if (FOpenTargets == kBatchTargets || FOpenBases >= FBatchBases) CloseBatch();
  // What is written by now goes out at once, keeping the results file moving.
  FStage.HandBackReady();
  FStage.Drain(FWindow);
  // Long records make the bases the bound: the first waiting are written until the rest fit.
  while (FWaitingBases > FBasesWindow && FStage.Waiting() > 1) FStage.Drain(FStage.Waiting() - 1);
}

void TTargetQueue::Finish() {
  CloseBatch();
  FStage.Finish();
}

}  // namespace dnasuite
