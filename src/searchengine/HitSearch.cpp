#include "searchengine/HitSearch.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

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
  if (chain.empty() || low > high || high < 1) return {};
  const auto lo = static_cast<std::uint32_t>(std::clamp<std::int64_t>(low, 0, kMaxPosition));
  const auto hi = static_cast<std::uint32_t>(std::clamp<std::int64_t>(high, 0, kMaxPosition));
  if (chain.front() >= lo && chain.back() <= hi) return chain;  // the usual case, away from the ends
  const auto first = std::lower_bound(chain.begin(), chain.end(), lo);
  const auto last = std::upper_bound(first, chain.end(), hi);
  return {first, last};
}

// The target positions a probe word hits: those of its own chain (direct strand) and of
// its reverse complement's chain (complementary strand) whose start fits on the target.
struct TWordHits {
  std::span<const std::uint32_t> Direct;
  std::span<const std::uint32_t> Complementary;
};

// One probe's search on one target: the hits of each of its words, looked up once.
class TProbeSearch {
 public:
  TProbeSearch(std::string_view probe, std::int32_t hashSize, const TLookupTable& table, std::int32_t dnaLen)
      : FProbe(probe),
        FWordSize(hashSize),
        FDnaLen(dnaLen),
        FProbeLen(static_cast<std::int64_t>(probe.size())),
        FLastStart(std::int64_t{dnaLen} - FProbeLen + 1) {
    if (Offsets() < 1 || FLastStart < 1) return;
    // Three passes, so that the memory reads of all words overlap instead of waiting one
    // after the other: the words' hashes, then their chains' bounds, then the chains.
    FWords.resize(static_cast<std::size_t>(Offsets()));
    std::vector<std::int32_t> hashes(2 * FWords.size());
    for (std::size_t i = 0; i < FWords.size(); ++i) {
      const std::string_view word = FProbe.substr(i, static_cast<std::size_t>(FWordSize));
      std::array<char, 16> reverse{};
      for (std::size_t k = 0; k < word.size(); ++k) reverse[k] = Partner(word[word.size() - 1 - k]);
      hashes[2 * i] = PerfectHash(word);
      hashes[2 * i + 1] = PerfectHash(std::string_view(reverse.data(), word.size()));
      table.PrefetchChain(hashes[2 * i]);
      table.PrefetchChain(hashes[2 * i + 1]);
    }
    for (std::size_t i = 0; i < FWords.size(); ++i) {
      FWords[i] = {table.Chain(hashes[2 * i]), table.Chain(hashes[2 * i + 1])};
      for (const auto chain : {FWords[i].Direct, FWords[i].Complementary}) {
        if (chain.empty()) continue;
        __builtin_prefetch(chain.data());
        __builtin_prefetch(chain.data() + chain.size() - 1);
      }
    }
    for (std::size_t i = 0; i < FWords.size(); ++i) {
      const auto offset = static_cast<std::int64_t>(i) + 1;
      // Direct start p - offset + 1 in 1..lastStart; complementary start
      // dnaLen - p - w - offset + 3 in 1..lastStart; both solved for p.
      FWords[i].Direct = ClipChain(FWords[i].Direct, offset, FLastStart + offset - 1);
      FWords[i].Complementary = ClipChain(FWords[i].Complementary, FProbeLen - FWordSize - offset + 2,
                                          FDnaLen - FWordSize - offset + 2);
    }
  }

  // Probe offsets 1..Offsets() have a word; starts 1..LastStart() fit the target.
  std::int64_t Offsets() const { return FProbeLen - FWordSize + 1; }
  std::int64_t LastStart() const { return FLastStart; }
  // The hits of the word at each offset, offset 1 first; empty when no start fits.
  const std::vector<TWordHits>& Words() const { return FWords; }

  // The complementary-strand start at which the probe lies when the reverse complement of
  // its word at offset sits at target position p: that word starts at complementary
  // position dnaLen - p - w + 2, and the probe offset - 1 positions earlier.
  std::int32_t ComplementaryStart(std::uint32_t p, std::int64_t offset) const {
    return static_cast<std::int32_t>(FDnaLen - std::int64_t{p} - FWordSize - offset + 3);
  }

 private:
  std::string_view FProbe;
  std::int64_t FWordSize;
  std::int64_t FDnaLen;
  std::int64_t FProbeLen;
  std::int64_t FLastStart;
  std::vector<TWordHits> FWords;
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
  const std::int64_t wanted = std::max<std::int64_t>({phSize, std::min({hits, lastStart, kMaxBuckets}), 1});
  std::int64_t buckets = 1;
  while (buckets < wanted) buckets *= 2;
  return static_cast<std::int32_t>(buckets);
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
  for (const TWordHits& word : search.Words()) {
    hitsD += static_cast<std::int64_t>(word.Direct.size());
    hitsC += static_cast<std::int64_t>(word.Complementary.size());
  }
  if (direct) posArrayD.Reset(BucketsFor(phSize, hitsD, lastStart));
  if (complementary) posArrayC.Reset(BucketsFor(phSize, hitsC, lastStart));

  std::int64_t offset = 0;
  for (const TWordHits& word : search.Words()) {
    ++offset;
    if (direct)
      for (const std::uint32_t p : word.Direct)
        Vote(posArrayD, static_cast<std::int32_t>(std::int64_t{p} - offset + 1), hitCutoff, TStrand::TSDIRECT,
             sites);
    if (complementary)
      for (const std::uint32_t p : word.Complementary)
        Vote(posArrayC, search.ComplementaryStart(p, offset), hitCutoff, TStrand::TSCOMPLEMENTARY, sites);
  }
}

}  // namespace dnasuite
