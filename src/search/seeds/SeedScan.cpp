#include "search/seeds/SeedScan.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

#include "PieceIndex.h"
#include "SeedIndex.h"
#include "concurrency/ParallelFor.h"
#include "search/counting/HitSearch.h"
#include "search/counting/WordRules.h"

namespace dnasuite {

using seeds::CountMarks;
using seeds::kLowBits;
using seeds::kMaxWindow;
using seeds::Span;
using seeds::TBlockHits;

namespace {

// One bit per 2-bit code: bit i of mask moves to bit 2i.
std::uint64_t SpreadLow(std::uint32_t mask) {
  std::uint64_t spread = 0;
  for (unsigned i = 0; i < 32; ++i)
    if ((mask >> i) & 1U) spread |= std::uint64_t{1} << (2 * i);
  return spread;
}

// ---- Sort keys of sites -------------------------------------------------------------------
//
// A site's place in the search order packed into 64 bits, so that plain integer order is
// the search order: the reaching offset, then the strand (direct first), then the start,
// complemented on the complementary strand so that its starts descend.
constexpr unsigned kStartBits = 40;
constexpr std::uint64_t kStartMask = (std::uint64_t{1} << kStartBits) - 1;
constexpr std::int64_t kMaxOffset = (std::int64_t{1} << 23) - 1;

std::uint64_t SortKey(std::int32_t offset, bool complementary, std::int64_t start) {
  const auto position = static_cast<std::uint64_t>(start);
  return (static_cast<std::uint64_t>(offset) << (kStartBits + 1)) |
         (complementary ? (std::uint64_t{1} << kStartBits) | (kStartMask - position) : position);
}

TSite SiteOf(std::uint64_t key) {
  const bool complementary = ((key >> kStartBits) & 1U) != 0;
  const std::uint64_t low = key & kStartMask;
  const std::uint64_t start = complementary ? kStartMask - low : low;
  return TSite{static_cast<std::int64_t>(start),
               complementary ? TStrand::TSCOMPLEMENTARY : TStrand::TSDIRECT};
}

// Positions taken together by the scan: the seed hits of one block are gathered without a
// branch, then checked.
constexpr std::int64_t kBlock = 4096;

// Patterns from which their records are asked for ahead of the check of the hits (fewer stay
// in the cache).
constexpr std::size_t kPatternsAhead = 4096;
// Shortest stretch of the target worth a thread of its own.
constexpr std::int64_t kMinStretch = std::int64_t{1} << 16;
// Chunks of the target per scanning thread.
constexpr std::int64_t kChunksPerThread = 32;
// The sites of a scan by one thread are sorted as (probe, key) pairs up to this many, or up
// to the probe count when that is larger; beyond, they are counted out per probe.
constexpr std::size_t kFewSites = std::size_t{1} << 16;
// Longest stretch of the piece lookup: its positions' words take 8 bytes each.
constexpr std::int64_t kPieceStretch = std::int64_t{1} << 25;

// The design each window length uses: lengths whose own design is at most one base heavier
// than that of a shorter length in the group share the shorter one's, so that a group of
// many lengths scans the target with few shapes.
std::map<std::int32_t, const TSeedDesign*> DesignsFor(const std::vector<TSeedScanProbe>& probes,
                                                      std::int32_t mismatches) {
  std::map<std::int32_t, const TSeedDesign*> designs;
  for (const TSeedScanProbe& probe : probes)
    designs[std::min(static_cast<std::int32_t>(probe.Sequence.size()), kMaxWindow)] = nullptr;
  const TSeedDesign* shared = nullptr;
  for (auto& [length, design] : designs) {
    const TSeedDesign& own = DesignSeeds(length, mismatches);
    if (shared == nullptr || own.Weight > shared->Weight + 1) shared = &own;
    design = shared;
  }
  return designs;
}

}  // namespace

bool SeedScanApplies(std::string_view probe, std::int32_t wordSize, std::int32_t hitCutoff,
                     std::int32_t mismatches) {
  const auto probeLen = static_cast<std::int64_t>(probe.size());
  const std::int64_t pieces = std::int64_t{mismatches} + 1;
  const std::int64_t cutoff = std::max(hitCutoff, 1);
  if (wordSize < 1 || mismatches < 0 || pieces * wordSize > probeLen ||
      cutoff > probeLen - pieces * wordSize + 1)
    return false;
  if (probeLen > kMaxOffset || mismatches >= std::min<std::int64_t>(probeLen, kMaxWindow)) return false;
  return !SearchBadBases(probe);
}

std::size_t TSeedScanSites::Place(std::size_t probe) const {
  const auto it = std::lower_bound(FWith.begin(), FWith.end(), probe,
                                   [](std::uint32_t held, std::size_t wanted) { return held < wanted; });
  return it != FWith.end() && *it == probe ? static_cast<std::size_t>(it - FWith.begin()) : kNone;
}

void TSeedScanSites::AppendTo(std::size_t probe, std::size_t from, std::size_t count,
                              TSitesList& sites) const {
  const std::size_t place = Place(probe);
  if (place == kNone) return;
  const std::size_t first = FFirst[place];
  const std::size_t held = FFirst[place + 1] - first;
  const std::size_t end = first + std::min(from + count, held);
  for (std::size_t k = first + std::min(from, held); k < end; ++k) sites.Insert(SiteOf(FKeys[k]));
}

TSeedScanSites TSeedScanSites::Merged(const std::vector<std::size_t>& groups) const {
  // The strand bit and the start name a site; the bits above them only order a probe's sites.
  constexpr std::uint64_t kSiteBits = (std::uint64_t{1} << (kStartBits + 1)) - 1;
  TSeedScanSites merged;
  merged.FProbes = groups.empty() ? 0 : groups.size() - 1;
  if (FWith.empty()) return merged;
  merged.FKeys = std::make_unique_for_overwrite<std::uint64_t[]>(FFirst.back());
  std::size_t next = 0;
  std::size_t g = 0;
  std::unordered_set<std::uint64_t> seen;
  for (std::size_t i = 0; i < FWith.size();) {
    while (groups[g + 1] <= FWith[i]) ++g;
    const bool single = groups[g + 1] - groups[g] == 1;
    seen.clear();
    merged.FWith.push_back(static_cast<std::uint32_t>(g));
    merged.FFirst.push_back(next);
    for (; i < FWith.size() && FWith[i] < groups[g + 1]; ++i)
      for (std::size_t k = FFirst[i]; k < FFirst[i + 1]; ++k)
        if (single || seen.insert(FKeys[k] & kSiteBits).second) merged.FKeys[next++] = FKeys[k];
  }
  merged.FFirst.push_back(next);
  return merged;
}

TSeedScan::~TSeedScan() = default;
TSeedScan::TSeedScan(TSeedScan&&) noexcept = default;
TSeedScan& TSeedScan::operator=(TSeedScan&&) noexcept = default;

TSeedScan::TSeedScan(const std::vector<TSeedScanProbe>& probes, std::int32_t mismatches, TStrand strand,
                     std::size_t joinProbes, std::size_t pieceProbes, std::int32_t threads)
    : FPool(std::make_unique<TScratchPool>()),
      FProbes(probes.size()),
      FMismatches(mismatches),
      FJoin(!probes.empty() && probes.size() >= joinProbes) {
  for (const TSeedScanProbe& probe : probes)
    if (!SeedScanApplies(probe.Sequence, probe.WordSize, probe.HitCutoff, mismatches))
      throw std::invalid_argument("seed scan: probe " + std::string(probe.Sequence) +
                                  " is not searched by seeds with " + std::to_string(mismatches) +
                                  " mismatches");
  const bool direct = strand != TStrand::TSCOMPLEMENTARY;
  const bool complementary = strand != TStrand::TSDIRECT;
  const std::size_t strands = (direct ? 1 : 0) + (complementary ? 1 : 0);
  // A large set's probes that are long enough are searched by their pieces, all of one
  // length (the shortest any of them allows); the others by seeds.
  std::vector<bool> pieced(probes.size(), false);
  std::int32_t pieceLength = 32;
  if (!probes.empty() && probes.size() >= pieceProbes) {
    for (std::size_t p = 0; p < probes.size(); ++p) {
      const std::int32_t length =
          PieceLength(static_cast<std::int64_t>(probes[p].Sequence.size()), mismatches);
      if (length == 0) continue;
      pieced[p] = true;
      pieceLength = std::min(pieceLength, length);
    }
    // Pattern numbers and entry places must fit their fields; a set beyond that is left to
    // the seeds.
    const std::size_t patterns = probes.size() * strands;
    if (patterns >= (std::size_t{1} << TPieceIndex::kPatternBits) ||
        patterns * seeds::PieceVariants(pieceLength, mismatches) >= std::numeric_limits<std::uint32_t>::max())
      pieced.assign(probes.size(), false);
  }
  std::vector<TSeedScanProbe> seeded;
  for (std::size_t p = 0; p < probes.size(); ++p)
    if (!pieced[p]) seeded.push_back(probes[p]);
  const std::map<std::int32_t, const TSeedDesign*> designs = DesignsFor(seeded, mismatches);
  // The designs in use, each with its placements' compared bases (in FReporting) and the
  // indexes of its shapes.
  std::map<const TSeedDesign*, std::pair<std::uint32_t, std::vector<std::size_t>>> used;
  for (const auto& [length, design] : designs) {
    if (used.contains(design)) continue;
    auto& [care, indexes] = used[design];
    care = static_cast<std::uint32_t>(FReporting.size());
    TReporting& reporting = FReporting.emplace_back();
    for (const TSeedDesign::TPlacement& placement : design->Placements) {
      reporting.Care.push_back(
          SpreadLow(design->Shapes[static_cast<std::size_t>(placement.Shape)] << placement.Offset));
      reporting.Class.push_back(placement.Offset % design->Step);
    }
    for (const std::uint32_t shape : design->Shapes) {
      TIndex index;
      index.Shape = shape;
      index.CareCodes = SpreadLow(shape) * 3;
      index.Span = Span(shape);
      index.Step = design->Step;
      unsigned to = 0;
      for (unsigned from = 0; from < 32;) {
        if (((shape >> from) & 1U) == 0) {
          ++from;
          continue;
        }
        unsigned run = 0;
        while (from + run < 32 && ((shape >> (from + run)) & 1U) != 0) ++run;
        index.Runs.push_back(
            {2 * from, run >= 32 ? ~std::uint64_t{0} : (std::uint64_t{1} << (2 * run)) - 1, to});
        to += 2 * run;
        from += run;
      }
      indexes.push_back(FIndexes.size());
      FIndexes.push_back(std::move(index));
    }
  }

  // The patterns: each probe as written for the direct strand, its reverse complement for
  // the complementary one.
  struct TKeyed {
    std::uint32_t Key;
    TIndex::TEntry Entry;
  };
  std::vector<std::vector<TKeyed>> keyed(FIndexes.size());
  // Every list at its size at once: grown entry by entry, a large probe set's lists would be
  // copied to fresh memory again and again (a fifth of building the index).
  {
    std::vector<std::size_t> entries(FIndexes.size(), 0);
    for (const TSeedScanProbe& probe : seeded) {
      const TSeedDesign* design = designs.at(std::min(static_cast<std::int32_t>(probe.Sequence.size()), kMaxWindow));
      const std::vector<std::size_t>& indexes = used.at(design).second;
      for (const TSeedDesign::TPlacement& placement : design->Placements)
        entries[indexes[static_cast<std::size_t>(placement.Shape)]] += strands;
    }
    for (std::size_t i = 0; i < FIndexes.size(); ++i) keyed[i].reserve(entries[i]);
    FPatterns.reserve(strands * probes.size());
  }
  std::vector<std::uint32_t> piecePatterns;
  for (std::size_t p = 0; p < probes.size(); ++p) {
    const TSeedScanProbe& probe = probes[p];
    const auto length = static_cast<std::int32_t>(probe.Sequence.size());
    for (const bool reverse : {false, true}) {
      if (reverse ? !complementary : !direct) continue;
      const std::vector<std::uint64_t> codes =
          TPackedTarget::Pack(reverse ? std::string_view(GetComplement(probe.Sequence)) : probe.Sequence);
      TPattern pattern;
      pattern.Probe = static_cast<std::uint32_t>(p);
      pattern.Complementary = reverse;
      pattern.Length = length;
      pattern.WordSize = probe.WordSize;
      pattern.HitCutoff = probe.HitCutoff;
      pattern.CodesAt = FCodes.size();
      FCodes.insert(FCodes.end(), codes.begin(), codes.end());
      const auto patternIndex = static_cast<std::uint32_t>(FPatterns.size());
      if (pieced[p]) {
        FPatterns.push_back(pattern);
        piecePatterns.push_back(patternIndex);
        continue;
      }
      const TSeedDesign* design = designs.at(std::min(length, kMaxWindow));
      const auto& [care, indexes] = used.at(design);
      pattern.Design = care;
      FPatterns.push_back(pattern);
      for (std::size_t r = 0; r < design->Placements.size(); ++r) {
        const TSeedDesign::TPlacement& placement = design->Placements[r];
        const std::size_t i = indexes[static_cast<std::size_t>(placement.Shape)];
        const std::uint64_t window = codes[0] >> (2 * placement.Offset);
        const TIndex::TEntry entry{codes[0], patternIndex, static_cast<std::uint8_t>(placement.Offset),
                                   static_cast<std::uint8_t>(r),
                                   static_cast<std::uint16_t>(length <= 32 ? length : 0)};
        keyed[i].push_back({FIndexes[i].Key(window), entry});
      }
    }
  }
  for (std::size_t i = 0; i < FIndexes.size(); ++i) {
    TIndex& index = FIndexes[i];
    const std::int32_t weight = std::popcount(index.Shape);
    const std::size_t keys = std::size_t{1} << (2 * weight);
    index.Bits.assign(std::max<std::size_t>(keys / 64, 1), 0);
    index.Rank.assign(index.Bits.size(), 0);
    std::vector<TKeyed>& list = keyed[i];
    // Ordered by key, entries of one key in the order they were made: a radix sort, 11 bits of
    // the key at a time (a merge sort takes a third of building the index of 10,000 probes).
    {
      constexpr unsigned kDigit = 11;
      std::vector<TKeyed> sorted(list.size());
      std::vector<std::size_t> start(std::size_t{1} << kDigit);
      for (unsigned shift = 0; shift < static_cast<unsigned>(2 * weight); shift += kDigit) {
        std::fill(start.begin(), start.end(), 0);
        const auto digit = [shift](const TKeyed& k) { return (k.Key >> shift) & ((1U << kDigit) - 1); };
        for (const TKeyed& k : list) ++start[digit(k)];
        std::size_t at = 0;
        for (std::size_t& count : start) at += std::exchange(count, at);
        for (const TKeyed& k : list) sorted[start[digit(k)]++] = k;
        list.swap(sorted);
      }
    }
    index.Entries.reserve(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (k == 0 || list[k].Key != list[k - 1].Key) {
        index.First.push_back(static_cast<std::uint32_t>(k));
        index.Bits[list[k].Key >> 6] |= std::uint64_t{1} << (list[k].Key & 63);
      }
      index.Entries.push_back(list[k].Entry);
    }
    index.First.push_back(static_cast<std::uint32_t>(list.size()));
    std::uint32_t held = 0;
    for (std::size_t w = 0; w < index.Bits.size(); ++w) {
      index.Rank[w] = held;
      held += static_cast<std::uint32_t>(std::popcount(index.Bits[w]));
    }
  }
  if (!piecePatterns.empty()) IndexPieces(piecePatterns, pieceLength, threads);
}

// Report is taken into the check of every seed hit: a call per site would cost the scan of
// a small probe set more than the site's own work.
[[gnu::flatten]] void TSeedScan::Check(const TIndex& index, const TPackedTarget& target, std::int64_t j,
                                       std::uint32_t begin, std::uint32_t end, TScratch& scratch,
                                       TFound& found) const {
  const std::int64_t n = target.Length();
  const bool marks = target.HasNonBases();
  for (std::uint32_t e = begin; e < end; ++e) {
    const TIndex::TEntry& entry = index.Entries[e];
    const std::int64_t first = j - entry.Offset;
    if (first < 0) continue;
    // A pattern longer than 32 bases (entry.Length 0) has its length looked up only once
    // its first 32 bases pass: most candidates fail there, and the look-up is a read from
    // anywhere in the patterns.
    const std::int64_t shortLength = entry.Length != 0 ? entry.Length : 32;
    if (first + shortLength > n) continue;
    // The first 32 bases against the entry's copy of them, one low bit per differing base.
    const std::uint64_t lengthMask =
        shortLength >= 32 ? ~std::uint64_t{0} : (std::uint64_t{1} << (2 * shortLength)) - 1;
    const std::uint64_t diff = target.Codes(first) ^ entry.Codes;
    std::uint64_t differs = (diff | (diff >> 1)) & kLowBits;
    if (marks) differs |= target.NonBaseMarks(first);
    differs &= lengthMask;
    std::int32_t count = CountMarks(differs);
    if (count > FMismatches) continue;
    const TPattern& pattern = FPatterns[entry.Pattern];
    const std::int64_t length = pattern.Length;
    if (first + length > n) continue;
    // A site is reported by the first placement of its design that no mismatch touches
    // among those that meet its window on a read position: of the placement's class (a
    // seed can match where the target holds no base: those positions read as A).
    const TReporting& reporting = FReporting[pattern.Design];
    if ((differs & reporting.Care[entry.Placement]) != 0) continue;
    const std::int32_t cls = reporting.Class[entry.Placement];
    bool earlier = false;
    for (std::uint32_t r = 0; r < entry.Placement && !earlier; ++r)
      earlier = reporting.Class[r] == cls && (differs & reporting.Care[r]) == 0;
    if (earlier) continue;
    std::vector<std::uint64_t>& words = scratch.Differs;
    words.assign(1, differs);
    for (std::int64_t done = 32; done < length && count <= FMismatches; done += 32) {
      const std::int64_t bases = std::min<std::int64_t>(length - done, 32);
      const std::uint64_t more =
          target.Codes(first + done) ^ FCodes[pattern.CodesAt + static_cast<std::size_t>(done / 32)];
      std::uint64_t moreDiffers = (more | (more >> 1)) & kLowBits;
      if (marks) moreDiffers |= target.NonBaseMarks(first + done);
      if (bases < 32) moreDiffers &= (std::uint64_t{1} << (2 * bases)) - 1;
      count += CountMarks(moreDiffers);
      words.push_back(moreDiffers);
    }
    if (count > FMismatches) continue;
    Report(pattern, first, n, scratch, found);
  }
}

void TSeedScan::Report(const TPattern& pattern, std::int64_t first, std::int64_t n, TScratch& scratch,
                       TFound& found) const {
  const std::vector<std::uint64_t>& words = scratch.Differs;
  const std::int64_t length = pattern.Length;
  // The mismatches in probe positions, ascending, give the site its place in the order.
  std::vector<std::int32_t>& at = scratch.MismatchAt;
  at.clear();
  for (std::size_t w = 0; w < words.size(); ++w)
    for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
      at.push_back(static_cast<std::int32_t>(32 * w) + std::countr_zero(bits) / 2);
  if (pattern.Complementary) {
    for (std::int32_t& p : at) p = static_cast<std::int32_t>(length - 1 - p);
    std::reverse(at.begin(), at.end());
  }
  const std::int32_t reached = ReachingOffset(at, length, pattern.WordSize, std::max(pattern.HitCutoff, 1));
  if (reached <= 0) return;
  const std::int64_t start = pattern.Complementary ? n - first - length + 1 : first + 1;
  found.Probes.push_back(pattern.Probe);
  found.Keys.push_back(SortKey(reached, pattern.Complementary, start));
}

struct TSeedScan::TScanScratch {
  std::vector<TBlockHits> Hits;  // per index
  std::vector<std::uint32_t> Held;
  TScratch Check;
};

void TSeedScan::Scan(const TPackedTarget& target, std::int64_t from, std::int64_t to, TScanScratch& buffers,
                     TFound& found) const {
  // Sized for the windows of a block at most, and no more than the stretch's own: a short
  // target clears no more than it needs, and the next ones reuse that room.
  const auto windows = static_cast<std::size_t>(std::clamp<std::int64_t>(to - from, 0, kBlock));
  if (buffers.Hits.size() != FIndexes.size() ||
      (!buffers.Hits.empty() && buffers.Hits.front().Offsets.size() < windows))
    buffers.Hits.assign(FIndexes.size(), TBlockHits(windows));
  if (buffers.Held.size() < windows) buffers.Held.resize(windows);
  std::vector<TBlockHits>& hits = buffers.Hits;
  std::uint32_t* held = buffers.Held.data();
  TScratch& scratch = buffers.Check;
  for (std::int64_t block = from; block < to; block += kBlock) {
    seeds::CollectHits(FIndexes, target, block, std::min(block + kBlock, to), hits);
    for (std::size_t i = 0; i < FIndexes.size(); ++i) {
      const TIndex& index = FIndexes[i];
      const TBlockHits& h = hits[i];
      // The hits' entries lie anywhere in the index: their places are asked for in one
      // pass and read in the next, so that the memory serves many at once.
      for (std::size_t k = 0; k < h.Count; ++k) {
        held[k] = index.HeldBefore(h.Keys[k]);
        __builtin_prefetch(index.First.data() + held[k]);
      }
      for (std::size_t k = 0; k < h.Count; ++k)
        __builtin_prefetch(index.Entries.data() + index.First[held[k]]);
      // A candidate that passes its first 32 bases reads its pattern, which in a large probe
      // set lies anywhere too: a true site is found about every few hits in a database of
      // related records.
      if (FPatterns.size() >= kPatternsAhead)
        for (std::size_t k = 0; k < h.Count; ++k)
          __builtin_prefetch(FPatterns.data() + index.Entries[index.First[held[k]]].Pattern);
      for (std::size_t k = 0; k < h.Count; ++k)
        Check(index, target, block + h.Offsets[k], index.First[held[k]], index.First[held[k] + 1], scratch,
              found);
    }
  }
}

// A hit of a stretch: (key << 32 | offset from the stretch start) and the codes of the 32
// positions from the hit's window on, which decide most candidates without a read from the
// target.
struct TSeedScan::TJoinHit {
  std::uint64_t Place;
  std::uint64_t Codes;
};

// The hits of one stretch, per index, counted per bucket of keys as they are collected, and
// the room they are sorted into.
struct TSeedScan::TJoinScratch {
  std::vector<TBlockHits> Hits;
  std::vector<std::vector<TJoinHit>> Records;
  std::vector<std::vector<std::uint32_t>> Buckets;
  std::vector<TJoinHit> Sorted;
  TScratch Check;
};

void TSeedScan::ScanJoined(const TPackedTarget& target, std::int64_t from, std::int64_t to,
                           TJoinScratch& join, TFound& found) const {
  // A bucket's part of the index is a 1/1024th of it: a few hundred KB for a million probes,
  // read from the cache for every hit of the bucket. Stretches as long as an index holds
  // entries (at least 2^21 positions) read each part about once per hit.
  constexpr unsigned kBucketBits = 10;
  std::size_t entries = 0;
  for (const TIndex& index : FIndexes) entries = std::max(entries, index.Entries.size());
  const std::int64_t stretch = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::bit_ceil(entries)),
                                                        std::int64_t{1} << 21, std::int64_t{1} << 23);
  const auto room = static_cast<std::size_t>(std::clamp<std::int64_t>(to - from, 0, stretch));
  if (join.Hits.size() != FIndexes.size() || join.Hits.empty() ||
      join.Hits.front().Offsets.size() < std::min<std::size_t>(room, kBlock)) {
    join.Hits.assign(FIndexes.size(), TBlockHits(std::min<std::size_t>(room, kBlock)));
    join.Buckets.assign(FIndexes.size(), std::vector<std::uint32_t>(std::size_t{1} << kBucketBits));
  }
  if (join.Records.size() != FIndexes.size() || join.Sorted.size() < room) {
    join.Records.assign(FIndexes.size(), std::vector<TJoinHit>());
    for (std::vector<TJoinHit>& records : join.Records) records.resize(room);
    join.Sorted.resize(room);
  }
  std::vector<unsigned> shifts;
  for (const TIndex& index : FIndexes) {
    const auto keyBits = static_cast<unsigned>(2 * std::popcount(index.Shape));
    shifts.push_back(keyBits > kBucketBits ? keyBits - kBucketBits : 0);
  }
  std::vector<std::size_t> counts(FIndexes.size());
  constexpr std::size_t kAhead = 16;
  for (std::int64_t part = from; part < to; part += stretch) {
    const std::int64_t end = std::min(part + stretch, to);
    std::fill(counts.begin(), counts.end(), 0);
    for (std::vector<std::uint32_t>& buckets : join.Buckets) std::fill(buckets.begin(), buckets.end(), 0);
    for (std::int64_t block = part; block < end; block += kBlock) {
      seeds::CollectHits(FIndexes, target, block, std::min(block + kBlock, end), join.Hits);
      const auto base = static_cast<std::uint64_t>(block - part);
      for (std::size_t i = 0; i < FIndexes.size(); ++i) {
        const TBlockHits& h = join.Hits[i];
        TJoinHit* records = join.Records[i].data() + counts[i];
        std::uint32_t* buckets = join.Buckets[i].data();
        const unsigned shift = shifts[i];
        for (std::size_t k = 0; k < h.Count; ++k) {
          records[k] = {(std::uint64_t{h.Keys[k]} << 32) | (base + h.Offsets[k]),
                        target.Codes(block + h.Offsets[k])};
          ++buckets[h.Keys[k] >> shift];
        }
        counts[i] += h.Count;
      }
    }
    for (std::size_t i = 0; i < FIndexes.size(); ++i) {
      const TIndex& index = FIndexes[i];
      std::vector<std::uint32_t>& buckets = join.Buckets[i];
      std::uint32_t at = 0;
      for (std::uint32_t& bucket : buckets) at += std::exchange(bucket, at);
      const unsigned shift = shifts[i] + 32;
      const TJoinHit* records = join.Records[i].data();
      TJoinHit* sorted = join.Sorted.data();
      for (std::size_t k = 0; k < counts[i]; ++k) sorted[buckets[records[k].Place >> shift]++] = records[k];
      for (std::size_t k = 0; k < counts[i]; ++k) {
        // The entries of a hit a little further on are asked for ahead: a bucket's part of
        // the index of a large probe set does not stay in the nearest cache.
        if (k + kAhead < counts[i]) {
          const std::uint32_t ahead =
              index.First[index.HeldBefore(static_cast<std::uint32_t>(sorted[k + kAhead].Place >> 32))];
          __builtin_prefetch(index.Entries.data() + ahead);
          __builtin_prefetch(index.Entries.data() + ahead + 4);
        }
        const TJoinHit& hit = sorted[k];
        const std::uint32_t held = index.HeldBefore(static_cast<std::uint32_t>(hit.Place >> 32));
        const std::int64_t j = part + static_cast<std::int64_t>(hit.Place & 0xffffffffU);
        for (std::uint32_t e = index.First[held]; e < index.First[held + 1]; ++e) {
          // The pattern bases from the placement to the first 32's end against the window's:
          // differing there already, the candidate differs at least as much in all (a
          // position without a base only adds to that), and Check is spared reading the
          // target.
          const TIndex::TEntry& entry = index.Entries[e];
          const unsigned bases = (entry.Length != 0 ? entry.Length : 32U) - entry.Offset;
          const std::uint64_t diff = hit.Codes ^ (entry.Codes >> (2 * entry.Offset));
          std::uint64_t differs = (diff | (diff >> 1)) & kLowBits;
          if (bases < 32) differs &= (std::uint64_t{1} << (2 * bases)) - 1;
          if (CountMarks(differs) <= FMismatches) Check(index, target, j, e, e + 1, join.Check, found);
        }
      }
    }
  }
}

// Everything one thread's scan of a stretch uses, kept from stretch to stretch.
struct TSeedScan::TThreadScratch {
  TScanScratch Scan;
  TJoinScratch Join;
  TPieceScratch Pieces;
  TFound Found;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> Order;  // (probe, key) of FewSites
};

struct TSeedScan::TScratchPool {
  std::mutex Lock;
  std::vector<std::unique_ptr<TThreadScratch>> Free;

  // count buffers, kept ones first.
  std::vector<std::unique_ptr<TThreadScratch>> Take(std::size_t count) {
    std::vector<std::unique_ptr<TThreadScratch>> taken;
    {
      const std::lock_guard<std::mutex> hold(Lock);
      while (taken.size() < count && !Free.empty()) {
        taken.push_back(std::move(Free.back()));
        Free.pop_back();
      }
    }
    while (taken.size() < count) taken.push_back(std::make_unique<TThreadScratch>());
    return taken;
  }
  void Give(std::vector<std::unique_ptr<TThreadScratch>>& taken) {
    const std::lock_guard<std::mutex> hold(Lock);
    for (std::unique_ptr<TThreadScratch>& scratch : taken) Free.push_back(std::move(scratch));
    taken.clear();
  }
};

void TSeedScan::ScanStretch(const TPackedTarget& target, std::int64_t from, std::int64_t to,
                            TThreadScratch& scratch, TFound& found) const {
  if (FPieces)
    for (std::int64_t at = from; at < to; at += kPieceStretch)
      ScanPieces(target, at, std::min(to, at + kPieceStretch), scratch.Pieces, found);
  if (FIndexes.empty()) return;
  if (FJoin)
    ScanJoined(target, from, to, scratch.Join, found);
  else
    Scan(target, from, to, scratch.Scan, found);
}

TSeedScanSites TSeedScan::FewSites(const TFound& found, TThreadScratch& scratch) const {
  TSeedScanSites sites;
  sites.FProbes = FProbes;
  const std::size_t count = found.Probes.size();
  if (count == 0) return sites;
  std::vector<std::pair<std::uint32_t, std::uint64_t>>& order = scratch.Order;
  order.resize(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = {found.Probes[i], found.Keys[i]};
  std::sort(order.begin(), order.end());
  std::size_t probes = 1;
  for (std::size_t i = 1; i < count; ++i) probes += order[i].first != order[i - 1].first ? 1 : 0;
  sites.FWith.reserve(probes);
  sites.FFirst.reserve(probes + 1);
  sites.FKeys = std::make_unique_for_overwrite<std::uint64_t[]>(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (i == 0 || order[i].first != order[i - 1].first) {
      sites.FWith.push_back(order[i].first);
      sites.FFirst.push_back(i);
    }
    sites.FKeys[i] = order[i].second;
  }
  sites.FFirst.push_back(count);
  return sites;
}

TSeedScanSites TSeedScan::ManySites(std::vector<TFound>& found) const {
  const std::size_t workers = found.size();
  // Each probe's sites side by side, then sorted into the search order (which makes the
  // order in which the threads found them irrelevant). Each thread counts its sites per
  // probe and moves them to their places itself.
  std::vector<std::vector<std::size_t>> at(workers);
  ParallelFor(workers, workers, [&](std::size_t w) {
    at[w].assign(FProbes, 0);
    for (const std::uint32_t probe : found[w].Probes) ++at[w][probe];
  });
  std::vector<std::size_t> first(FProbes + 1, 0);
  for (std::size_t p = 0; p < FProbes; ++p) {
    std::size_t next = first[p];
    for (std::vector<std::size_t>& counts : at) next += std::exchange(counts[p], next);
    first[p + 1] = next;
  }
  TSeedScanSites sites;
  sites.FProbes = FProbes;
  // Left uninitialized: every key is written below, by the thread that found it, and the
  // memory's pages are first touched there, by all threads at once (clearing millions of
  // keys first cost a twentieth of the scan).
  sites.FKeys = std::make_unique_for_overwrite<std::uint64_t[]>(first[FProbes]);
  ParallelFor(workers, workers, [&](std::size_t w) {
    TFound& part = found[w];
    std::vector<std::size_t>& next = at[w];
    for (std::size_t i = 0; i < part.Probes.size(); ++i) sites.FKeys[next[part.Probes[i]]++] = part.Keys[i];
    // Emptied, their room kept for the caller's next target.
    part.Probes.clear();
    part.Keys.clear();
    next = {};
  });
  // Probes taken a few at a time: one probe may hold most of the sites.
  constexpr std::size_t kProbesAtOnce = 64;
  ParallelFor((FProbes + kProbesAtOnce - 1) / kProbesAtOnce, workers, [&](std::size_t piece) {
    const std::size_t from = piece * kProbesAtOnce;
    for (std::size_t p = from; p < std::min(FProbes, from + kProbesAtOnce); ++p)
      std::sort(sites.FKeys.get() + first[p], sites.FKeys.get() + first[p + 1]);
  });
  for (std::size_t p = 0; p < FProbes; ++p) {
    if (first[p + 1] == first[p]) continue;
    sites.FWith.push_back(static_cast<std::uint32_t>(p));
    sites.FFirst.push_back(first[p]);
  }
  sites.FFirst.push_back(first[FProbes]);
  return sites;
}

TSeedScanSites TSeedScan::Find(const TPackedTarget& target, std::int32_t threads) const {
  const std::int64_t n = target.Length();
  if (n > static_cast<std::int64_t>(kStartMask))
    throw std::invalid_argument("seed scan: target of " + std::to_string(n) + " bases is too long");
  // The target is read in chunks that the threads take one after another, so a thread slowed
  // down (a core shared with other work, a stretch dense in hits) leaves more of them to the
  // others instead of holding up the end of the scan: several chunks per thread, each a few
  // blocks at least.
  const auto workers = static_cast<std::size_t>(
      std::clamp<std::int64_t>(std::min<std::int64_t>(threads, n / kMinStretch), 1, 1024));
  if (workers == 1) {
    // The calling thread scans the whole target. A short one (a record of a database, one
    // of thousands) does so with buffers the thread keeps for its next one, and its few
    // sites are sorted rather than counted out per probe: set-up per record would otherwise
    // outweigh the scan of its bases.
    thread_local TThreadScratch kept;
    std::vector<std::unique_ptr<TThreadScratch>> pooled;
    if (n > kMinStretch) pooled = FPool->Take(1);
    TThreadScratch& scratch = n <= kMinStretch ? kept : *pooled.front();
    TFound& found = scratch.Found;
    found.Probes.clear();
    found.Keys.clear();
    ScanStretch(target, 0, n, scratch, found);
    if (found.Probes.size() <= std::max<std::size_t>(FProbes, kFewSites)) {
      TSeedScanSites sites = FewSites(found, scratch);
      if (!pooled.empty()) FPool->Give(pooled);
      return sites;
    }
    std::vector<TFound> parts(1);
    std::swap(parts.front(), found);
    if (!pooled.empty()) FPool->Give(pooled);
    return ManySites(parts);
  }
  std::int64_t perChunk =
      std::max(kMinStretch, (n / static_cast<std::int64_t>(workers * kChunksPerThread) + kBlock - 1) / kBlock * kBlock);
  // The piece lookup partitions its stretches (see ScanPieces), which pays where a stretch
  // holds many positions per line of the index's bitmap: a few long chunks per thread.
  if (FPieces)
    perChunk = std::clamp<std::int64_t>((n / static_cast<std::int64_t>(workers * 2) + kBlock - 1) / kBlock * kBlock,
                                        kMinStretch, kPieceStretch);
  const std::int64_t chunks = (n + perChunk - 1) / perChunk;
  // What each thread found, by its slot.
  std::vector<TFound> found(workers);
  std::vector<std::unique_ptr<TThreadScratch>> scratch = FPool->Take(workers);
  // The lists of found sites grow to millions on a chromosome: kept with the buffers too.
  for (std::size_t w = 0; w < workers; ++w) {
    std::swap(found[w], scratch[w]->Found);
    found[w].Probes.clear();
    found[w].Keys.clear();
  }
  ParallelFor(static_cast<std::size_t>(chunks), workers, [&](std::size_t c, std::size_t slot) {
    const auto chunk = static_cast<std::int64_t>(c);
    ScanStretch(target, chunk * perChunk, std::min(n, (chunk + 1) * perChunk), *scratch[slot], found[slot]);
  });
  TSeedScanSites sites = ManySites(found);
  for (std::size_t w = 0; w < workers; ++w) std::swap(found[w], scratch[w]->Found);
  FPool->Give(scratch);
  return sites;
}

}  // namespace dnasuite
