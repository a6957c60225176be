#include "search/Method.h"

#include "search/seeds/SeedScan.h"
#include "search/counting/WordRules.h"

namespace dnasuite {

TSearchMethod ChooseMethod(std::string_view probe, const TSearchSettings& settings, std::int64_t /*targetLength*/) {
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
  if (SeedScanApplies(probe, wordSize, CalculateHitCutoff(probeLen, wordSize, settings.Mismatches),
                      settings.Mismatches))
    return TSearchMethod::SEEDS;
  return TSearchMethod::CLOSE;
}

TSearchPlan PlanTarget(const TProbes& probes, const TSearchSettings& settings, std::int64_t targetLength) {
  TSearchPlan plan;
  plan.WordSizes.assign(probes.size(), -1);
  plan.Units.reserve(probes.size());
  for (std::size_t k = 0; k < probes.size(); ++k) {
    const TSearchMethod method = ChooseMethod(probes[k], settings, targetLength);
    if (method == TSearchMethod::CLOSE || method == TSearchMethod::COUNTING)
      plan.WordSizes[k] = CalculateWordSize(static_cast<std::int32_t>(probes[k].size()), settings.Mismatches);
    plan.Units.push_back(TSearchUnit{method, {k}});
  }
  return plan;
}

}  // namespace dnasuite
