// The seed scan's path for very large probe sets: every probe cut into pieces, every
// variant of a piece within one substitution indexed, each target position's own bases
// looked up exactly (see SeedScan.h).
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "PieceIndex.h"
#include "SeedIndex.h"
#include "concurrency/ParallelFor.h"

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

// Stretches of at least this many positions are looked up by partitions (see ScanPieces),
// each a 2^kPartitionBits-th of the keys; a position's offset in its stretch takes the low
// kOffsetBits bits of its word, below the key bits the lookup reads.
constexpr std::int64_t kPartitionedStretch = std::int64_t{1} << 20;
constexpr unsigned kPartitionBits = 10;
constexpr unsigned kOffsetBits = 26;
static_assert(kOffsetBits <= TSeedScan::TPieceIndex::kTagShift, "a position's offset must lie below its key's tag");

// Pieces, so that one of them holds at most one of `mismatches` mismatches.
std::int32_t PiecesFor(std::int32_t mismatches) { return (mismatches + 2) / 2; }

// Positions where two runs of codes differ.
std::int32_t Distance(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t diff = a ^ b;
  return CountMarks((diff | (diff >> 1)) & kLowBits);
}

// Sorts values already grouped by their `top` high bits by their `bits` high bits (at
// most 32), the order among equal ones left open: each group, small enough for the cache,
// by the rest a byte at a time. room and at are the caller's scratch.
void SortGroup(std::uint64_t* values, std::size_t n, unsigned top, unsigned bits, std::vector<std::uint64_t>& room,
               std::vector<std::size_t>& at) {
  const unsigned shift = 64 - top;
  if (bits <= top || n < 2) return;
  room.resize(std::max(room.size(), n));
  at.resize(256);
  std::uint64_t* from = values;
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

void TSeedScan::IndexPieces(const std::vector<std::uint32_t>& patterns, std::int32_t pieceLength,
                            std::int32_t threads) {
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

  // A bitmap of 16 bits per variant lets about one position in 16 through by chance; the
  // directory has a bucket per 4 variants.
  const auto length = static_cast<unsigned>(pieceLength);
  const std::size_t total = patterns.size() * seeds::PieceVariants(pieceLength, FMismatches);
  const auto bits = static_cast<unsigned>(std::bit_width(std::max<std::size_t>(total, 2) - 1));
  const unsigned filterBits = std::clamp(bits + 4, 12U, std::min(32U, TPieceIndex::kMaxFilterBits));
  const unsigned bucketBits = std::clamp(bits, 8U, 28U) - 2;
  x.FilterShift = 64 - filterBits;
  x.BucketShift = 64 - bucketBits;

  // Each piece and, with a radius of 1, its 3 substitutions at each position, as the entry
  // stored for it: the high bits of its mixed key over the pattern's number and the piece's
  // rank, so that entries sorted as numbers are sorted by bucket.
  const auto forEach = [&](std::size_t fromPattern, std::size_t toPattern, auto&& use) {
    for (std::size_t k = fromPattern; k < toPattern; ++k) {
      const std::uint64_t t = patterns[k];
      for (std::size_t q = 0; q < pieces; ++q) {
        const std::uint64_t codes = x.PieceCodes[t * pieces + q];
        const std::uint64_t entry = (std::uint64_t{q} << TPieceIndex::kPatternBits) | t;
        const auto stored = [entry](std::uint64_t mixed) {
          return ((mixed >> TPieceIndex::kTagShift) << TPieceIndex::kTagShift) | entry;
        };
        use(stored(MixKey(codes)));
        if (x.Radius == 0) continue;
        for (unsigned at = 0; at < length; ++at)
          for (std::uint64_t d = 1; d < 4; ++d) use(stored(MixKey(codes ^ (d << (2 * at)))));
      }
    }
  };

  // The entries are made twice, by all threads, each taking runs of patterns: once to count
  // them by group (their top bits), then to write each straight into its group's place. The
  // memory is written nearly in order (a few hundred places at once), where sorting it in
  // place would wait for the memory at every entry; each group is then sorted in the cache.
  const unsigned top = std::min(bucketBits, 10U);
  const std::size_t groups = std::size_t{1} << top;
  const auto groupOf = [top](std::uint64_t value) { return static_cast<std::size_t>(value >> (64 - top)); };
  const std::size_t workers = static_cast<std::size_t>(std::max(threads, 1));
  const std::size_t runs = std::min<std::size_t>(std::max<std::size_t>(patterns.size(), 1), workers * 8);
  const auto runStart = [&](std::size_t r) { return patterns.size() * r / runs; };
  std::vector<std::vector<std::size_t>> next(runs, std::vector<std::size_t>(groups, 0));
  ParallelFor(runs, workers, [&](std::size_t r) {
    std::vector<std::size_t>& counts = next[r];
    forEach(runStart(r), runStart(r + 1), [&](std::uint64_t value) { ++counts[groupOf(value)]; });
  });
  std::vector<std::size_t> groupStart(groups + 1, 0);
  {
    std::size_t at = 0;
    for (std::size_t g = 0; g < groups; ++g) {
      groupStart[g] = at;
      for (std::size_t r = 0; r < runs; ++r) at += std::exchange(next[r][g], at);
    }
    groupStart[groups] = at;
  }
  x.Entries = seeds::THugeArray<std::uint64_t>(total);
  std::uint64_t* entries = x.Entries.data();
  ParallelFor(runs, workers, [&](std::size_t r) {
    std::vector<std::size_t>& to = next[r];
    forEach(runStart(r), runStart(r + 1), [&](std::uint64_t value) { entries[to[groupOf(value)]++] = value; });
  });
  next.clear();

  // Each group sorted, and its bits of the bitmap and directory set: a group's bits and
  // buckets are its own (both are picked by more high bits than the group), so the groups
  // are shared among the threads; with a bitmap too small for a group to own whole words,
  // one thread sets all of it.
  x.Filter = seeds::THugeArray<std::uint64_t>((std::size_t{1} << filterBits) / 64);
  std::memset(x.Filter.data(), 0, x.Filter.size() * sizeof(std::uint64_t));
  const std::size_t buckets = std::size_t{1} << bucketBits;
  x.First = seeds::THugeArray<std::uint32_t>(buckets + 1);
  std::memset(x.First.data(), 0, x.First.size() * sizeof(std::uint32_t));
  std::uint64_t* filter = x.Filter.data();
  std::uint32_t* first = x.First.data();
  const auto mark = [&](std::size_t fromEntry, std::size_t toEntry) {
    for (std::size_t k = fromEntry; k < toEntry; ++k) {
      const std::uint64_t bit = entries[k] >> x.FilterShift;
      filter[bit >> 6] |= std::uint64_t{1} << (bit & 63);
      ++first[(entries[k] >> x.BucketShift) + 1];
    }
  };
  const bool wordsOwned = filterBits >= top + 6;
  const std::size_t groupsAtOnce = 16;
  std::vector<std::vector<std::uint64_t>> room(workers);
  std::vector<std::vector<std::size_t>> at(workers);
  ParallelFor((groups + groupsAtOnce - 1) / groupsAtOnce, workers, [&](std::size_t piece, std::size_t slot) {
    for (std::size_t g = piece * groupsAtOnce; g < std::min(groups, (piece + 1) * groupsAtOnce); ++g) {
      SortGroup(entries + groupStart[g], groupStart[g + 1] - groupStart[g], top, bucketBits, room[slot], at[slot]);
      if (wordsOwned) mark(groupStart[g], groupStart[g + 1]);
    }
  });
  if (!wordsOwned) mark(0, total);
  for (std::size_t b = 0; b < buckets; ++b) first[b + 1] += first[b];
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
  constexpr std::uint64_t kPatternMask = (std::uint64_t{1} << TPieceIndex::kPatternBits) - 1;
  std::vector<TPieceScratch::TCandidate>& candidates = scratch.Candidates;

  // The candidates' patterns checked against the target: the piece within the radius, no
  // earlier piece within it (that piece reports the site), the whole within the mismatches.
  const auto verify = [&] {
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
  };
  // Looks up count positions by their keys (only the bits from kTagShift up are read),
  // atOf(i) giving the target position of key i, and verifies the candidates. The bitmap
  // bits, then the buckets, then the entries are asked for a pass ahead of their use, so
  // that the memory serves many at once.
  const auto lookUp = [&](const std::uint64_t* keys, std::size_t count, auto&& atOf) {
    if (scratch.Passed.size() < count) {
      scratch.Passed.resize(count);
      scratch.Begin.resize(count);
      scratch.End.resize(count);
    }
    std::uint32_t* passed = scratch.Passed.data();
    std::uint32_t* begin = scratch.Begin.data();
    std::uint32_t* end = scratch.End.data();
    // The positions whose bit is set, gathered without a branch.
    std::size_t through = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) __builtin_prefetch(filter + (keys[i + kAhead] >> x.FilterShift >> 6));
      const std::uint64_t bit = keys[i] >> x.FilterShift;
      passed[through] = static_cast<std::uint32_t>(i);
      through += (filter[bit >> 6] >> (bit & 63)) & 1U;
    }
    for (std::size_t y = 0; y < through; ++y) {
      if (y + kAhead < through) __builtin_prefetch(first + (keys[passed[y + kAhead]] >> x.BucketShift));
      const std::uint64_t bucket = keys[passed[y]] >> x.BucketShift;
      begin[y] = first[bucket];
      end[y] = first[bucket + 1];
    }
    // The entries whose tag is the position's: candidates, whose patterns are asked for.
    candidates.clear();
    for (std::size_t y = 0; y < through; ++y) {
      if (y + kAhead < through) __builtin_prefetch(entries + begin[y + kAhead]);
      const std::uint64_t tag = keys[passed[y]] >> TPieceIndex::kTagShift;
      for (std::uint32_t e = begin[y]; e < end[y]; ++e) {
        const std::uint64_t entry = entries[e];
        if ((entry >> TPieceIndex::kTagShift) != tag) continue;
        const std::size_t t = entry & kPatternMask;
        __builtin_prefetch(FPatterns.data() + t);
        __builtin_prefetch(x.PieceCodes.data() + t * pieces);
        candidates.push_back({atOf(passed[y]), entry});
      }
    }
    verify();
  };

  // A long stretch is looked up partition by partition: its positions are first placed by
  // the high bits of their keys, so that each partition reads one slice of the bitmap, the
  // directory and the entries, small enough to stay in the cache while its positions are
  // looked up, where in target order each position would wait for the memory. A position
  // travels as one word: the key's high bits (all the lookup reads) over its offset.
  if (to - from >= kPartitionedStretch && to - from <= (std::int64_t{1} << kOffsetBits) &&
      x.BucketShift + kPartitionBits <= 64 && x.FilterShift <= 64 - kPartitionBits) {
    const auto count = static_cast<std::size_t>(to - from);
    constexpr std::size_t kParts = std::size_t{1} << kPartitionBits;
    constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
    std::vector<std::uint32_t>& start = scratch.PartStart;
    start.assign(kParts + 1, 0);
    for (std::size_t i = 0; i < count; ++i)
      ++start[(MixKey(target.Codes(from + static_cast<std::int64_t>(i)) & x.KeyMask) >> (64 - kPartitionBits)) + 1];
    for (std::size_t p = 0; p < kParts; ++p) start[p + 1] += start[p];
    std::vector<std::uint32_t>& next = scratch.PartNext;
    next.assign(start.begin(), start.end());
    scratch.Placed.resize(count);
    std::uint64_t* placed = scratch.Placed.data();
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t key = MixKey(target.Codes(from + static_cast<std::int64_t>(i)) & x.KeyMask);
      placed[next[key >> (64 - kPartitionBits)]++] = (key & ~kOffsetMask) | i;
    }
    for (std::size_t p = 0; p < kParts; ++p) {
      const std::uint64_t* keys = placed + start[p];
      lookUp(keys, start[p + 1] - start[p],
             [&](std::uint32_t i) { return from + static_cast<std::int64_t>(keys[i] & kOffsetMask); });
    }
    return;
  }

  scratch.Mixed.resize(kBlock);
  std::uint64_t* mixed = scratch.Mixed.data();
  for (std::int64_t block = from; block < to; block += static_cast<std::int64_t>(kBlock)) {
    const auto count = static_cast<std::size_t>(std::min(to - block, static_cast<std::int64_t>(kBlock)));
    for (std::size_t i = 0; i < count; ++i)
      mixed[i] = MixKey(target.Codes(block + static_cast<std::int64_t>(i)) & x.KeyMask);
    lookUp(mixed, count, [block](std::uint32_t i) { return block + static_cast<std::int64_t>(i); });
  }
}

}  // namespace dnasuite
