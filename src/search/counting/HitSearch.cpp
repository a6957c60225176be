#include "search/counting/HitSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "search/counting/PerfectHash.h"
#include "search/counting/WordRules.h"

namespace dnasuite {

namespace {

constexpr std::int64_t kMaxPosition = std::numeric_limits<std::uint32_t>::max();

// Most buckets a position table is given for a heavily hit probe (16 MB of heads).
constexpr std::int64_t kMaxBuckets = std::int64_t{1} << 22;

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
  TProbeSearch(std::string_view probe, std::int32_t hashSize, const TLookupTable& table, std::int64_t dnaLen)
      : FProbe(probe),
        FWordSize(hashSize),
        FDnaLen(dnaLen),
        FProbeLen(static_cast<std::int64_t>(probe.size())),
        FLastStart(dnaLen - FProbeLen + 1) {
    if (Offsets() < 1 || FLastStart < 1) return;
    // Three passes, so that the memory reads of all words overlap instead of waiting one
    // after the other: the words' hashes, then their chains' bounds, then the chains.
    FWords.resize(static_cast<std::size_t>(Offsets()));
    std::vector<std::int32_t> hashes(2 * FWords.size());
    // The reverse complement of the word at offset i + 1 is that of the whole probe, read
    // from the other end.
    const std::string reverse = GetComplement(FProbe);
    const auto w = static_cast<std::size_t>(FWordSize);
    for (std::size_t i = 0; i < FWords.size(); ++i) {
      hashes[2 * i] = PerfectHash(FProbe.substr(i, w));
      hashes[2 * i + 1] = PerfectHash(std::string_view(reverse).substr(FProbe.size() - i - w, w));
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
  std::int64_t ComplementaryStart(std::uint32_t p, std::int64_t offset) const {
    return FDnaLen - std::int64_t{p} - FWordSize - offset + 3;
  }

 private:
  std::string_view FProbe;
  std::int64_t FWordSize;
  std::int64_t FDnaLen;
  std::int64_t FProbeLen;
  std::int64_t FLastStart;
  std::vector<TWordHits> FWords;
};

// Largest cutoff a start's one-byte count can reach; higher cutoffs count in the cells.
constexpr std::int32_t kMaxByteCutoff = 255;

// Hands the candidates found so far to the sink once there are batchSize of them.
class TSiteBatches {
 public:
  TSiteBatches(TSitesList& sites, std::size_t batchSize, const TSitesSink* sink)
      : FSites(sites), FBatchSize(std::max<std::size_t>(batchSize, 1)), FSink(sink) {}

  void Add(std::int64_t start, TStrand strand) {
    FSites.Insert(TSite{start, strand});
    if (FSink != nullptr && static_cast<std::size_t>(FSites.Count()) >= FBatchSize) (*FSink)(FSites);
  }

 private:
  TSitesList& FSites;
  std::size_t FBatchSize;
  const TSitesSink* FSink;
};

// Counts one hit for start in the cells and reports it when its count first reaches the cutoff.
inline void Vote(THashTablaclass& votes, std::int64_t start, std::int32_t hitCutoff, TStrand strand,
                 TSiteBatches& sites) {
  const THTSite place = votes.Insert(start);
  const THashTablaclass::TCell cell = votes.GetSpecificItem(place);
  if (cell.Frequency >= hitCutoff && !cell.Pushed) {
    sites.Add(start, strand);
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
bool HoldsEveryPosition(const TLookupTable& table, std::int64_t dnaLen) {
  const auto chain = table.Chain(0);
  return dnaLen >= 0 && chain.size() == static_cast<std::size_t>(dnaLen) + 1 && chain.front() == 1 &&
         std::int64_t{chain.back()} == dnaLen + 1;
}

// Starts counted at once by the block counting of one strand: their counts stay in the
// first-level cache.
constexpr std::int64_t kBlockStarts = std::int64_t{1} << 14;

// A start whose count reached the cutoff, with the probe offset of the hit that did it.
struct TCandidate {
  std::int64_t Start;
  std::int32_t Offset;
};

// Counts one block's hits of one word: the positions from pos on that lie below limit,
// each raising the count at index position + shift. Returns where it stopped. The counts
// are 16-bit words so that their stores cannot be taken for the positions' or the
// caller's variables, which keeps everything in registers.
inline const std::uint32_t* CountBlock(const std::uint32_t* pos, const std::uint32_t* end, std::int64_t limit,
                                       std::int64_t shift, std::uint16_t cutoff, std::uint16_t* counts,
                                       std::int32_t offset, std::int64_t base, bool complementary,
                                       std::vector<TCandidate>& found) {
  for (; pos != end && std::int64_t{*pos} < limit; ++pos) {
    std::uint16_t& count = counts[std::int64_t{*pos} + shift];
    if (count < cutoff && ++count == cutoff) {
      const std::int64_t start = complementary ? base - *pos : *pos - base;
      found.push_back({start, offset});
    }
  }
  return pos;
}

// Counts the hits of one strand and appends each start that reaches the cutoff to found,
// with its offset. The words' position lists are walked in parallel, one cursor each,
// block by block of kBlockStarts starts in the strand's chain order (ascending direct
// starts, descending complementary ones), so each hit costs a step along a list and one
// count in a small array instead of a visit to a random place of the target. Within a
// block the offsets are taken in order, so a start reaches the cutoff at the same hit as
// in a plain walk of offset after offset; and per offset the candidates come out in chain
// order. counts holds kBlockStarts zeros and is left that way.
void CountStrand(const TProbeSearch& search, bool complementary, std::uint16_t cutoff, std::uint16_t* counts,
                 std::vector<TCandidate>& found) {
  const std::vector<TWordHits>& words = search.Words();
  const std::size_t lists = words.size();
  struct TList {
    const std::uint32_t* Cursor;
    const std::uint32_t* End;
    const std::uint32_t* BlockBegin;
    std::int64_t Base;  // start = Base - p (complementary strand) or p - Base (direct)
  };
  std::vector<TList> hits(lists);
  for (std::size_t i = 0; i < lists; ++i) {
    const auto offset = static_cast<std::int64_t>(i) + 1;
    const std::span<const std::uint32_t> list = complementary ? words[i].Complementary : words[i].Direct;
    hits[i] = {list.data(), list.data() + list.size(), list.data(),
               complementary ? search.ComplementaryStart(0, offset) : offset - 1};
  }
  for (;;) {
    // The block opens at the first start still to count in chain order.
    bool any = false;
    std::int64_t first = 0;
    for (const TList& list : hits) {
      if (list.Cursor == list.End) continue;
      const std::int64_t start = complementary ? list.Base - *list.Cursor : *list.Cursor - list.Base;
      if (!any || (complementary ? start > first : start < first)) first = start;
      any = true;
    }
    if (!any) break;
    // Positions p below limit fall into the block; p + shift indexes their start's count.
    for (std::size_t i = 0; i < lists; ++i) {
      TList& list = hits[i];
      const std::int64_t limit = complementary ? list.Base - first + kBlockStarts : first + list.Base + kBlockStarts;
      const std::int64_t shift = complementary ? first - list.Base : -(first + list.Base);
      list.BlockBegin = list.Cursor;
      list.Cursor = CountBlock(list.Cursor, list.End, limit, shift, cutoff, counts, static_cast<std::int32_t>(i + 1),
                               list.Base, complementary, found);
    }
    for (const TList& list : hits) {
      const std::int64_t shift = complementary ? first - list.Base : -(first + list.Base);
      for (const std::uint32_t* pos = list.BlockBegin; pos != list.Cursor; ++pos) counts[std::int64_t{*pos} + shift] = 0;
    }
  }
}

// Hands the candidates of both strands over in search order: by offset, direct before
// complementary within one offset, each strand's in the order found (its chain order).
void ReportInOrder(const std::vector<TCandidate>& direct, const std::vector<TCandidate>& complementary,
                   std::int64_t offsets, TSiteBatches& sites) {
  // A counting sort on the key 2 * offset + strand, stable within one key.
  std::vector<std::size_t> keyStart(static_cast<std::size_t>(2 * offsets + 3), 0);
  for (const TCandidate& c : direct) ++keyStart[2 * static_cast<std::size_t>(c.Offset) + 1];
  for (const TCandidate& c : complementary) ++keyStart[2 * static_cast<std::size_t>(c.Offset) + 2];
  for (std::size_t k = 1; k < keyStart.size(); ++k) keyStart[k] += keyStart[k - 1];
  std::vector<TSite> ordered(direct.size() + complementary.size());
  for (const TCandidate& c : direct)
    ordered[keyStart[2 * static_cast<std::size_t>(c.Offset)]++] = {c.Start, TStrand::TSDIRECT};
  for (const TCandidate& c : complementary)
    ordered[keyStart[2 * static_cast<std::size_t>(c.Offset) + 1]++] = {c.Start, TStrand::TSCOMPLEMENTARY};
  for (const TSite& site : ordered) sites.Add(site.Position, site.Strand);
}

void Search(THashTablaclass& posArrayD, THashTablaclass& posArrayC, std::int32_t phSize, std::string_view probe,
            std::int32_t hashSize, const TLookupTable& table, std::int64_t dnaLen, std::int32_t hitCutoff,
            TStrand strand, TSitesList& sites, std::size_t batchSize, const TSitesSink* sink) {
  if (hashSize < 0 || hashSize > TLookupTable::kMaxWordSize || table.NumChains() != GetNumChains(hashSize))
    throw std::invalid_argument("hit search: word table of " + std::to_string(table.NumChains()) +
                                " chains was not built for words of " + std::to_string(hashSize) + " bases");
  const bool direct = strand != TStrand::TSCOMPLEMENTARY;
  const bool complementary = strand != TStrand::TSDIRECT;
  const TProbeSearch search(probe, hashSize, table, dnaLen);
  const std::int64_t offsets = search.Offsets();
  const std::int64_t lastStart = search.LastStart();
  TSiteBatches found(sites, batchSize, sink);

  // Word size 0 with a cutoff of at most 1: each start that fits is reported at its first
  // hit, offset 1, where the one chain yields all of them; later offsets add nothing.
  if (hashSize == 0 && hitCutoff <= 1 && offsets >= 1 && lastStart >= 1 &&
      HoldsEveryPosition(table, dnaLen)) {
    if (direct) posArrayD.Reset(phSize);
    if (complementary) posArrayC.Reset(phSize);
    if (direct)
      for (std::int64_t start = 1; start <= lastStart; ++start) found.Add(start, TStrand::TSDIRECT);
    if (complementary)
      for (std::int64_t start = lastStart; start >= 1; --start) found.Add(start, TStrand::TSCOMPLEMENTARY);
    return;
  }

  std::int64_t hitsD = 0;
  std::int64_t hitsC = 0;
  for (const TWordHits& word : search.Words()) {
    hitsD += static_cast<std::int64_t>(word.Direct.size());
    hitsC += static_cast<std::int64_t>(word.Complementary.size());
  }

  if (hitCutoff <= kMaxByteCutoff && offsets >= 1 && lastStart >= 1) {
    // Counted one byte per start, block by block (CountStrand); a start is reported by
    // the hit that brings its count to the cutoff (the first hit for a cutoff of 1 or
    // less), the moment a chained cell would be marked Pushed. The count stops there, so
    // it never wraps.
    if (direct) posArrayD.Reset(phSize);
    if (complementary) posArrayC.Reset(phSize);
    const auto cutoff = static_cast<std::uint16_t>(std::max(hitCutoff, 1));
    std::vector<TCandidate> foundD;
    std::vector<TCandidate> foundC;
    if (direct) {
      CountStrand(search, false, cutoff, posArrayD.AcquireStartCounts(kBlockStarts), foundD);
      posArrayD.ReleaseStartCounts();
    }
    if (complementary) {
      CountStrand(search, true, cutoff, posArrayC.AcquireStartCounts(kBlockStarts), foundC);
      posArrayC.ReleaseStartCounts();
    }
    ReportInOrder(foundD, foundC, offsets, found);
    return;
  }

  // A cutoff beyond what a byte counts (a probe of hundreds of bases): the chained cells.
  if (direct) posArrayD.Reset(BucketsFor(phSize, hitsD, lastStart));
  if (complementary) posArrayC.Reset(BucketsFor(phSize, hitsC, lastStart));
  std::int64_t offset = 0;
  for (const TWordHits& word : search.Words()) {
    ++offset;
    if (direct)
      for (const std::uint32_t p : word.Direct)
        Vote(posArrayD, std::int64_t{p} - offset + 1, hitCutoff, TStrand::TSDIRECT, found);
    if (complementary)
      for (const std::uint32_t p : word.Complementary)
        Vote(posArrayC, search.ComplementaryStart(p, offset), hitCutoff, TStrand::TSCOMPLEMENTARY, found);
  }
}

}  // namespace

std::int32_t HitTableBuckets(std::int64_t dnaLength, std::int32_t mismatches) {
  if (dnaLength <= 600) return static_cast<std::int32_t>(std::max<std::int64_t>(dnaLength, 1));
  // One bucket serves about 300 target positions, or 220 when more than one mismatch
  // makes the hits denser; nearbyint rounds an exact half to the even neighbour.
  const double perBucket = mismatches <= 1 ? 300.0 : 220.0;
  const double buckets = std::nearbyint(static_cast<double>(dnaLength) / perBucket);
  return static_cast<std::int32_t>(std::clamp(buckets, 1.0, double{std::numeric_limits<std::int32_t>::max()}));
}

void HashProbe(THashTablaclass& posArrayD, THashTablaclass& posArrayC, std::int32_t phSize,
               std::string_view probe, std::int32_t hashSize, const TLookupTable& table, std::int64_t dnaLen,
               std::int32_t hitCutoff, TStrand strand, TSitesList& sites) {
  Search(posArrayD, posArrayC, phSize, probe, hashSize, table, dnaLen, hitCutoff, strand, sites, 1, nullptr);
}

void HashProbe(THashTablaclass& posArrayD, THashTablaclass& posArrayC, std::int32_t phSize,
               std::string_view probe, std::int32_t hashSize, const TLookupTable& table, std::int64_t dnaLen,
               std::int32_t hitCutoff, TStrand strand, TSitesList& sites, std::size_t batchSize,
               const TSitesSink& sink) {
  Search(posArrayD, posArrayC, phSize, probe, hashSize, table, dnaLen, hitCutoff, strand, sites, batchSize,
         sink ? &sink : nullptr);
}

namespace {

// A close site with the probe offset at which HashProbe would report it.
struct TCloseSite {
  std::int32_t Offset;
  TStrand Strand;
  std::int64_t Start;
};

// HashProbe's order: by offset, direct before complementary, direct starts ascending and
// complementary starts descending.
bool SearchOrder(const TCloseSite& a, const TCloseSite& b) {
  if (a.Offset != b.Offset) return a.Offset < b.Offset;
  if (a.Strand != b.Strand) return a.Strand == TStrand::TSDIRECT;
  return a.Strand == TStrand::TSDIRECT ? a.Start < b.Start : a.Start > b.Start;
}

// Largest choice table the selection of disjoint words may fill; beyond it (probes of
// thousands of bases with hundreds of mismatches) the words are taken side by side.
constexpr std::int64_t kMaxChoiceCells = std::int64_t{1} << 20;

// pieces pairwise disjoint word offsets (0-based) with the least hits in all, out of the
// words' hit counts cost; empty when they do not fit.
std::vector<std::int64_t> ChooseDisjointWords(const std::vector<std::int64_t>& cost, std::int64_t wordSize,
                                              std::int64_t pieces) {
  const auto offsets = static_cast<std::int64_t>(cost.size());
  if (pieces < 1 || (pieces - 1) * wordSize + 1 > offsets) return {};
  std::vector<std::int64_t> chosen;
  if (pieces * (offsets + 1) > kMaxChoiceCells) {
    for (std::int64_t j = 0; j < pieces; ++j) chosen.push_back(j * wordSize);
    return chosen;
  }
  // best[j][i]: least cost of j disjoint words among offsets 0..i-1.
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
  const auto width = static_cast<std::size_t>(offsets + 1);
  std::vector<std::int64_t> best(static_cast<std::size_t>(pieces + 1) * width, kNone);
  auto at = [&](std::int64_t j, std::int64_t i) -> std::int64_t& {
    return best[static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i)];
  };
  for (std::int64_t i = 0; i <= offsets; ++i) at(0, i) = 0;
  for (std::int64_t j = 1; j <= pieces; ++j) {
    for (std::int64_t i = 1; i <= offsets; ++i) {
      std::int64_t value = at(j, i - 1);
      const std::int64_t before = at(j - 1, std::max<std::int64_t>(i - wordSize, 0));
      const bool fits = j == 1 || i - wordSize >= 0;
      if (fits && before != kNone) value = std::min(value, before + cost[static_cast<std::size_t>(i - 1)]);
      at(j, i) = value;
    }
  }
  if (at(pieces, offsets) == kNone) return {};
  for (std::int64_t j = pieces, i = offsets; j > 0;) {
    // Walk back: the word at offset i-1 was taken when skipping it would cost more.
    if (at(j, i) == at(j, i - 1)) {
      --i;
      continue;
    }
    chosen.push_back(i - 1);
    i = std::max<std::int64_t>(i - wordSize, 0);
    --j;
  }
  std::reverse(chosen.begin(), chosen.end());
  return chosen;
}

}  // namespace

std::int32_t ReachingOffset(const std::vector<std::int32_t>& mismatchAt, std::int64_t probeLen,
                            std::int64_t wordSize, std::int64_t cutoff) {
  std::int64_t clear = 0;
  std::int64_t previous = -1;
  for (std::size_t k = 0; k <= mismatchAt.size(); ++k) {
    const std::int64_t next = k < mismatchAt.size() ? mismatchAt[k] : probeLen;
    // Words wholly inside the clear run previous+1 .. next-1.
    const std::int64_t words = std::max<std::int64_t>(next - previous - 1 - wordSize + 1, 0);
    if (clear + words >= cutoff) return static_cast<std::int32_t>(previous + 1 + (cutoff - clear - 1) + 1);
    clear += words;
    previous = next;
  }
  return 0;
}

bool CloseSearchApplies(std::string_view probe, std::int32_t wordSize, std::int32_t hitCutoff,
                        std::int32_t mismatches) {
  const auto probeLen = static_cast<std::int64_t>(probe.size());
  const std::int64_t pieces = std::int64_t{mismatches} + 1;
  const std::int64_t cutoff = std::max(hitCutoff, 1);
  // Each mismatch clears at most wordSize words: a close site keeps at least this many.
  if (wordSize < 1 || mismatches < 0 || pieces * wordSize > probeLen || cutoff > probeLen - pieces * wordSize + 1)
    return false;
  // Another letter's words hash by the rule for other letters, not as the packed bases.
  return !SearchBadBases(probe);
}

bool FindCloseSites(const TPackedTarget& packed, std::string_view probe, std::int32_t hashSize,
                    const TLookupTable& table, std::int64_t dnaLen, std::int32_t hitCutoff, std::int32_t mismatches,
                    TStrand strand, TSitesList& sites) {
  if (hashSize < 0 || hashSize > TLookupTable::kMaxWordSize || table.NumChains() != GetNumChains(hashSize))
    throw std::invalid_argument("hit search: word table of " + std::to_string(table.NumChains()) +
                                " chains was not built for words of " + std::to_string(hashSize) + " bases");
  if (packed.Length() != dnaLen)
    throw std::invalid_argument("hit search: packed target of " + std::to_string(packed.Length()) +
                                " bases for a target of " + std::to_string(dnaLen));
  const auto probeLen = static_cast<std::int64_t>(probe.size());
  const std::int64_t wordSize = hashSize;
  const std::int64_t pieces = std::int64_t{mismatches} + 1;
  const std::int64_t cutoff = std::max(hitCutoff, 1);
  if (!CloseSearchApplies(probe, hashSize, hitCutoff, mismatches)) return false;
  const std::vector<std::uint64_t> direct = TPackedTarget::Pack(probe);
  const std::vector<std::uint64_t> complementary = TPackedTarget::Pack(GetComplement(probe));

  const TProbeSearch search(probe, hashSize, table, dnaLen);
  if (search.Offsets() < 1 || search.LastStart() < 1) return true;  // no start fits: no candidate
  const bool searchDirect = strand == TStrand::TSDIRECT || strand == TStrand::TSBOTH;
  const bool searchComplementary = strand == TStrand::TSCOMPLEMENTARY || strand == TStrand::TSBOTH;

  std::vector<std::int64_t> cost;
  cost.reserve(search.Words().size());
  for (const TWordHits& word : search.Words())
    cost.push_back((searchDirect ? static_cast<std::int64_t>(word.Direct.size()) : 0) +
                   (searchComplementary ? static_cast<std::int64_t>(word.Complementary.size()) : 0));
  const std::vector<std::int64_t> chosen = ChooseDisjointWords(cost, wordSize, pieces);
  if (chosen.empty()) return false;

  std::vector<TCloseSite> found;
  std::vector<std::int32_t> mismatchAt;
  for (const std::int64_t index : chosen) {
    const TWordHits& word = search.Words()[static_cast<std::size_t>(index)];
    const std::int64_t offset = index + 1;
    // Hits lie anywhere on the target; on a long one the codes of each are fetched from
    // memory a few hits ahead of their turn.
    constexpr std::size_t kAhead = 32;
    if (searchDirect) {
      const std::span<const std::uint32_t> hits = word.Direct;
      for (std::size_t h = 0; h < hits.size(); ++h) {
        if (h + kAhead < hits.size()) packed.Prefetch(std::int64_t{hits[h + kAhead]} - offset);
        const std::uint32_t p = hits[h];
        const std::int64_t start = std::int64_t{p} - offset + 1;
        if (packed.Mismatches(direct, probeLen, start - 1, mismatches) > mismatches) continue;
        mismatchAt.clear();
        packed.MismatchPositions(direct, probeLen, start - 1, mismatchAt);
        const std::int32_t reached = ReachingOffset(mismatchAt, probeLen, wordSize, cutoff);
        if (reached > 0) found.push_back({reached, TStrand::TSDIRECT, start});
      }
    }
    if (searchComplementary) {
      const std::span<const std::uint32_t> hits = word.Complementary;
      for (std::size_t h = 0; h < hits.size(); ++h) {
        // The stretch under a complementary site ends where the hit's word ends.
        if (h + kAhead < hits.size())
          packed.Prefetch(std::int64_t{hits[h + kAhead]} + wordSize + offset - 2 - probeLen);
        const std::uint32_t p = hits[h];
        const std::int64_t start = search.ComplementaryStart(p, offset);
        // The stretch under the site, read as stored, faces the probe's reverse complement.
        const std::int64_t first = dnaLen - start - probeLen + 1;
        if (packed.Mismatches(complementary, probeLen, first, mismatches) > mismatches) continue;
        mismatchAt.clear();
        packed.MismatchPositions(complementary, probeLen, first, mismatchAt);
        // Position k of the reverse complement is probe position L-1-k.
        for (std::int32_t& at : mismatchAt) at = static_cast<std::int32_t>(probeLen - 1 - at);
        std::reverse(mismatchAt.begin(), mismatchAt.end());
        const std::int32_t reached = ReachingOffset(mismatchAt, probeLen, wordSize, cutoff);
        if (reached > 0) found.push_back({reached, TStrand::TSCOMPLEMENTARY, start});
      }
    }
  }
  // A site clear in more than one chosen word was found once per word.
  std::sort(found.begin(), found.end(), SearchOrder);
  found.erase(std::unique(found.begin(), found.end(),
                          [](const TCloseSite& a, const TCloseSite& b) {
                            return a.Strand == b.Strand && a.Start == b.Start;
                          }),
              found.end());
  for (const TCloseSite& site : found) sites.Insert(TSite{site.Start, site.Strand});
  return true;
}

}  // namespace dnasuite
