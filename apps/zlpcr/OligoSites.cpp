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
  // The sites are gathered per oligo: one without a site on the target has nothing to give.
  settings.HandBackEmpty = false;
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
      FAlone([this] {
        TSearchSettings alone = FSettings;
        alone.Threads = 1;
        return alone;
      }()),
      FIndex(FOligos, FSettings) {}

std::vector<TOligoSites> TOligoSearch::Find(const TTarget& target, TOligoMismatch& model, bool alone) const {
  std::vector<TOligoSites> found(FOligos.size());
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
    TOligoSites& list = found[k];
    // Where each site's letters and mismatch positions go in the blocks; the sites view them
    // once the blocks have stopped growing.
    struct TPlace {
      std::size_t Letters;
      std::size_t Length;
      std::size_t Mismatches;
      std::size_t Count;
    };
    std::vector<TPlace> places;
    places.reserve(outcome.Sites.size());
    list.FSites.reserve(outcome.Sites.size());
    list.FLetters.reserve(outcome.Sites.size() * oligo.size());
    for (const THybSite& hit : outcome.Sites) {
      const std::vector<std::int32_t> mismatchAt = MismatchPositions(oligo, hit.Sequence);
      if (!mismatchAt.empty() && mismatchAt.back() > lastFree) continue;
      TOligoSite& site = list.FSites.emplace_back();
      site.Strand = hit.Strand;
      // A complementary position counts from the far end of the target.
      site.Start = hit.Strand == TStrand::TSCOMPLEMENTARY ? targetLength - hit.Position - length + 2 : hit.Position;
      site.G = hit.G;
      places.push_back({list.FLetters.size(), hit.Sequence.size(), list.FMismatches.size(), mismatchAt.size()});
      list.FLetters.insert(list.FLetters.end(), hit.Sequence.begin(), hit.Sequence.end());
      list.FMismatches.insert(list.FMismatches.end(), mismatchAt.begin(), mismatchAt.end());
    }
    outcome.Sites = {};
    for (std::size_t i = 0; i < places.size(); ++i) {
      const TPlace& place = places[i];
      list.FSites[i].Sequence = std::string_view(list.FLetters.data() + place.Letters, place.Length);
      list.FSites[i].MismatchAt = std::span<const std::int32_t>(list.FMismatches.data() + place.Mismatches, place.Count);
    }
    std::sort(list.FSites.begin(), list.FSites.end(), [](const TOligoSite& a, const TOligoSite& b) {
      return a.Start != b.Start ? a.Start < b.Start : a.Strand < b.Strand;
    });
  };
  const TOutcomeSink handedBack = [](std::size_t, const TProbeOutcome&) {};
  SearchTarget(target, model, FOligos, alone ? FAlone : FSettings, FIndex, handedBack, convert);
  return found;
}

}  // namespace dnasuite
