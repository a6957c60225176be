// Short targets searched side by side: a database of short records (genes, 16S sequences,
// contigs) gives each target too little work to share among threads, so each target is
// searched whole by one thread while the other threads search the targets after it. The
// caller hands the targets over in order and gets each one's outcomes back in that order, on
// its own thread. The threads live as long as the queue: a target costs no thread start.
// Short targets go to the threads a few at a time (a batch), so that handing them over and
// back, and waking a thread, is not paid for each of many small targets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "concurrency/OrderedStage.h"
#include "search/TargetSearch.h"
#include "seqmodel/Target.h"

namespace dnasuite {

class TOligoMismatch;

// One target handed over (its Number and Source are the caller's own), and what its search
// found.
struct TQueuedTarget : TTarget {
  // The outcomes that leave something to write, in probe order: those of control probes and
  // of probes with sites (or with a record Prepared). A searched probe without a site and a
  // skipped one are left out: their records are empty.
  std::vector<std::pair<std::size_t, TProbeOutcome>> Outcomes;
};

class TTargetQueue {
 public:
  // Receives each target once searched, in the order handed over, on the caller's thread;
  // may throw (the exception leaves Add or Finish).
  using TWrite = std::function<void(TQueuedTarget& target)>;

  // threads counts the caller's thread, which searches too while it waits; each thread has a
  // copy of model (the run's thermodynamic model) of its own. index must be built for probes,
  // and probes and index must outlive the queue.
  TTargetQueue(const TOligoMismatch& model, const TProbes& probes,
               const TSearchSettings& settings, const TProbeIndex& index, TOutcomePrepare prepare, TWrite write,
               std::int32_t threads);
  TTargetQueue(const TTargetQueue&) = delete;
  TTargetQueue& operator=(const TTargetQueue&) = delete;
  // Stops the threads; targets not yet written are dropped.
  ~TTargetQueue();

  // A target to fill and hand to Add: cleared (its form, WithText, aside), with the room of one
  // written before.
  std::unique_ptr<TQueuedTarget> Take();
  // Hands target over for its search. Targets written by then go to the writer; with too many
  // waiting, or too many bases, the caller's thread searches or waits until there is room
  // again.
  void Add(std::unique_ptr<TQueuedTarget> target);
  // Searches and writes every target handed over; nothing is left waiting.
  void Finish();
  bool Empty() const { return FStage.Waiting() == 0 && FOpenTargets == 0; }
  // The bases of the targets handed over and not yet written.
  std::int64_t WaitingBases() const { return FWaitingBases; }
  // The most bases left waiting when Add returns, unless one target waits alone.
  std::int64_t BasesWindow() const { return FBasesWindow; }

  // Targets a batch holds at most.
  static constexpr std::size_t kBatchTargets = 8;

 private:
  // What the search of a batch left: Error, when one of its targets (number Failed in the
  // batch) could not be searched; the targets after that one are not.
  struct TBatchSearch {
    std::size_t Failed = 0;
    std::exception_ptr Error;
  };
  // The targets of batch item, in order: handed over, not yet written.
  using TBatch = std::array<TQueuedTarget*, kBatchTargets>;

  // Searches target with the model of thread slot.
  void Search(TQueuedTarget& target, std::size_t slot);
  // Searches the targets of batch item with the model of thread slot.
  TBatchSearch SearchBatch(std::size_t item, std::size_t slot);
  // Hands the targets not yet in a batch to the threads as one.
  void CloseBatch();
  // Writes the targets of batch item, first in line, or throws what a search of them threw
  // once those before it are written.
  void Write(std::size_t item, TBatchSearch& search);

  const TProbes& FProbes;
  TSearchSettings FSettings;  // one thread a target
  const TProbeIndex& FIndex;
  TOutcomePrepare FPrepare;
  TWrite FWrite;
  std::vector<std::unique_ptr<TOligoMismatch>> FModels;   // one per thread, the caller's first
  std::size_t FWindow = 0;  // batches waiting at most
  std::int64_t FBasesWindow = 0;  // their bases at most
  std::int64_t FWaitingBases = 0;  // handed over, not yet written; the caller's thread's only
  std::int64_t FBatchBases = 0;  // a batch takes no more short targets once it holds as many bases
  std::size_t FOpenTargets = 0;  // handed over, the last of FPending, not yet in a batch
  std::int64_t FOpenBases = 0;   // their bases
  std::mutex FPendingLock;
  std::deque<std::unique_ptr<TQueuedTarget>> FPending;  // handed over, not yet written, in order
  std::deque<std::size_t> FBatchSizes;  // the targets of each batch not yet written, in order
  std::size_t FFirstBatch = 0;          // the item number of the first of them
  std::vector<std::unique_ptr<TQueuedTarget>> FSpare;   // written targets, to be filled again
  // Each batch one item of one piece. Last: its threads stop before the rest goes.
  TOrderedStage<TBatchSearch> FStage;
};

}  // namespace dnasuite
