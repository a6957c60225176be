#include "RunZL.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "IndexBuild.h"
#include "ProgressLine.h"
#include "ResultsWriter.h"
#include "SearchStage.h"
#include "TargetLoader.h"
#include "search/TargetQueue.h"
#include "search/TargetSearch.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

std::int64_t MaxTargetLength() {
  const char* text = std::getenv("ZL5CMDL_TEST_MAX_TARGET_LENGTH");
  if (text == nullptr) return kMaxTargetLength;
  const std::string_view value(text);
  std::int64_t limit = 0;
  const auto result = std::from_chars(value.data(), value.data() + value.size(), limit);
  if (result.ec != std::errc() || result.ptr != value.data() + value.size() || limit < 0 ||
      limit >= kMaxTargetLength)
    return kMaxTargetLength;
  return limit;
}

namespace {

// The probes with their lower-case letters upper-cased, when any probe has one; empty when
// none has: the search knows only A, C, G, T, and a lower-case letter of a probe stands for
// the upper-case one (targets are upper-cased as they are read).
TProbes UpperCased(const TProbes& probes) {
  const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto hasLower = [&](const std::string& probe) {
    return std::any_of(probe.begin(), probe.end(), lower);
  };
  if (std::none_of(probes.begin(), probes.end(), hasLower)) return {};
  TProbes upper = probes;
  for (std::string& probe : upper)
    for (char& c : probe)
      if (lower(c)) c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// The run: the loader hands each target to the searcher, which hands its outcomes to the
// writer. lineOpen tells whether a console line is waiting for its " OK ".
bool RunStages(const TProbes& probes, const TZLparameters& zlParameters,
               const std::vector<TTargetFile>& targets, std::ostream& out, TProgressLine* progress,
               bool& lineOpen, std::ostream& errors, const TRunRecord& record) {
  const std::unique_ptr<TOligoMismatch> model = TOligoMismatch::Create(zlParameters.NNFile, zlParameters.NNInitFile);
  // The energy files were checked before the run; one changed since reads with faults, which
  // the console shows as the model met them.
  for (const std::string& fault : model->ReadFaults()) out << fault << '\n';
  TResultsWriter writer(zlParameters, probes, CountTargets(targets), record, out, progress, errors, lineOpen);
  // A part of the probes is searched as a probe set of its own.
  const TItemRange part = writer.ProbeRange();
  const bool allProbes = part.First == 0 && part.End == static_cast<std::int64_t>(probes.size());
  const TProbes partProbes =
      allProbes ? TProbes() : TProbes(probes.begin() + part.First, probes.begin() + part.End);
  const TProbes& searched = allProbes ? probes : partProbes;  // as given: the results print them
  const TProbes upperCased = UpperCased(searched);
  const TProbes& probeBases = upperCased.empty() ? searched : upperCased;  // as searched
  const std::int64_t maxLength = MaxTargetLength();
  const TSearchSettings settings = SearchSettingsOf(zlParameters);
  // The probes' seed index serves every target of the run.
  TIndexBuild index(probeBases, settings, zlParameters.ProbeFile);
  // When no probe needs a target's text, records are packed as they are read (a quarter
  // byte a base) and the text is never held: a chromosome loads in a fraction of the time
  // and memory.
  const bool packedLoad = !TProbeIndex::NeedsText(probeBases, settings);
  TSearchStage searcher(*model, probeBases, settings, index, writer, settings.Threads > 1);
  TTargetLoader loader(writer.TargetRange(), !packedLoad, settings.Threads, maxLength, searcher);
  const bool allRead = loader.LoadAll(targets);
  searcher.Drain();
  writer.Finish(record.Failing || !allRead);
  return allRead;
}

}  // namespace

bool RunZL(const TProbes& probes, const TZLparameters& zlParameters, const std::vector<TTargetFile>& targets,
           std::ostream& out, TProgressLine* progress, std::ostream& errors, const TRunRecord& record) {
  bool lineOpen = false;
  try {
    return RunStages(probes, zlParameters, targets, out, progress, lineOpen, errors, record);
  } catch (...) {
    if (progress) progress->Clear();
    // The caller's message belongs on a line of its own, not after "Processing target t ... ".
    if (lineOpen) out << '\n';
    throw;
  }
}

}  // namespace dnasuite
