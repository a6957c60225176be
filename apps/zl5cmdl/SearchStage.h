// The search stage of a zl5cmdl run: each target the loader hands on, searched, its outcomes
// given to the writer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "IndexBuild.h"
#include "ResultsWriter.h"
#include "TargetLoader.h"
#include "search/SearchTypes.h"
#include "search/TargetQueue.h"
#include "search/TargetSearch.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

// Searches each target the loader hands on and gives its outcomes to the writer. Short
// records (a database of genes or 16S sequences, the contigs of an assembly) give a target
// too little work to share among threads: with threads to spare, each is searched whole by
// one thread while the others search the records after it (a TTargetQueue), and their blocks
// are written in order (see SearchedWhole). Any other target (a chromosome, the last target
// of the run) is searched by all the threads at once. Everything queued is written before any
// other line reaches the results or the console.
class TSearchStage final : public TTargetEvents {
 public:
  // queueable: short records may be searched side by side.
  TSearchStage(TOligoMismatch& model, const TProbes& probes, const TSearchSettings& settings,
               TIndexBuild& index, TResultsWriter& writer, bool queueable)
      : FModel(model),
        FProbes(probes),
        FSettings(settings),
        FIndex(index),
        FWriter(writer),
        FQueueable(queueable) {}

  void Search(TTarget& target, bool fullRecord, bool moreTargets) override;
  void Pass() override;
  void Fault(const std::string& console, std::string_view message, const std::string& path,
             std::string_view reason) override;
  void Warning(std::string_view line) override { FWriter.Warn(line); }
  void Drain() override;

 private:
  // The target by itself: its block and its search.
  void SearchOneTarget(const TTarget& target);
  void QueueTarget(TTarget& loaded);
  void WriteQueued(TQueuedTarget& target);

  TOligoMismatch& FModel;
  const TProbes& FProbes;
  const TSearchSettings& FSettings;
  TIndexBuild& FIndex;
  TResultsWriter& FWriter;
  bool FQueueable;
  const TOutcomePrepare FPrepare = [this](std::size_t k, TProbeOutcome& outcome) {
    FWriter.Prepare(k, outcome);
  };
  const TOutcomeSink FWrite = [this](std::size_t k, const TProbeOutcome& outcome) {
    FWriter.Write(k, outcome);
  };
  const TTargetQueue::TWrite FWriteQueued = [this](TQueuedTarget& target) { WriteQueued(target); };
  std::optional<TTargetQueue> FQueue;  // last: stopped before the rest goes
};

}  // namespace dnasuite
