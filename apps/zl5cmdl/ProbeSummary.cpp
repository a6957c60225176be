#include "ProbeSummary.h"

#include <algorithm>
#include <charconv>

#include "search/SiteEvaluation.h"

namespace dnasuite {

namespace {

// Two decimals in fixed notation, as the table writes its free energies: the same text on
// every system, whatever the locale.
void AppendFixed2(std::string& out, double value) {
  char text[400];  // a double in fixed notation has at most 309 integer digits
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  out.append(text, result.ptr);
}

void AppendNumber(std::string& out, std::int64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

bool HasLowerCase(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The most mismatches a site of the run can have: a site has no more than its probe's letters.
std::int32_t LongestProbe(const TProbes& probes) {
  std::size_t longest = 0;
  for (const std::string& probe : probes) longest = std::max(longest, probe.size());
  return static_cast<std::int32_t>(std::min<std::size_t>(longest, INT32_MAX - 1));
}

}  // namespace

double ShownEnergy(double g) {
  char text[400];
  const auto written = std::to_chars(text, text + sizeof text, g, std::chars_format::fixed, 2);
  double shown = 0.0;
  std::from_chars(text, written.ptr, shown);
  return shown;  // -0.00 reads as -0.0, which no comparison tells from 0.00
}

TProbeSummary::TProbeSummary(const TProbes& probes, std::size_t first, std::size_t count, std::int32_t mismatches,
                             bool more, bool iupac)
    : FProbes(probes),
      FFirst(first),
      FMismatchColumns(std::clamp(mismatches, std::int32_t{-1}, LongestProbe(probes)) + 1),
      FMore(more),
      FIupac(iupac),
      FSlots(static_cast<std::size_t>(FMismatchColumns) + 1),
      FTallies(count),
      FCounts(count * FSlots, 0) {}

std::string TProbeSummary::Header() const {
  std::string header(kSummaryLeadColumns);
  for (std::int32_t m = 0; m < FMismatchColumns; ++m) {
    header += "\tm";
    AppendNumber(header, m);
  }
  if (FMore) header += "\tmore";
  header += '\t';
  header += kSummaryTailColumns;
  return header;
}

void TProbeSummary::OpenTarget(std::string_view name, std::int64_t length) {
  ++FTarget;
  FTargetName.assign(name);
  FTargetLength = length;
}

void TProbeSummary::Add(std::size_t k, std::span<const THybSite> sites, const TSiteTm& tm) {
  if (sites.empty()) return;
  TTally& tally = FTallies[k];
  // The mismatches as the table counts them: on the probe upper-cased, as it was searched.
  const std::string& given = FProbes[FFirst + k];
  std::string_view probe = given;
  if (HasLowerCase(given)) {
    FUpper = given;
    for (char& c : FUpper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    probe = FUpper;
  }
  std::int64_t* counts = FCounts.data() + k * FSlots;
  const std::int32_t beyond = FMismatchColumns;  // the slot of the sites beyond K
  const THybSite* best = nullptr;                // a site of this target that became the most stable
  ++tally.Targets;
  const bool degenerate = FIupac && IsDegenerateProbe(probe);
  // The search counts the mismatches of the upper-cased probe, as here, when it counts them
  // (and may then leave out the site's text).
  for (const THybSite& site : sites) {
    const std::int32_t mismatches = site.Mismatches >= 0 ? site.Mismatches
                                    : degenerate ? CompareIupac(probe, site.Sequence)
                                                 : Compare(probe, site.Sequence);
    ++counts[std::min(mismatches, beyond)];
    const double g = site.G;
    // A site ranks by its shown energy, which is never lower for a higher exact one: the
    // exact values spare most sites the conversion. Equals keep the earlier site.
    if (tally.Sites++ == 0) {
      tally.BestG = g;
      tally.BestShown = ShownEnergy(g);
      best = &site;
    } else if (g < tally.BestG && ShownEnergy(g) < tally.BestShown) {
      // The former most stable site is the first, and so the lowest, of the others.
      tally.HasSecond = true;
      tally.SecondG = tally.BestG;
      tally.SecondShown = tally.BestShown;
      tally.BestG = g;
      tally.BestShown = ShownEnergy(g);
      best = &site;
    } else if (!tally.HasSecond || (g < tally.SecondG && ShownEnergy(g) < tally.SecondShown)) {
      tally.HasSecond = true;
      tally.SecondG = g;
      tally.SecondShown = ShownEnergy(g);
    }
  }
  if (best == nullptr) return;
  // A complementary position counts from the far end of the target, as in the table.
  const auto length = static_cast<std::int64_t>(probe.size());
  tally.BestStart = best->Strand == TStrand::TSCOMPLEMENTARY ? FTargetLength - best->Position - length + 2
                                                             : best->Position;
  tally.BestStrand = best->Strand;
  if (FNamedTarget != FTarget) {
    FTargetNames.push_back(FTargetName);
    FNamedTarget = FTarget;
  }
  tally.BestTarget = FTargetNames.size() - 1;
  tally.BestTm = tm(probe, best->Sequence);
}

void TProbeSummary::RowTo(std::size_t k, std::string_view name, std::string& row) const {
  const TTally& tally = FTallies[k];
  const std::string& probe = FProbes[FFirst + k];
  row.clear();
  AppendNumber(row, static_cast<std::int64_t>(FFirst + k));
  row += '\t';
  row += name;
  row += '\t';
  row += probe;
  row += '\t';
  AppendNumber(row, tally.Sites);
  const std::size_t counts = static_cast<std::size_t>(FMismatchColumns) + (FMore ? 1 : 0);
  if (IsControlProbe(probe)) {
    // Copied to the results, never searched: nothing to count.
    for (std::size_t column = 0; column < 1 + counts + 6; ++column) row += "\t.";
    return;
  }
  row += '\t';
  AppendNumber(row, tally.Targets);
  const std::int64_t* slots = FCounts.data() + k * FSlots;
  for (std::size_t m = 0; m < counts; ++m) {
    row += '\t';
    AppendNumber(row, slots[m]);
  }
  if (tally.Sites == 0) {
    row += "\t.\t.\t.\t.\t.\t.";
    return;
  }
  row += '\t';
  AppendFixed2(row, tally.BestG);
  row += '\t';
  row += FTargetNames[tally.BestTarget];
  row += '\t';
  row += tally.BestStrand == TStrand::TSCOMPLEMENTARY ? 'c' : 'd';
  row += '\t';
  AppendNumber(row, tally.BestStart);
  row += '\t';
  row += tally.BestTm;
  row += '\t';
  if (tally.HasSecond)
    AppendFixed2(row, tally.SecondG);
  else
    row += '.';
}

}  // namespace dnasuite
