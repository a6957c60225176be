// Small targets searched side by side: a database of short records (genes, 16S sequences)
// gives each target too little work to share among threads, so each target is searched whole
// by one thread while the other threads search the targets after it. The caller hands the
// targets over in order and gets each one's outcomes back in that order, on its own thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
  // waiting, the caller's thread searches or waits until there is room again.
  void Add(std::unique_ptr<TQueuedTarget> target);
  // Searches and writes every target handed over; nothing is left waiting.
  void Finish();
  bool Empty() const { return FTargets.empty(); }

 private:
  struct TEntry {
    std::unique_ptr<TQueuedTarget> Target;
    bool Done = false;
    std::exception_ptr Error;
  };
  // Searches the target of entry with the model of thread slot.
  void Search(TEntry& entry, std::size_t slot);
  void Work(std::size_t slot);
  // Writes the first target if it is done, else searches one not taken, else waits for
  // one to be done. Called with lock held, by the caller's thread only.
  void Step(std::unique_lock<std::mutex>& lock);

  const TProbes& FProbes;
  TSearchSettings FSettings;  // one thread a target
  const TProbeIndex& FIndex;
  TOutcomePrepare FPrepare;
  TWrite FWrite;
  std::vector<std::unique_ptr<TOligoMismatch>> FModels;  // one per thread, the caller's first
  std::size_t FWindow;      // targets waiting at most
  std::mutex FLock;
  std::condition_variable FWork;  // a target waits to be taken, or the threads stop
  std::condition_variable FDone;  // the first target is done (only the caller's thread waits)
  std::deque<TEntry> FTargets;  // in order; the first FTaken are being searched or done
  std::size_t FTaken = 0;
  bool FStop = false;
  std::vector<std::unique_ptr<TQueuedTarget>> FSpare;  // written targets, to be filled again
  std::vector<std::jthread> FThreads;                   // last: stopped before the rest goes
};

}  // namespace dnasuite
