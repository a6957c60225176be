#include "RunZL.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "ProgressLine.h"
#include "ResultsFile.h"
#include "searchengine/HashTablaclass.h"
#include "searchengine/HitSearch.h"
#include "searchengine/LookupTable.h"
#include "searchengine/PackedTarget.h"
#include "searchengine/SiteEvaluation.h"
#include "searchengine/SitesList.h"
#include "searchengine/WordRules.h"
#include "seqmodel/DNAoligo.h"

namespace dnasuite {

std::int32_t ChoosePHSize(std::int32_t dnaLength, std::int32_t mismatches) {
  if (dnaLength <= 600) return std::max(dnaLength, std::int32_t{1});
  // One bucket serves about 300 target positions, or 220 when more than one mismatch
  // makes the hits denser; nearbyint rounds an exact half to the even neighbour.
  const double perBucket = mismatches <= 1 ? 300.0 : 220.0;
  return std::max(static_cast<std::int32_t>(std::nearbyint(dnaLength / perBucket)), std::int32_t{1});
}

namespace {

// The final mismatch filter: which evaluated sites a probe's record reports.
bool Reported(TAllowed allowed, std::int32_t noMis, std::int32_t mismatches) {
  switch (allowed) {
    case TAllowed::ONLYDEFINED:
      return noMis == mismatches;
    case TAllowed::MINOREQUAL:
      return noMis <= mismatches;
    case TAllowed::ALLSITES:
      return true;
    case TAllowed::NONE:
      return false;
  }
  return false;
}

// Candidates evaluated at once when a probe has very many.
constexpr std::size_t kEvaluationBatch = std::size_t{1} << 16;

// Each batch leaves its most stable site; of those the first of the lowest free energy is
// the probe's most stable site, as if all candidates had been evaluated together.
void KeepMostStable(THybSitesList& hybSites) {
  const auto items = hybSites.Items();
  if (items.size() < 2) return;
  std::size_t best = 0;
  for (std::size_t i = 1; i < items.size(); ++i)
    if (items[i].G < items[best].G) best = i;
  THybSite site = items[best];
  hybSites.Clear();
  hybSites.Insert(std::move(site));
}

// The run; lineOpen tells whether a progress line is waiting for its " OK ".
bool SearchTargets(const TProbes& probes, const TZLparameters& zlParameters, std::ostream& out,
                   TProgressLine* progress, bool& lineOpen) {
  TDNAoligoMismatch dna(zlParameters.NNFile, zlParameters.NNInitFile);
  TResultsFile results(zlParameters.ResultsFile);
  results.PrintHeader(zlParameters);

  const std::int32_t mismatches = zlParameters.Mismatches;
  const TResultsFormat format = zlParameters.ResultsFormat;
  bool allRead = true;
  // The position tables keep their storage from probe to probe and target to target.
  THashTablaclass posArrayD;
  THashTablaclass posArrayC;
  TSitesList sites;
  THybSitesList hybSites;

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
    const std::int32_t phSize = ChoosePHSize(dnaLength, mismatches);
    // With a progress line on the terminal the target's console line is written whole when
    // the target is done, so the two never share a screen line; the text is the same.
    if (progress) {
      progress->StartTarget(static_cast<std::size_t>(targetNumber));
    } else {
      out << "Processing target " << targetNumber << " ... " << std::flush;
      lineOpen = true;
    }

    // The word table is the costly structure: built for the first searched probe of the
    // target and again only when the word size changes from one searched probe to the next.
    TLookupTable lookupTable;
    std::optional<std::int32_t> prevWordSize;
    // Unless every candidate is reported whatever its mismatches, only the sites close to
    // a probe matter; they are found on the target packed two bits a base.
    const bool closeOnly = zlParameters.Allowed != TAllowed::ALLSITES;
    const TPackedTarget packed = closeOnly ? TPackedTarget(dna.Sequence()) : TPackedTarget();
    for (std::size_t k = 0; k < probes.size(); ++k) {
      if (progress) progress->ProbeDone(k);
      const std::string& probe = probes[k];
      const auto probeNumber = static_cast<std::int32_t>(k);
      if (IsControlProbe(probe)) {
        results.WriteControlLine(probeNumber, probe);
        continue;
      }
      // No site can be reported when the filter reports none or the limit is negative (a
      // count never is): the record stays empty, as the search would have left it, and the
      // target is not scanned site by site for nothing.
      if (zlParameters.Allowed == TAllowed::NONE || (zlParameters.Allowed != TAllowed::ALLSITES && mismatches < 0))
        continue;
      const auto probeLen = static_cast<std::int32_t>(probe.size());
      const std::int32_t wordSize = CalculateWordSize(probeLen, mismatches);
      const std::int32_t hitCutoff = CalculateHitCutoff(probeLen, wordSize, mismatches);
      if (prevWordSize != wordSize) {
        prevWordSize = wordSize;
        lookupTable = TLookupTable(GetNumChains(wordSize));
        MakeLookupTable(dna, wordSize, lookupTable);
      }

      sites.Clear();
      hybSites.Clear();
      const TSitesSink evaluate = [&](TSitesList& batch) {
        EvaluateSites(dna, batch, probe, mismatches, zlParameters.GCutoff, zlParameters.Allowed,
                      zlParameters.ResultStorage, hybSites);
        batch.Clear();
      };
      // A probe with a word size of 0 has every start of the target as a candidate: they
      // are evaluated a batch at a time instead of being held all at once.
      if (!closeOnly || !HashProbeClose(packed, probe, wordSize, lookupTable, dnaLength, hitCutoff, mismatches,
                                        zlParameters.Strand, sites))
        HashProbe(posArrayD, posArrayC, phSize, probe, wordSize, lookupTable, dnaLength, hitCutoff,
                  zlParameters.Strand, sites, kEvaluationBatch, evaluate);
      evaluate(sites);
      if (zlParameters.ResultStorage == TResultStorage::RSMORESTABLESITE) KeepMostStable(hybSites);

      TProbeRecord record(format, probeNumber, probe);
      // Every site passes when no count could exceed the limit: no need to count.
      const bool passesAll = zlParameters.Allowed == TAllowed::ALLSITES ||
                             (zlParameters.Allowed == TAllowed::MINOREQUAL && mismatches >= probeLen);
      for (const THybSite& hybSite : hybSites.Items()) {
        if (passesAll || Reported(zlParameters.Allowed, Compare(probe, hybSite.Sequence), mismatches))
          record.AddSite(hybSite.Position, hybSite.Strand, hybSite.Sequence, hybSite.G);
      }
      results.WriteRecord(record);
    }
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
