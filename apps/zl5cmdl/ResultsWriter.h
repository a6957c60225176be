// The writing side of a zl5cmdl run: the results file target block by target block, the
// block index, and what the console and standard error say about each target.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ProbeSummary.h"
#include "ResultsFile.h"
#include "RunParameters.h"
#include "search/TargetSearch.h"
#include "shardindex/ShardIndex.h"

namespace dnasuite {

class TProgressLine;

// What the block index of a run (-INDEXFILE) records about it besides its blocks and inputs:
// its settings (params::RunSettings) and whether it has already failed (an input that could
// not be read), so that its final status is known when the index is written.
struct TRunRecord {
  std::vector<TRunSetting> Settings;
  bool Failing = false;
};

// Writes the results of a run's part (-PROBESHARD, -TARGETSHARD): the header, then a block
// for each target searched, in run order, its probe records in probe order. Probe k of the
// part's searches is probe ProbeRange().First + k of the run. The summary format's blocks
// are empty: each outcome is counted as it comes (TProbeSummary) and let go, and a row per
// probe of the part follows the blocks when the run is finished. The console gets a line a
// target ("Processing target n ...  OK "), or a progress line on the terminal meanwhile;
// faults of target files go to the console and standard error.
class TResultsWriter {
 public:
  // Creates the results file (TResultsFile) and writes its header for targets targets; an
  // index file left by an earlier run is emptied at once, as it must not outlive the
  // results file it describes. lineOpen tells, for as long as the writer lives, whether a
  // console line waits for its " OK " (so that a fault's message begins a line of its own).
  // Throws TResultsFileError when a file cannot be created or written.
  TResultsWriter(const TZLparameters& zlParameters, const TProbes& probes, std::int64_t targets,
                 const TRunRecord& record, std::ostream& out, TProgressLine* progress, std::ostream& errors,
                 bool& lineOpen);

  // The run's probes and targets this part searches (0-based numbers).
  TItemRange ProbeRange() const { return ShardRange(FIndex.ProbePart, FIndex.Probes); }
  TItemRange TargetRange() const { return ShardRange(FIndex.TargetPart, FIndex.Targets); }

  // The record line of probe k of the part with sites, made on the thread that found them
  // (the threads share that work; the sites are then let go there). The table format's rows
  // and the summary's counts are left to Write, which holds their model.
  void Prepare(std::size_t k, TProbeOutcome& outcome) const;
  // The record of probe k of the part on the open block.
  void Write(std::size_t k, const TProbeOutcome& outcome);

  // Opens target number's block (its lines, its console line) and returns its span so far.
  TBlockSpan OpenBlock(std::int64_t number, const std::string& name, std::int64_t length,
                       const std::string& path);
  // Closes the block once its records are written: " OK " on the console.
  void CloseBlock(TBlockSpan block);
  // A target of the run outside this part: counted, no block.
  void PassTarget() { FResults.PassTarget(); }

  // A fault of a target file: console is the console's line, message, path and reason the
  // line on standard error (ReportError).
  void ReportFault(const std::string& console, std::string_view message, const std::string& path,
                   std::string_view reason);
  // A warning line on standard error.
  void Warn(std::string_view line);

  // Completes the results file and writes the block index, with the run's status (failed).
  void Finish(bool failed);

 private:
  void FlushConsole();

  TResultsFormat FFormat;
  std::string FIndexFile;
  const TProbes& FProbes;
  std::size_t FFirstProbe = 0;
  std::ostream& FOut;
  TProgressLine* FProgress;
  std::ostream& FErrors;
  bool& FLineOpen;
  TResultsFile FResults;
  std::optional<TProbeSummary> FSummary;  // the summary format's counters
  // The summary's melting temperatures, worked out as the table's Tm column is.
  const TProbeSummary::TSiteTm FSiteTm = [this](std::string_view probe, std::string_view sequence) {
    return FResults.SiteTm(probe, sequence);
  };
  TShardIndex FIndex;
  std::chrono::steady_clock::time_point FLastFlush;
  std::chrono::steady_clock::time_point FLastConsoleFlush;
};

}  // namespace dnasuite
