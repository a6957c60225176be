#include "OligoSites.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

namespace {

bool Pairs(char a, char b) {
  return (a == 'A' && b == 'T') || (a == 'T' && b == 'A') || (a == 'C' && b == 'G') || (a == 'G' && b == 'C');
}

TSearchSettings OligoSettings(std::int32_t mismatches, std::int32_t threads) {
  TSearchSettings settings;
  settings.Mismatches = mismatches;
  // Every site within the mismatch limit counts, however weak its duplex.
  settings.GCutoff = std::numeric_limits<double>::max();
  settings.Strand = TStrand::TSBOTH;
  settings.Allowed = TAllowed::MINOREQUAL;
  settings.ResultStorage = TResultStorage::RSALLSITES;
  settings.Threads = threads;
  return settings;
}

}  // namespace

std::vector<std::int32_t> MismatchPositions(const std::string& oligo, const std::string& partner) {
  std::vector<std::int32_t> positions;
  const std::size_t length = oligo.size();
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t facing = length - 1 - i;
    if (facing < partner.size() && Pairs(oligo[i], partner[facing])) continue;
    positions.push_back(static_cast<std::int32_t>(i + 1));
  }
  return positions;
}

TOligoSearch::TOligoSearch(TProbes oligos, std::int32_t mismatches, std::int32_t end3, std::int32_t threads)
    : FOligos(std::move(oligos)),
      FEnd3(end3),
      FSettings(OligoSettings(mismatches, threads)),
      FAlone(OligoSettings(mismatches, 1)),
      FIndex(FOligos, FSettings) {}

std::vector<std::vector<TOligoSite>> TOligoSearch::Find(const TTarget& target, TOligoMismatch& model,
                                                        bool alone) const {
  std::vector<std::vector<TOligoSite>> found(FOligos.size());
  const std::int64_t targetLength = target.Length();
  // Each oligo's sites become its TOligoSites on the thread that found them, before they are
  // handed back in oligo order: the threads share that work, and the hand-back has nothing
  // left to do. Each call fills only its own oligo's list.
  const TOutcomePrepare convert = [&](std::size_t k, TProbeOutcome& outcome) {
    const std::string& oligo = FOligos[k];
    const auto length = static_cast<std::int64_t>(oligo.size());
    // A mismatch at position p (1-based from the 5' end) lies among the end3 bases of the
    // 3' end when p > length - end3.
    const std::int64_t lastFree = length - FEnd3;
    std::vector<TOligoSite>& sites = found[k];
    sites.reserve(outcome.Sites.size());
    for (THybSite& hit : outcome.Sites) {
      TOligoSite site;
      site.MismatchAt = MismatchPositions(oligo, hit.Sequence);
      if (!site.MismatchAt.empty() && site.MismatchAt.back() > lastFree) continue;
      site.Strand = hit.Strand;
      // A complementary position counts from the far end of the target.
      site.Start = hit.Strand == TStrand::TSCOMPLEMENTARY ? targetLength - hit.Position - length + 2 : hit.Position;
      site.Sequence = std::move(hit.Sequence);
      site.G = hit.G;
      sites.push_back(std::move(site));
    }
    outcome.Sites = {};
    std::sort(sites.begin(), sites.end(), [](const TOligoSite& a, const TOligoSite& b) {
      return a.Start != b.Start ? a.Start < b.Start : a.Strand < b.Strand;
    });
  };
  const TOutcomeSink handedBack = [](std::size_t, const TProbeOutcome&) {};
  SearchTarget(target, model, FOligos, alone ? FAlone : FSettings, FIndex, handedBack, convert);
  return found;
}

}  // namespace dnasuite
