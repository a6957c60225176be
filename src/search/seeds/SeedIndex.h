// The index of the probes' seed keys under one shape, and the collection of the seed hits of
// a block of the target: shared by the scan and its two hit collectors (the portable one and
// the one using the processor's bit-gather instruction).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bases/Bases.h"
#include "search/seeds/SeedScan.h"
#include "seqmodel/PackedTarget.h"

namespace dnasuite {

namespace seeds {

using bases::CountMarks;
using bases::kLowBits;

inline std::int32_t CountBits(std::uint64_t bits) {
  return CountMarks(bits & kLowBits) + CountMarks((bits >> 1) & kLowBits);
}

}  // namespace seeds

// One pattern (a probe or its reverse complement, as it lies on the stored target).
struct TSeedScan::TPattern {
  std::uint32_t Probe = 0;
  bool Complementary = false;
  std::int32_t Length = 0;
  std::int32_t WordSize = 0;
  std::int32_t HitCutoff = 0;
  std::size_t CodesAt = 0;   // first word in FCodes
  std::uint32_t Design = 0;  // its design's placements in FReporting
};

// The sites found in one stretch of the target: probe numbers and sort keys side by side.
struct TSeedScan::TFound {
  std::vector<std::uint32_t> Probes;
  std::vector<std::uint64_t> Keys;
};

// The probes' keys under one seed shape.
struct TSeedScan::TIndex {
  struct TEntry {
    std::uint64_t Codes;  // the pattern's first 32 bases
    std::uint32_t Pattern;
    std::uint8_t Offset;     // where the placement lies in the pattern
    std::uint8_t Placement;  // its rank in the design
    std::uint16_t Length;    // pattern length when at most 32, else 0
  };
  // Runs of contiguous compared positions: (shift to the run, bits, shift into the key).
  struct TRun {
    unsigned From;
    std::uint64_t Mask;
    unsigned To;
  };
  std::uint32_t Shape = 0;
  std::uint64_t CareCodes = 0;  // both bits of each compared position's code
  std::int32_t Span = 0;
  std::int32_t Step = 1;  // windows are read at multiples of it only
  std::vector<TRun> Runs;
  std::vector<std::uint64_t> Bits;   // one bit per key held by some probe
  std::vector<std::uint32_t> Rank;   // keys held before each word of Bits
  std::vector<std::uint32_t> First;  // per held key (in key order), its first entry; one more at the end
  std::vector<TEntry> Entries;

  std::uint32_t Key(std::uint64_t codes) const {
    std::uint64_t key = 0;
    for (const TRun& run : Runs) key |= ((codes >> run.From) & run.Mask) << run.To;
    return static_cast<std::uint32_t>(key);
  }
  bool Held(std::uint32_t key) const { return ((Bits[key >> 6] >> (key & 63)) & 1U) != 0; }
  // Keys held below key: the rank of a held key among them.
  std::uint32_t HeldBefore(std::uint32_t key) const {
    return Rank[key >> 6] +
           static_cast<std::uint32_t>(seeds::CountBits(Bits[key >> 6] & ((std::uint64_t{1} << (key & 63)) - 1)));
  }
};

namespace seeds {

// The windows of one block whose key an index holds: their offsets from the block start
// and their keys, gathered without a branch (the bitmap decides only whether the write
// position moves on).
// Sized for the windows of a block at most (a short target's own length, so that scanning
// one of thousands of short targets clears no more than it needs).
struct TBlockHits {
  explicit TBlockHits(std::size_t windows) : Offsets(windows), Keys(windows) {}
  std::vector<std::uint32_t> Offsets;
  std::vector<std::uint32_t> Keys;
  std::size_t Count = 0;
};

// The first window at or after from (at least 0) that an index with that step reads: the
// multiples of the step counted from the target start, whichever thread reads the block.
inline std::int64_t FirstRead(std::int64_t from, std::int32_t step) {
  const std::int64_t rest = from % step;
  return rest == 0 ? from : from + step - rest;
}


// The hits of every index in the windows block..end-1 that lie wholly on the n-base target.
void CollectHits(const std::vector<TSeedScan::TIndex>& indexes, const TPackedTarget& target,
                 std::int64_t block, std::int64_t end, std::vector<TBlockHits>& hits);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The hits of one index with the bit-gather instruction, in the windows from..last-1 of the
// block starting at block.
void CollectGather(const TSeedScan::TIndex& index, const TPackedTarget& target, std::int64_t block,
                   std::int64_t from, std::int64_t last, TBlockHits& hits);
// Two indexes of one step, in the windows block..last-1.
void CollectGatherPair(const TSeedScan::TIndex& first, const TSeedScan::TIndex& second,
                       const TPackedTarget& target, std::int64_t block, std::int64_t last,
                       TBlockHits& hitsFirst, TBlockHits& hitsSecond);
// True when this processor has a fast bit-gather instruction.
bool FastGather();
#endif

}  // namespace seeds

}  // namespace dnasuite
