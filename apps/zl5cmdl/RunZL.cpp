#include "RunZL.h"

#include "ProgressLine.h"
#include "ResultsFile.h"
#include "searchengine/SitesList.h"
#include "searchengine/TargetSearch.h"
#include "seqmodel/DNAoligo.h"

namespace dnasuite {

namespace {

// The run; lineOpen tells whether a progress line is waiting for its " OK ".
bool SearchTargets(const TProbes& probes, const TZLparameters& zlParameters, std::ostream& out,
                   TProgressLine* progress, bool& lineOpen) {
  TDNAoligoMismatch dna(zlParameters.NNFile, zlParameters.NNInitFile);
  TResultsFile results(zlParameters.ResultsFile);
  results.PrintHeader(zlParameters);

  const TResultsFormat format = zlParameters.ResultsFormat;
  const TSearchSettings settings = SearchSettingsOf(zlParameters);
  bool allRead = true;

  std::int32_t targetNumber = 0;
  for (const std::string& path : zlParameters.DNAFileList) {
    ++targetNumber;
    dna.Clear();
    // An unreadable target is reported by the load and searched as an empty sequence; its
    // block keeps the title the model holds from the previous load. A file that fails part way
    // (damaged compressed data) leaves the bases read before the fault: they are dropped too.
    if (!dna.LoadFromFile(path)) {
      allRead = false;
      dna.Clear();
    }
    const std::int32_t dnaLength = dna.GetDNALength();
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
    SearchTarget(dna, probes, settings, [&](std::size_t k, const TProbeOutcome& outcome) {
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
  }
  results.Close();
  return allRead;
}

}  // namespace

bool RunZL(const TProbes& probes, const TZLparameters& zlParameters, std::ostream& out,
           TProgressLine* progress) {
  bool lineOpen = false;
  try {
    return SearchTargets(probes, zlParameters, out, progress, lineOpen);
  } catch (const TResultsFileError&) {
    if (progress) progress->Clear();
    // The caller's message belongs on a line of its own, not after "Processing target t ... ".
    if (lineOpen) out << '\n';
    throw;
  }
}

}  // namespace dnasuite
