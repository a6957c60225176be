#include "RunZL.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "ProgressLine.h"
#include "ResultsFile.h"
#include "searchengine/SitesList.h"
#include "searchengine/TargetSearch.h"
#include "seqmodel/DNAoligo.h"
#include "seqmodel/SequenceReader.h"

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

// The run; lineOpen tells whether a progress line is waiting for its " OK ".
bool SearchTargets(const TProbes& probes, const TZLparameters& zlParameters,
                   const std::vector<TTargetFile>& targets, std::ostream& out, TProgressLine* progress,
                   bool& lineOpen) {
  TDNAoligoMismatch dna(zlParameters.NNFile, zlParameters.NNInitFile);
  TResultsFile results(zlParameters.ResultsFile);
  results.PrintHeader(zlParameters, CountTargets(targets));
  const std::int64_t maxLength = MaxTargetLength();

  const TResultsFormat format = zlParameters.ResultsFormat;
  const TSearchSettings settings = SearchSettingsOf(zlParameters);
  // The probes' seed index serves every target of the run.
  const TProbeIndex index(probes, settings);
  bool allRead = true;

  std::int64_t targetNumber = 0;
  // One target sequence, loaded in dna from the file at path: its block and its search.
  const auto searchTarget = [&](const std::string& path) {
    ++targetNumber;
    const std::int64_t dnaLength = dna.GetDNALength();
    results.WriteTargetLines(dna.Name(), dnaLength, path);
    // With a progress line on the terminal the target's console line is written whole when
    // the target is done, so the two never share a screen line; the text is the same.
    if (progress) {
      progress->StartTarget(static_cast<std::size_t>(targetNumber));
    } else {
      out << "Processing target " << targetNumber << " ... " << std::flush;
      lineOpen = true;
    }

    // Every probe searched on the target, its record written in probe order as soon as it
    // and the probes before it are done.
    SearchTarget(dna, probes, settings, index, [&](std::size_t k, const TProbeOutcome& outcome) {
      if (progress) progress->ProbeDone(k);
      const std::string& probe = probes[k];
      const auto probeNumber = static_cast<std::int32_t>(k);
      if (outcome.Method == TSearchMethod::CONTROL) {
        results.WriteControlLine(probeNumber, probe);
        return;
      }
      // A probe that could report no site leaves no record at all.
      if (outcome.Method == TSearchMethod::SKIPPED) return;
      TProbeRecord record(format, probeNumber, probe);
      for (const THybSite& site : outcome.Sites) record.AddSite(site.Position, site.Strand, site.Sequence, site.G);
      results.WriteRecord(record);
    });
    // A user following a long run sees each target's block as soon as it is complete.
    results.Flush();
    if (progress) {
      progress->Clear();
      out << "Processing target " << targetNumber << " ... ";
    }
    out << " OK " << std::endl;
    lineOpen = false;
  };

  // A load that fails leaves its target searched as an empty sequence, its block titled by
  // what the model holds: the title read, if any, else the previous target's.
  const auto loadFailed = [&] {
    allRead = false;
    dna.Clear();
  };
  for (const TTargetFile& target : targets) {
    const std::string& path = target.Path;
    if (!target.Readable) {
      // A file whose records could not be counted is one target, loaded as one sequence: an
      // unreadable one fails (and reports) as it always has, a part read before a fault
      // (damaged compressed data) dropped too; a pipe is read once, whole.
      dna.Clear();
      if (!dna.LoadFromFile(path)) loadFailed();
      searchTarget(path);
      continue;
    }
    TSequenceReader reader(maxLength);
    if (!reader.Open(path)) {
      out << "Cannot open file " << path << '\n';
      dna.Clear();
      loadFailed();
      searchTarget(path);
      continue;
    }
    // Record by record; a record too long or too large for memory is refused by itself and
    // the reader goes on with the next one.
    for (std::int64_t record = 1;; ++record) {
      dna.Clear();
      const TRecordStatus status = dna.LoadRecord(reader, path);
      if (status == TRecordStatus::End) break;
      if (status == TRecordStatus::TooLong || status == TRecordStatus::OutOfMemory) {
        out << "Target file " << path << ", record " << record << ": " << RefusalReason(status, maxLength)
            << "; not searched\n";
        loadFailed();
      } else if (status == TRecordStatus::ReadError) {
        out << "Cannot open file " << path << '\n';
        loadFailed();
      }
      searchTarget(path);
      if (status == TRecordStatus::ReadError) break;
    }
  }
  results.Close();
  return allRead;
}

}  // namespace

bool RunZL(const TProbes& probes, const TZLparameters& zlParameters, const std::vector<TTargetFile>& targets,
           std::ostream& out, TProgressLine* progress) {
  bool lineOpen = false;
  try {
    return SearchTargets(probes, zlParameters, targets, out, progress, lineOpen);
  } catch (const TResultsFileError&) {
    if (progress) progress->Clear();
    // The caller's message belongs on a line of its own, not after "Processing target t ... ".
    if (lineOpen) out << '\n';
    throw;
  }
}

}  // namespace dnasuite
