// Which search method finds each probe's candidate sites on a target, and the plan of a
// target's work: the pieces the threads of the search take one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "search/SearchTypes.h"

namespace dnasuite {

// What the search of a target needs from the run's parameters.
struct TSearchSettings {
  std::int32_t Mismatches = 0;
  double GCutoff = 0.0;
  TStrand Strand = TStrand::TSDIRECT;
  TAllowed Allowed = TAllowed::MINOREQUAL;
  TResultStorage ResultStorage = TResultStorage::RSALLSITES;
  std::int32_t Threads = 1;  // threads searching at once; below 1 counts as 1
  // A target whose bases times searched probes fall below this is searched by the calling
  // thread alone: starting threads would cost more than they save.
  double SmallWork = 1 << 20;
  // Pieces of work each thread may take ahead of the first probe not yet handed back (the
  // pieces of that probe itself are never held back): enough to keep every thread busy while
  // a probe with tens of thousands of sites holds up the order, few enough that the outcomes
  // waiting their turn stay a small part of the memory (a few KB each). At 4 a thread, two
  // threads on a chromosome sat idle a third of the evaluation; at 256, tens of milliseconds.
  std::size_t AheadPerThread = 2048;
};

enum class TSearchMethod : std::uint8_t {
  CONTROL,   // a control probe: not searched, reported as such
  SKIPPED,   // no site could be reported: an empty record, nothing searched
  CLOSE,     // the sites within the mismatch limit only (HashProbeClose), counting where it declines
  COUNTING,  // every candidate the word hits give (HashProbe), evaluated a batch at a time
  SEEDS,     // the sites within the mismatch limit only, found for every such probe of the run at
             // once by one pass of the seed scan over the target (SeedScan.h), before the
             // probes' evaluation is spread over the threads
};

// The method that searches probe on a target of targetLength bases under settings:
//   a control probe                                   CONTROL
//   no site could be reported                         SKIPPED
//   -SITESFILTERING more                              COUNTING (every candidate is evaluated)
//   otherwise, A, C, G, T only and the word rules
//   guarantee every close site its hits (SeedScanApplies)   SEEDS, whatever the target size
//   otherwise                                         CLOSE (HashProbeClose, or counting)
TSearchMethod ChooseMethod(std::string_view probe, const TSearchSettings& settings, std::int64_t targetLength);

// True when method searches a group of probes in one pass over the target instead of one
// probe at a time; such a method hands back each probe's candidates in the order the
// counting search would give them, and they are then evaluated probe by probe.
constexpr bool SearchesGroups(TSearchMethod method) {
  return method != TSearchMethod::CONTROL && method != TSearchMethod::SKIPPED && method != TSearchMethod::CLOSE &&
         method != TSearchMethod::COUNTING && method != TSearchMethod::SEEDS;
}

// One piece of a target's work: probes searched together by one method. A one-probe
// method gets a piece per probe; a group method as many probes as it takes at once.
struct TSearchUnit {
  TSearchMethod Method = TSearchMethod::SKIPPED;
  std::vector<std::size_t> Probes;  // indices into the probe list, ascending
};

// A target's work: its pieces in the order of their first probe (the order threads take
// them, so results wait little to be written in probe order), and the word table each
// probe's search reads (its word size; -1 for none).
struct TSearchPlan {
  std::vector<TSearchUnit> Units;
  std::vector<std::int32_t> WordSizes;
};

// The plan for every probe of probes on a target of targetLength bases (the same for every
// length today: each method serves targets of every size).
TSearchPlan PlanTarget(const TProbes& probes, const TSearchSettings& settings, std::int64_t targetLength);

}  // namespace dnasuite
