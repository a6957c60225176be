#include "searchengine/HitSearch.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>

#include "searchengine/PerfectHash.h"
#include "searchengine/WordRules.h"

namespace dnasuite {

namespace {

constexpr std::int64_t kMaxPosition = std::numeric_limits<std::uint32_t>::max();

// Most buckets a position table is given for a heavily hit probe (16 MB of heads).
constexpr std::int64_t kMaxBuckets = std::int64_t{1} << 22;

// The partner letter as the probe's reverse complement writes it: other characters stay.
constexpr char Partner(char c) {
  switch (c) {
    case 'A':
      return 'T';
    case 'T':
      return 'A';
    case 'C':
      return 'G';
    case 'G':
      return 'C';
    default:
      return c;
  }
}

// The part of an ascending chain whose positions lie in [low, high].
std::span<const std::uint32_t> ClipChain(std::span<const std::uint32_t> chain, std::int64_t low,
                                         std::int64_t high) {
  if (low > high || high < 1) return {};
  const auto lo = static_cast<std::uint32_t>(std::clamp<std::int64_t>(low, 0, kMaxPosition));
  const auto hi = static_cast<std::uint32_t>(std::clamp<std::int64_t>(high, 0, kMaxPosition));
  const auto first = std::lower_bound(chain.begin(), chain.end(), lo);
  const auto last = std::upper_bound(first, chain.end(), hi);
  return {first, last};
}

// One probe's search on one target: the hashes of its words and the chain ranges they hit.
class TProbeSearch {
 public:
  TProbeSearch(std::string_view probe, std::int32_t hashSize, const TLookupTable& table, std::int32_t dnaLen)
      : FProbe(probe),
        FWordSize(hashSize),
        FTable(table),
        FDnaLen(dnaLen),
        FProbeLen(static_cast<std::int64_t>(probe.size())),
        FLastStart(std::int64_t{dnaLen} - FProbeLen + 1) {}

  // Probe offsets 1..Offsets() have a word; starts 1..LastStart() fit the target.
  std::int64_t Offsets() const { return FProbeLen - FWordSize + 1; }
  std::int64_t LastStart() const { return FLastStart; }

  // Target positions of the probe word at offset whose direct start p - offset + 1 fits.
  std::span<const std::uint32_t> DirectHits(std::int64_t offset) const {
    const std::int32_t hash = PerfectHash(FProbe.substr(static_cast<std::size_t>(offset - 1), Word()));
    return ClipChain(FTable.Chain(hash), offset, FLastStart + offset - 1);
  }

  // Target positions of the word's reverse complement whose complementary start
  // ComplementaryStart(p, offset) fits.
  std::span<const std::uint32_t> ComplementaryHits(std::int64_t offset) const {
    std::array<char, 16> buffer{};
    const std::string_view word = FProbe.substr(static_cast<std::size_t>(offset - 1), Word());
    for (std::size_t k = 0; k < word.size(); ++k) buffer[k] = Partner(word[word.size() - 1 - k]);
    const std::int32_t hash = PerfectHash(std::string_view(buffer.data(), word.size()));
    // 1 <= dnaLen - p - w - offset + 3 <= lastStart, solved for p.
    return ClipChain(FTable.Chain(hash), FProbeLen - FWordSize - offset + 2,
                     FDnaLen - FWordSize - offset + 2);
  }

  // The complementary-strand start at which the probe lies when the reverse complement of
  // its word at offset sits at target position p: that word starts at complementary
  // position dnaLen - p - w + 2, and the probe offset - 1 positions earlier.
  std::int32_t ComplementaryStart(std::uint32_t p, std::int64_t offset) const {
    return static_cast<std::int32_t>(FDnaLen - std::int64_t{p} - FWordSize - offset + 3);
  }

 private:
  std::size_t Word() const { return static_cast<std::size_t>(FWordSize); }

  std::string_view FProbe;
  std::int64_t FWordSize;
  const TLookupTable& FTable;
  std::int64_t FDnaLen;
  std::int64_t FProbeLen;
  std::int64_t FLastStart;
};

// Counts one hit for start and reports it when its count first reaches the cutoff.
inline void Vote(THashTablaclass& votes, std::int32_t start, std::int32_t hitCutoff, TStrand strand,
                 TSitesList& sites) {
  const THTSite place = votes.Insert(start);
  const THashTablaclass::TCell cell = votes.GetSpecificItem(place);
  if (cell.Frequency >= hitCutoff && !cell.Pushed) {
    sites.Insert(TSite{start, strand});
    votes.HTPush(place, true);
  }
}

// Bucket count for a strand: phSize, raised towards the number of hits so that the
// chains stay short; the table is exact, so this only changes speed.
std::int32_t BucketsFor(std::int32_t phSize, std::int64_t hits, std::int64_t lastStart) {
  const std::int64_t wanted = std::min({hits, lastStart, kMaxBuckets});
  return static_cast<std::int32_t>(std::max<std::int64_t>({phSize, wanted, 1}));
}

// True when chain 0 of a word-size-0 table holds exactly 1..dnaLen+1, as MakeLookupTable
// builds it: then every start that fits is hit first at offset 1.
bool HoldsEveryPosition(const TLookupTable& table, std::int32_t dnaLen) {
  const auto chain = table.Chain(0);
  return chain.size() == static_cast<std::size_t>(dnaLen) + 1 && chain.front() == 1 &&
         chain.back() == static_cast<std::uint32_t>(dnaLen) + 1;
}

}  // namespace

void HashProbe(THashTablaclass& posArrayD, THashTablaclass& posArrayC, std::int32_t phSize,
               std::string_view probe, std::int32_t hashSize, const TLookupTable& table, std::int32_t dnaLen,
               std::int32_t hitCutoff, TStrand strand, TSitesList& sites) {
  if (hashSize < 0 || hashSize > 10 || table.NumChains() != GetNumChains(hashSize))
    throw std::invalid_argument("hit search: word table of " + std::to_string(table.NumChains()) +
                                " chains was not built for words of " + std::to_string(hashSize) + " bases");
  const bool direct = strand != TStrand::TSCOMPLEMENTARY;
  const bool complementary = strand != TStrand::TSDIRECT;
  const TProbeSearch search(probe, hashSize, table, dnaLen);
  const std::int64_t offsets = search.Offsets();
  const std::int64_t lastStart = search.LastStart();

  // Word size 0 with a cutoff of at most 1: each start that fits is reported at its first
  // hit, offset 1, where the one chain yields all of them; later offsets add nothing.
  if (hashSize == 0 && hitCutoff <= 1 && offsets >= 1 && lastStart >= 1 &&
      HoldsEveryPosition(table, dnaLen)) {
    if (direct) posArrayD.Reset(phSize);
    if (complementary) posArrayC.Reset(phSize);
    const auto last = static_cast<std::int32_t>(lastStart);
    if (direct)
      for (std::int32_t start = 1; start <= last; ++start) sites.Insert(TSite{start, TStrand::TSDIRECT});
    if (complementary)
      for (std::int32_t start = last; start >= 1; --start)
        sites.Insert(TSite{start, TStrand::TSCOMPLEMENTARY});
    return;
  }

  std::int64_t hitsD = 0;
  std::int64_t hitsC = 0;
  if (lastStart >= 1) {
    for (std::int64_t offset = 1; offset <= offsets; ++offset) {
      if (direct) hitsD += static_cast<std::int64_t>(search.DirectHits(offset).size());
      if (complementary) hitsC += static_cast<std::int64_t>(search.ComplementaryHits(offset).size());
    }
  }
  if (direct) posArrayD.Reset(BucketsFor(phSize, hitsD, lastStart));
  if (complementary) posArrayC.Reset(BucketsFor(phSize, hitsC, lastStart));
  if (hitsD + hitsC == 0) return;

  for (std::int64_t offset = 1; offset <= offsets; ++offset) {
    if (direct)
      for (const std::uint32_t p : search.DirectHits(offset))
        Vote(posArrayD, static_cast<std::int32_t>(std::int64_t{p} - offset + 1), hitCutoff, TStrand::TSDIRECT,
             sites);
    if (complementary)
      for (const std::uint32_t p : search.ComplementaryHits(offset))
        Vote(posArrayC, search.ComplementaryStart(p, offset), hitCutoff, TStrand::TSCOMPLEMENTARY, sites);
  }
}

}  // namespace dnasuite
