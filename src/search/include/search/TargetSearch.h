// The search of every probe on one target: planned (each word table built once), spread
// over threads, outcomes handed back in probe order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "search/Method.h"
#include "search/seeds/SeedScan.h"
#include "search/SitesList.h"
#include "search/SearchTypes.h"

namespace dnasuite {

struct TTarget;
class TOligoMismatch;

// One probe's outcome on one target.
struct TProbeOutcome {
  TSearchMethod Method = TSearchMethod::SKIPPED;  // CONTROL: a control probe, nothing searched
  // The sites its record reports, in the order of the search: evaluated, kept by the
  // free energy cutoff, the storage choice (the most stable one only, or all) and the
  // final mismatch filter of settings.Allowed.
  std::vector<THybSite> Sites;
  // Whatever the caller's TOutcomePrepare made of the outcome (its record's text, say).
  std::string Prepared;
};

// Works on the outcome of the probe of index probe on the thread that found it, before it is
// handed back: the threads then share that work too. Called for several probes at once, in
// any order; must not touch what another call touches. outcome.Prepared comes empty, with
// the room of an earlier outcome's Prepared (once handed back) to be filled again. An outcome
// without sites may reach the sink without it.
using TOutcomePrepare = std::function<void(std::size_t probe, TProbeOutcome& outcome)>;

// Receives the outcome of the probe of index probe; may throw to end the search.
using TOutcomeSink = std::function<void(std::size_t probe, const TProbeOutcome& outcome)>;

// What the searches of a run's targets share: the plan of every probe's search, and the seed
// scan's index of the probes it searches (method SEEDS), built once for all the targets.
class TProbeIndex {
 public:
  TProbeIndex(const TProbes& probes, const TSearchSettings& settings);

  const TSeedScan& Seeds() const { return FSeeds; }
  // Place of probe k among the seed scan's probes; -1 when another method searches it.
  std::int64_t SeedIndexOf(std::size_t k) const { return FSeedIndex[k]; }
  // Asks the memory for probe k's place, ahead of a SeedIndexOf(k); no effect otherwise.
  void PrefetchSeedIndex(std::size_t k) const { __builtin_prefetch(FSeedIndex.data() + k); }
  std::size_t Probes() const { return FSeedIndex.size(); }
  // True when some probe is searched through a word table, built on the target's text; else
  // a target held packed only serves every probe.
  bool NeedsText() const { return FPlan.ReadsWordTables(); }
  // The same, known before the index is built (which takes a while for many probes).
  static bool NeedsText(const TProbes& probes, const TSearchSettings& settings);
  // The plan of every target's work: which probes search how does not depend on the target.
  const TSearchPlan& Plan() const { return FPlan; }
  // The sites of the probes of the seed scan from what Seeds().Find gives: a degenerate
  // probe's variants merged into one list (TSeedScanSites::Merged), in SeedIndexOf order.
  TSeedScanSites SeededSites(TSeedScanSites&& found) const;
  // The probe at each place among the seed scan's probes (the inverse of SeedIndexOf), and
  // the probes searched another way, each in ascending order.
  const std::vector<std::size_t>& SeededProbes() const { return FSeededProbes; }
  const std::vector<std::size_t>& OtherProbes() const { return FOtherProbes; }

 private:
  TSearchPlan FPlan;
  std::vector<std::int64_t> FSeedIndex;
  std::vector<std::size_t> FSeededProbes;
  std::vector<std::size_t> FOtherProbes;
  // Per probe of the seed scan, its first probe of the scan (a variant or itself), and the
  // scan's probe count last; empty when every probe is searched as itself.
  std::vector<std::size_t> FGroups;
  TSeedScan FSeeds;
};

// Searches every probe of probes on target under settings, evaluating the sites with model,
// with settings.Threads threads, and hands each probe's outcome to sink on the calling
// thread, in probe order, as soon as it and every probe before it are done; prepare (when
// given) works on each outcome first, on the thread that found it. index must have been built
// for probes and settings: a run of many targets builds it once. The outcomes are the same
// whatever the thread count and whichever form holds the target's bases.
//
// The probes of method SEEDS are found first, by one pass over the target with
// settings.Threads threads, which take stretches of it in turn; their evaluation is then
// spread over the threads like any probe's. Each word table the probes need is built once
// for the target, when the first probe needing it is searched, and dropped after the last
// one. At most settings.AheadPerThread pieces of work per thread are taken ahead of the
// first probe not yet handed back, besides that probe's own. Under settings.HandBackEmpty
// false with one thread, a probe of the seed scan without a site is left out of the hand-back
// (the others keep their order). One thread evaluates with model
// itself, several each with a copy of their own. An exception of the
// search or of sink ends the search (every thread stopped) and is thrown on.
void SearchTarget(const TTarget& target, TOligoMismatch& model, const TProbes& probes,
                  const TSearchSettings& settings, const TProbeIndex& index, const TOutcomeSink& sink,
                  const TOutcomePrepare& prepare = {});

}  // namespace dnasuite
