// Which search method finds each probe's candidate sites on a target, and the plan of a
// target's work: the pieces the threads of the search take one by one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "search/SearchTypes.h"
#include "search/seeds/SeedScan.h"

namespace dnasuite {

// What the search of a target needs from the run's parameters.
struct TSearchSettings {
  std::int32_t Mismatches = 0;
  double GCutoff = 0.0;
  TStrand Strand = TStrand::TSDIRECT;
  TAllowed Allowed = TAllowed::MINOREQUAL;
  TResultStorage ResultStorage = TResultStorage::RSALLSITES;
  // Probe letters standing for several bases (R, Y, ..., N) pair with each of their bases.
  bool Iupac = false;
  // False: a site whose mismatches the evaluation counted (THybSite::Mismatches) comes back
  // without its text (Sequence empty) unless its free energy lies within 0.01 of the lowest
  // so far among its probe's sites on the target, which keeps the text of every site a
  // ranking by free energy shown to two decimals can pick; a probe with lower-case letters
  // keeps every text. For a caller that reads only the counts, the energies and the most
  // stable site's text (a per-probe summary): each text costs an allocation.
  bool SiteTexts = true;
  std::int32_t Threads = 1;  // threads searching at once; below 1 counts as 1
  // A target whose bases times searched probes fall below this is searched by the calling
  // thread alone: starting threads would cost more than they save.
  double SmallWork = 1 << 20;
  // A record of a run with more targets after it is searched whole by one thread while the
  // other threads search the records after it (a TTargetQueue) when it holds at most this
  // many bases. Split among the threads, each record costs a thread start per thread and a
  // hand-over per probe, which the search of a short record does not repay, while the
  // records after it keep every thread busy anyway. A longer record is split: one such
  // record left to a single thread would keep the others waiting at the end of its run of
  // records, and several at once would hold that much more memory.
  std::int64_t WholeLength = std::int64_t{1} << 20;
  // Pieces of work each thread may take ahead of the first probe not yet handed back (the
  // pieces of that probe itself are never held back): enough to keep every thread busy while
  // a probe with tens of thousands of sites holds up the order, few enough that the outcomes
  // waiting their turn stay a small part of the memory (a few KB each).
  std::size_t AheadPerThread = 2048;
  // Probes of the seed scan from which it sorts its hits into buckets before looking them up
  // (TSeedScan); lowered by tests to reach that path on small inputs.
  std::size_t SeedJoinProbes = TSeedScan::kJoinProbes;
  // Probes of the seed scan from which it indexes the pieces of those long enough (TSeedScan);
  // lowered by tests to reach that path on small inputs.
  std::size_t SeedPieceProbes = TSeedScan::kPieceProbes;
  // False: a probe of the seed scan without a site on the target is not handed back at all
  // (one thread only). A database of short records searched with thousands of probes has few
  // of them with a site on any one record; a caller that writes nothing for the others is
  // spared a hand-back per probe and record.
  bool HandBackEmpty = true;
};

enum class TSearchMethod : std::uint8_t {
  CONTROL,   // a control probe: not searched, reported as such
  SKIPPED,   // no site could be reported: an empty record, nothing searched
  CLOSE,     // the sites within the mismatch limit only (FindCloseSites on the word table)
  COUNTING,  // every candidate the word hits give (HashProbe), evaluated a batch at a time
  SEEDS,     // the sites within the mismatch limit only, found for every such probe of the run at
             // once by one pass of the seed scan over the target (SeedScan.h), before the
             // probes' evaluation is spread over the threads
};

// The method that searches probe under settings, whatever the target:
//   a control probe                                       CONTROL
//   no site could be reported                             SKIPPED
//   -SITESFILTERING more                                  COUNTING (every candidate is evaluated)
//   A, C, G, T only, and the word rules guarantee every
//   close site its hits (SeedScanApplies)                 SEEDS
//   the same guarantee beyond the seed scan's reach
//   (CloseSearchApplies)                                  CLOSE
//   otherwise (another letter, a word size of 0)          COUNTING
// Under settings.Iupac a degenerate probe (IsDegenerateProbe) whose sites are not all reported
// is searched as its variants (ProbeVariants) by the seed scan when they are at most
// kMaxProbeVariants and the seed scan applies to them (SEEDS); otherwise by COUNTING with a
// word size of 0 (every start a candidate, evaluated under the IUPAC reading).
TSearchMethod ChooseMethod(std::string_view probe, const TSearchSettings& settings);

// True when method reads the target's word table, built on its text (CLOSE, COUNTING); the
// other methods serve a target held packed only.
constexpr bool ReadsWordTable(TSearchMethod method) {
  return method == TSearchMethod::CLOSE || method == TSearchMethod::COUNTING;
}

// How one probe is searched on every target: its method and, for a search by words (CLOSE,
// COUNTING, SEEDS), the word size and hit cutoff of the word rules (-1 and 0 otherwise).
struct TSearchUnit {
  TSearchMethod Method = TSearchMethod::SKIPPED;
  std::size_t Probe = 0;  // index into the probe list
  // Under IUPAC reading, a degenerate probe: SEEDS searches its variants, COUNTING every start.
  bool Degenerate = false;
  std::int32_t WordSize = -1;
  std::int32_t HitCutoff = 0;
};

// The work of a target: a unit per probe, in probe order (the order threads take them, so
// results wait little to be written in probe order). Which probes search how does not
// depend on the target.
struct TSearchPlan {
  std::vector<TSearchUnit> Units;
  // How many units each method has (by its value), counted once: a database search asks for
  // every record.
  std::array<std::size_t, static_cast<std::size_t>(TSearchMethod::SEEDS) + 1> ByMethod{};

  bool Uses(TSearchMethod method) const { return ByMethod[static_cast<std::size_t>(method)] > 0; }
  // True when some probe reads the word table (see ReadsWordTable).
  bool ReadsWordTables() const { return Uses(TSearchMethod::CLOSE) || Uses(TSearchMethod::COUNTING); }
  // The units that search the target: neither CONTROL nor SKIPPED.
  std::size_t Searched() const {
    return Units.size() - ByMethod[static_cast<std::size_t>(TSearchMethod::CONTROL)] -
           ByMethod[static_cast<std::size_t>(TSearchMethod::SKIPPED)];
  }
};

// The plan for every probe of probes under settings.
TSearchPlan PlanSearch(const TProbes& probes, const TSearchSettings& settings);

// True when a target of length bases, searched for probes probes, is searched whole by one
// thread beside the others rather than by all of them at once: its work is too small to share
// (settings.SmallWork), or it is short (settings.WholeLength) with more targets to search
// after it (moreTargets).
bool SearchedWhole(std::int64_t length, std::size_t probes, bool moreTargets, const TSearchSettings& settings);

}  // namespace dnasuite
