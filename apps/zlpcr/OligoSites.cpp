#include "OligoSites.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "bases/Bases.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

namespace {

TSearchSettings OligoSettings(std::int32_t mismatches, std::int32_t threads) {
  TSearchSettings settings;
  settings.Mismatches = mismatches;
  // Every site within the mismatch limit counts, however weak its duplex.
  settings.GCutoff = std::numeric_limits<double>::max();
  settings.Strand = TStrand::TSBOTH;
  settings.Allowed = TAllowed::MINOREQUAL;
  settings.ResultStorage = TResultStorage::RSALLSITES;
  settings.Threads = threads;
  // Primers are written with IUPAC letters for the bases a position may hold: a letter pairs
  // with every base of its set.
  settings.Iupac = true;
  return settings;
}

}  // namespace

std::vector<std::int32_t> MismatchPositions(const std::string& oligo, const std::string& partner) {
  std::vector<std::int32_t> positions;
  const std::size_t length = oligo.size();
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t facing = length - 1 - i;
    if (facing < partner.size() && bases::IupacPairs(oligo[i], partner[facing])) continue;
    positions.push_back(static_cast<std::int32_t>(i + 1));
  }
  return positions;
}

TOligoSearch::TOligoSearch(TProbes oligos, std::int32_t mismatches, std::int32_t end3, std::int32_t threads)
    : FOligos(std::move(oligos)),
      FEnd3(end3),
      FSettings(OligoSettings(mismatches, threads)),
      FIndex(FOligos, FSettings) {}

std::vector<std::vector<TOligoSite>> TOligoSearch::Find(const TTarget& target, TOligoMismatch& model) const {
  std::vector<std::vector<TOligoSite>> found(FOligos.size());
  const std::int64_t targetLength = target.Length();
  const auto sink = [&](std::size_t k, const TProbeOutcome& outcome) {
    const std::string& oligo = FOligos[k];
    const auto length = static_cast<std::int64_t>(oligo.size());
    // A mismatch at position p (1-based from the 5' end) lies among the end3 bases of the
    // 3' end when p > length - end3.
    const std::int64_t lastFree = length - FEnd3;
    std::vector<TOligoSite>& sites = found[k];
    for (const THybSite& hit : outcome.Sites) {
      TOligoSite site;
      site.MismatchAt = MismatchPositions(oligo, hit.Sequence);
      if (!site.MismatchAt.empty() && site.MismatchAt.back() > lastFree) continue;
      site.Strand = hit.Strand;
      // A complementary position counts from the far end of the target.
      site.Start = hit.Strand == TStrand::TSCOMPLEMENTARY ? targetLength - hit.Position - length + 2 : hit.Position;
      site.Sequence = hit.Sequence;
      site.G = hit.G;
      sites.push_back(std::move(site));
    }
    std::sort(sites.begin(), sites.end(), [](const TOligoSite& a, const TOligoSite& b) {
      return a.Start != b.Start ? a.Start < b.Start : a.Strand < b.Strand;
    });
  };
  SearchTarget(target, model, FOligos, FSettings, FIndex, sink);
  return found;
}

}  // namespace dnasuite
