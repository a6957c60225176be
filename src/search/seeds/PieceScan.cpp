// The seed scan's path for very large probe sets: every probe cut into pieces, every
// variant of a piece within one substitution indexed, each target position's own bases
// looked up exactly (see SeedScan.h).
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "PieceIndex.h"
#include "SeedIndex.h"

namespace dnasuite {

using seeds::CountMarks;
using seeds::kLowBits;
using seeds::MixKey;

namespace {

// Shortest piece: an exact key of 16 bases is met by chance about once in 4^16 positions.
constexpr std::int32_t kMinPiece = 16;

// Positions looked up together: their bitmap bits, buckets and entries are each asked for
// a pass ahead of their use, so that the memory serves many at once.
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kAhead = 24;

// Pieces, so that one of them holds at most one of `mismatches` mismatches.
std::int32_t PiecesFor(std::int32_t mismatches) { return (mismatches + 2) / 2; }

// Positions where two runs of codes differ.
std::int32_t Distance(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t diff = a ^ b;
  return CountMarks((diff | (diff >> 1)) & kLowBits);
}

// Sorts values by their `bits` high bits (at most 32), the order among equal ones left
// open: in place by the first 10 of them (each value swapped straight to its group, whose
// write positions stay in the cache), then each group, small enough for the cache, by the
// rest a byte at a time.
void SortByHighBits(std::uint64_t* values, std::size_t count, unsigned bits) {
  const unsigned top = std::min(bits, 10U);
  const unsigned shift = 64 - top;
  const std::size_t groups = std::size_t{1} << top;
  std::vector<std::size_t> head(groups + 1, 0);
  for (std::size_t k = 0; k < count; ++k) ++head[(values[k] >> shift) + 1];
  for (std::size_t g = 0; g < groups; ++g) head[g + 1] += head[g];
  const std::vector<std::size_t> start(head);
  for (std::size_t g = 0; g < groups; ++g) {
    while (head[g] < start[g + 1]) {
      std::uint64_t value = values[head[g]];
      std::size_t to = value >> shift;
      while (to != g) {
        std::swap(value, values[head[to]++]);
        to = value >> shift;
      }
      values[head[g]++] = value;
    }
  }
  if (bits <= top) return;
  std::vector<std::uint64_t> room;
  std::vector<std::size_t> at(256);
  for (std::size_t g = 0; g < groups; ++g) {
    std::uint64_t* from = values + start[g];
    const std::size_t n = start[g + 1] - start[g];
    if (n < 2) continue;
    room.resize(std::max(room.size(), n));
    std::uint64_t* to = room.data();
    bool inRoom = false;
    for (unsigned low = 64 - bits; low < shift; low += 8) {
      const unsigned width = std::min(8U, shift - low);
      const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
      std::fill(at.begin(), at.end(), 0);
      for (std::size_t k = 0; k < n; ++k) ++at[(from[k] >> low) & mask];
      std::size_t sum = 0;
      for (std::size_t& a : at) sum += std::exchange(a, sum);
      for (std::size_t k = 0; k < n; ++k) to[at[(from[k] >> low) & mask]++] = from[k];
      std::swap(from, to);
      inRoom = !inRoom;
    }
    if (inRoom) std::copy(from, from + n, to);
  }
}

}  // namespace

std::size_t seeds::PieceVariants(std::int32_t pieceLength, std::int32_t mismatches) {
  const std::int32_t pieces = PiecesFor(mismatches);
  const auto variants = static_cast<std::size_t>(mismatches / pieces == 0 ? 1 : 3 * pieceLength + 1);
  return static_cast<std::size_t>(pieces) * variants;
}

std::int32_t PieceLength(std::int64_t length, std::int32_t mismatches) {
  if (mismatches < 0 || mismatches > 7) return 0;
  const std::int64_t piece = std::min<std::int64_t>(32, length / PiecesFor(mismatches));
  return piece >= kMinPiece ? static_cast<std::int32_t>(piece) : 0;
}

void TSeedScan::IndexPieces(const std::vector<std::uint32_t>& patterns, std::int32_t pieceLength) {
  auto built = std::make_unique<TPieceIndex>();
  TPieceIndex& x = *built;
  x.Length = pieceLength;
  x.Pieces = PiecesFor(FMismatches);
  x.Radius = FMismatches / x.Pieces;
  x.KeyMask = pieceLength >= 32 ? ~std::uint64_t{0} : (std::uint64_t{1} << (2 * pieceLength)) - 1;
  const auto pieces = static_cast<std::size_t>(x.Pieces);
  x.PieceCodes.assign(FPatterns.size() * pieces, 0);
  for (const std::uint32_t t : patterns) {
    const TPattern& pattern = FPatterns[t];
    for (std::size_t q = 0; q < pieces; ++q) {
      const std::size_t offset = q * static_cast<std::size_t>(pieceLength);
      const std::size_t word = pattern.CodesAt + offset / 32;
      const unsigned shift = 2 * static_cast<unsigned>(offset % 32);
      std::uint64_t codes = FCodes[word] >> shift;
      if (shift != 0 && offset % 32 + static_cast<std::size_t>(pieceLength) > 32)
        codes |= FCodes[word + 1] << (64 - shift);
      x.PieceCodes[t * pieces + q] = codes & x.KeyMask;
    }
  }

  // Each piece and, with a radius of 1, its 3 substitutions at each position.
  const auto length = static_cast<unsigned>(pieceLength);
  const std::size_t total = patterns.size() * seeds::PieceVariants(pieceLength, FMismatches);
  const auto forEach = [&](auto&& use) {
    for (const std::uint64_t t : patterns)
      for (std::size_t q = 0; q < pieces; ++q) {
        const std::uint64_t codes = x.PieceCodes[t * pieces + q];
        const std::uint64_t entry = (std::uint64_t{q} << TPieceIndex::kPatternBits) | t;
        use(MixKey(codes), entry);
        if (x.Radius == 0) continue;
        for (unsigned at = 0; at < length; ++at)
          for (std::uint64_t d = 1; d < 4; ++d) use(MixKey(codes ^ (d << (2 * at))), entry);
      }
  };
  // A bitmap of 16 bits per variant lets about one position in 16 through by chance; the
  // directory has a bucket per 4 variants.
  const auto bits = static_cast<unsigned>(std::bit_width(std::max<std::size_t>(total, 2) - 1));
  const unsigned filterBits = std::clamp(bits + 4, 12U, std::min(32U, TPieceIndex::kMaxFilterBits));
  const unsigned bucketBits = std::clamp(bits, 8U, 28U) - 2;
  x.FilterShift = 64 - filterBits;
  x.BucketShift = 64 - bucketBits;
  x.Filter = seeds::THugeArray<std::uint64_t>((std::size_t{1} << filterBits) / 64);
  std::memset(x.Filter.data(), 0, x.Filter.size() * sizeof(std::uint64_t));
  const std::size_t buckets = std::size_t{1} << bucketBits;
  x.First = seeds::THugeArray<std::uint32_t>(buckets + 1);
  std::memset(x.First.data(), 0, x.First.size() * sizeof(std::uint32_t));
  x.Entries = seeds::THugeArray<std::uint64_t>(total);
  // The entries written in the order of the patterns, then sorted by bucket, and the
  // bitmap and directory read off them in order: each step reads and writes the memory
  // in order, where placing each entry in its bucket at once would wait for the memory at
  // every entry.
  {
    std::uint64_t* entries = x.Entries.data();
    std::size_t at = 0;
    forEach([&](std::uint64_t mixed, std::uint64_t entry) {
      entries[at++] = ((mixed >> TPieceIndex::kTagShift) << TPieceIndex::kTagShift) | entry;
    });
    SortByHighBits(entries, total, bucketBits);
    std::uint64_t* filter = x.Filter.data();
    std::uint32_t* first = x.First.data();
    for (std::size_t k = 0; k < total; ++k) {
      const std::uint64_t bit = entries[k] >> x.FilterShift;
      filter[bit >> 6] |= std::uint64_t{1} << (bit & 63);
      ++first[(entries[k] >> x.BucketShift) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) first[b + 1] += first[b];
  }
  FPieces = std::move(built);
}

void TSeedScan::ScanPieces(const TPackedTarget& target, std::int64_t from, std::int64_t to,
                           TPieceScratch& scratch, TFound& found) const {
  const TPieceIndex& x = *FPieces;
  const std::int64_t n = target.Length();
  to = std::min(to, n - x.Length + 1);
  if (from >= to) return;
  const bool marks = target.HasNonBases();
  const auto pieces = static_cast<std::size_t>(x.Pieces);
  const std::uint64_t* filter = x.Filter.data();
  const std::uint32_t* first = x.First.data();
  const std::uint64_t* entries = x.Entries.data();
  scratch.Mixed.resize(kBlock);
  scratch.Passed.resize(kBlock);
  scratch.Begin.resize(kBlock);
  scratch.End.resize(kBlock);
  std::uint64_t* mixed = scratch.Mixed.data();
  std::uint32_t* passed = scratch.Passed.data();
  std::uint32_t* begin = scratch.Begin.data();
  std::uint32_t* end = scratch.End.data();
  constexpr std::uint64_t kPatternMask = (std::uint64_t{1} << TPieceIndex::kPatternBits) - 1;
  for (std::int64_t block = from; block < to; block += static_cast<std::int64_t>(kBlock)) {
    const auto count = static_cast<std::size_t>(std::min(to - block, static_cast<std::int64_t>(kBlock)));
    for (std::size_t i = 0; i < count; ++i)
      mixed[i] = MixKey(target.Codes(block + static_cast<std::int64_t>(i)) & x.KeyMask);
    // The positions whose bit is set, gathered without a branch.
    std::size_t through = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) __builtin_prefetch(filter + (mixed[i + kAhead] >> x.FilterShift >> 6));
      const std::uint64_t bit = mixed[i] >> x.FilterShift;
      passed[through] = static_cast<std::uint32_t>(i);
      through += (filter[bit >> 6] >> (bit & 63)) & 1U;
    }
    for (std::size_t y = 0; y < through; ++y) {
      if (y + kAhead < through) __builtin_prefetch(first + (mixed[passed[y + kAhead]] >> x.BucketShift));
      const std::uint64_t bucket = mixed[passed[y]] >> x.BucketShift;
      begin[y] = first[bucket];
      end[y] = first[bucket + 1];
    }
    // The entries whose tag is the position's: candidates, whose patterns are asked for.
    std::vector<TPieceScratch::TCandidate>& candidates = scratch.Candidates;
    candidates.clear();
    for (std::size_t y = 0; y < through; ++y) {
      if (y + kAhead < through) __builtin_prefetch(entries + begin[y + kAhead]);
      const std::uint64_t tag = mixed[passed[y]] >> TPieceIndex::kTagShift;
      for (std::uint32_t e = begin[y]; e < end[y]; ++e) {
        const std::uint64_t entry = entries[e];
        if ((entry >> TPieceIndex::kTagShift) != tag) continue;
        const std::size_t t = entry & kPatternMask;
        __builtin_prefetch(FPatterns.data() + t);
        __builtin_prefetch(x.PieceCodes.data() + t * pieces);
        candidates.push_back({block + passed[y], entry});
      }
    }
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      if (c + kAhead < candidates.size())
        __builtin_prefetch(FCodes.data() + FPatterns[candidates[c + kAhead].Entry & kPatternMask].CodesAt);
      const std::int64_t j = candidates[c].At;
      const std::uint64_t entry = candidates[c].Entry;
      const std::size_t t = entry & kPatternMask;
      const auto q = static_cast<std::int64_t>((entry >> TPieceIndex::kPatternBits) & 3U);
      const std::int64_t start = j - q * x.Length;
      if (start < 0) continue;
      const TPattern& pattern = FPatterns[t];
      if (start + pattern.Length > n) continue;
      // The tag may stand for other bases: the piece itself must lie within the radius.
      // A site is reported through the first of its pieces that does (those positions
      // read as bases where the target holds none, as the lookup reads them).
      const std::uint64_t* codes = x.PieceCodes.data() + t * pieces;
      if (Distance(target.Codes(j) & x.KeyMask, codes[q]) > x.Radius) continue;
      bool earlier = false;
      for (std::int64_t r = 0; r < q && !earlier; ++r)
        earlier = Distance(target.Codes(start + r * x.Length) & x.KeyMask, codes[r]) <= x.Radius;
      if (earlier) continue;
      std::vector<std::uint64_t>& words = scratch.Check.Differs;
      words.clear();
      std::int32_t differ = 0;
      for (std::int64_t done = 0; done < pattern.Length && differ <= FMismatches; done += 32) {
        const std::int64_t bases = std::min<std::int64_t>(pattern.Length - done, 32);
        const std::uint64_t diff =
            target.Codes(start + done) ^ FCodes[pattern.CodesAt + static_cast<std::size_t>(done / 32)];
        std::uint64_t differs = (diff | (diff >> 1)) & kLowBits;
        if (marks) differs |= target.NonBaseMarks(start + done);
        if (bases < 32) differs &= (std::uint64_t{1} << (2 * bases)) - 1;
        differ += CountMarks(differs);
        words.push_back(differs);
      }
      if (differ > FMismatches) continue;
      Report(pattern, start, n, scratch.Check, found);
    }
  }
}

}  // namespace dnasuite
