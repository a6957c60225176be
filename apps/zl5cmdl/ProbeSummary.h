// The summary format of zl5cmdl: one row per probe, its sites counted over every target and
// its most stable site, built from the probe's outcomes as the targets are searched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/SearchTypes.h"
#include "search/SitesList.h"

namespace dnasuite {

// The columns before and after the mismatch counts of a summary row; the counts m0..mK (and
// "more" when sites beyond K are reported) stand between them.
inline constexpr std::string_view kSummaryLeadColumns = "probe_index\tprobe_name\tprobe\tsites\ttargets";
inline constexpr std::string_view kSummaryTailColumns =
    "best_dG\tbest_target\tbest_strand\tbest_start\tbest_Tm\tsecond_dG";
// Columns of a row besides the mismatch counts.
inline constexpr std::size_t kSummaryFixedColumns = 11;

// A free energy as the results show it (two decimals), read back: the value by which the
// summary ranks sites, so that a ranking made from the written numbers (a merge of parts)
// is the same. -0.00 and 0.00 are one value.
double ShownEnergy(double g);

// The per-probe counters of a run's part. Probe k of the part is probe first + k of the run.
// For each probe: its sites, the targets with at least one, its sites by mismatch count
// (0 to K, and beyond K), the most stable site (the lowest shown free energy; among equals
// the first in the order the table format lists the sites: targets in run order, a probe's
// sites in its record's order) and the lowest shown free energy among its other sites.
// Nothing of a site is kept once it is counted, but the most stable one's place and
// melting temperature.
class TProbeSummary {
 public:
  // The melting temperature text of a site: the probe (upper case) and the target strand
  // facing it.
  using TSiteTm = std::function<std::string(std::string_view probe, std::string_view sequence)>;

  // probes are the run's probes as given; the part's are [first, first + count). mismatches
  // is the run's -MISMATCHES, more whether sites beyond it are reported (-SITESFILTERING
  // more); iupac whether degenerate probe letters pair with their bases (-IUPAC yes), which
  // the mismatch counts follow.
  TProbeSummary(const TProbes& probes, std::size_t first, std::size_t count, std::int32_t mismatches, bool more,
                bool iupac = false);

  // The line of column names, without its line end: m0..mK for K the run's -MISMATCHES (no
  // count beyond the longest probe's length, the most mismatches a site can have; none for a
  // negative K), then "more" when sites beyond K are reported.
  std::string Header() const;

  // The next target whose outcomes are added: its name as the table shows it and its length
  // (for the start of a site on its complementary strand).
  void OpenTarget(std::string_view name, std::int64_t length);
  // Counts the sites of probe k of the part on the open target, in the order its record
  // lists them; tm gives the melting temperature of a site that becomes the most stable.
  void Add(std::size_t k, std::span<const THybSite> sites, const TSiteTm& tm);

  // The row of probe k of the part, without its line end, into row (its room reused); name
  // is the probe's name as the table shows it. A control probe's row has 0 sites and "." in
  // every other count and site column.
  void RowTo(std::size_t k, std::string_view name, std::string& row) const;

  std::size_t Probes() const { return FTallies.size(); }

 private:
  struct TTally {
    std::int64_t Sites = 0;
    std::int64_t Targets = 0;
    double BestG = 0.0;  // the most stable site's free energy, and as shown
    double BestShown = 0.0;
    bool HasSecond = false;
    double SecondG = 0.0;  // the lowest among the other sites, and as shown
    double SecondShown = 0.0;
    std::int64_t BestStart = 0;  // 1-based, on its strand, as the table shows it
    TStrand BestStrand = TStrand::TSDIRECT;
    std::size_t BestTarget = 0;  // in FTargetNames
    std::string BestTm;
  };

  const TProbes& FProbes;
  std::size_t FFirst;
  std::int32_t FMismatchColumns;  // m0..mK
  bool FMore;
  bool FIupac;
  std::size_t FSlots;  // counters per probe: m0..mK, then sites beyond K
  std::vector<TTally> FTallies;
  std::vector<std::int64_t> FCounts;  // FSlots per probe
  // The open target, counted from 1 (0: none yet).
  std::int64_t FTarget = 0;
  std::string FTargetName;
  std::int64_t FTargetLength = 0;
  // The names of the targets holding some probe's most stable site, each once, in run order;
  // the last is that of target FNamedTarget.
  std::vector<std::string> FTargetNames;
  std::int64_t FNamedTarget = 0;
  std::string FUpper;  // room for a probe upper-cased
};

}  // namespace dnasuite
