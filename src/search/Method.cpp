#include "search/Method.h"

#include <algorithm>
#include <string>

#include "bases/Bases.h"

#include "search/SiteEvaluation.h"
#include "search/seeds/SeedScan.h"
#include "search/counting/HitSearch.h"
#include "search/counting/WordRules.h"

namespace dnasuite {

namespace {

// A probe searched under the IUPAC reading by its own rules: degenerate, and not every
// candidate reported (with -SITESFILTERING more the word rules pick the candidates as they
// do for any letter).
bool DegenerateUnderIupac(std::string_view probe, const TSearchSettings& settings) {
  return settings.Iupac && settings.Allowed != TAllowed::ALLSITES && IsDegenerateProbe(probe);
}

}  // namespace

TSearchMethod ChooseMethod(std::string_view probe, const TSearchSettings& settings) {
  if (IsControlProbe(probe)) return TSearchMethod::CONTROL;
  // No site can be reported when the filter reports none or the limit is negative (a
  // count never is): the record stays empty, as a search would leave it.
  if (settings.Allowed == TAllowed::NONE || (settings.Allowed != TAllowed::ALLSITES && settings.Mismatches < 0))
    return TSearchMethod::SKIPPED;
  // Unless every candidate is reported whatever its mismatches, only the sites close to a
  // probe matter.
  if (settings.Allowed == TAllowed::ALLSITES) return TSearchMethod::COUNTING;
  const auto probeLen = static_cast<std::int32_t>(probe.size());
  const std::int32_t wordSize = CalculateWordSize(probeLen, settings.Mismatches);
  const std::int32_t hitCutoff = CalculateHitCutoff(probeLen, wordSize, settings.Mismatches);
  if (DegenerateUnderIupac(probe, settings)) {
    // A site lies within the limit of the probe exactly when it does of one of its variants:
    // the seed scan finds them through the variants, which share the probe's word rules.
    std::string first(probe);
    for (char& c : first)
      if (bases::IsDegenerate(c)) c = 'A';
    if (VariantCount(probe) <= kMaxProbeVariants && SeedScanApplies(first, wordSize, hitCutoff, settings.Mismatches))
      return TSearchMethod::SEEDS;
    return TSearchMethod::COUNTING;
  }
  if (SeedScanApplies(probe, wordSize, hitCutoff, settings.Mismatches)) return TSearchMethod::SEEDS;
  if (CloseSearchApplies(probe, wordSize, hitCutoff, settings.Mismatches)) return TSearchMethod::CLOSE;
  // Without the guarantee (a letter other than A, C, G, T hashes by its own rule; a word
  // size of 0 makes every start a candidate) every candidate is counted and evaluated.
  return TSearchMethod::COUNTING;
}

TSearchPlan PlanSearch(const TProbes& probes, const TSearchSettings& settings) {
  TSearchPlan plan;
  plan.Units.reserve(probes.size());
  for (std::size_t k = 0; k < probes.size(); ++k) {
    TSearchUnit unit{ChooseMethod(probes[k], settings), k};
    if (ReadsWordTable(unit.Method) || unit.Method == TSearchMethod::SEEDS) {
      const auto probeLen = static_cast<std::int32_t>(probes[k].size());
      unit.Degenerate = DegenerateUnderIupac(probes[k], settings);
      // A degenerate probe beyond the seed scan takes every start as a candidate: its
      // letters have no words of their own to hit.
      if (unit.Degenerate && unit.Method == TSearchMethod::COUNTING) {
        unit.WordSize = 0;
        unit.HitCutoff = 1;
      } else {
        unit.WordSize = CalculateWordSize(probeLen, settings.Mismatches);
        unit.HitCutoff = CalculateHitCutoff(probeLen, unit.WordSize, settings.Mismatches);
      }
    }
    ++plan.ByMethod[static_cast<std::size_t>(unit.Method)];
    plan.Units.push_back(unit);
  }
  return plan;
}

bool SearchedWhole(std::int64_t length, std::size_t probes, bool moreTargets, const TSearchSettings& settings) {
  if (static_cast<double>(length) * static_cast<double>(probes) < settings.SmallWork) return true;
  return moreTargets && length <= settings.WholeLength;
}

}  // namespace dnasuite
