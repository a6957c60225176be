// The index of the probes' pieces and their one-substitution variants, looked up with the
// exact bases of each target position (TSeedScan, for very large probe sets).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "search/seeds/SeedScan.h"

namespace dnasuite {

namespace seeds {

// An array of plain values whose memory the system may back by large pages: the bitmap, the
// directory and the entries of a large piece index are read at random, and with small pages
// nearly every read would also miss the address cache. Left uninitialized.
template <typename T>
class THugeArray {
 public:
  THugeArray() = default;
  explicit THugeArray(std::size_t count);
  T* data() { return FData.get(); }
  const T* data() const { return FData.get(); }
  T& operator[](std::size_t k) { return FData[k]; }
  const T& operator[](std::size_t k) const { return FData[k]; }
  std::size_t size() const { return FCount; }

 private:
  struct TFree {
    void operator()(T* data) const { std::free(data); }
  };
  std::unique_ptr<T[], TFree> FData;
  std::size_t FCount = 0;
};

template <typename T>
THugeArray<T>::THugeArray(std::size_t count) : FCount(count) {
  constexpr std::size_t kLargePage = std::size_t{1} << 21;
  const std::size_t bytes = std::max<std::size_t>(count * sizeof(T), 64);
  const std::size_t align = bytes >= 2 * kLargePage ? kLargePage : 64;
  const std::size_t rounded = (bytes + align - 1) / align * align;
  FData.reset(static_cast<T*>(std::aligned_alloc(align, rounded)));
  if (!FData) throw std::bad_alloc();
#ifdef __linux__
  if (align == kLargePage) madvise(FData.get(), rounded, MADV_HUGEPAGE);
#endif
}

// Entries of one pattern: its pieces of pieceLength bases, each with its variants.
std::size_t PieceVariants(std::int32_t pieceLength, std::int32_t mismatches);

// A bijective mix of a piece's codes: its high bits pick the bitmap bit and the directory
// bucket, its low bits are the entry's tag.
inline std::uint64_t MixKey(std::uint64_t key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  key *= 0xc4ceb9fe1a85ec53ULL;
  key ^= key >> 33;
  return key;
}

}  // namespace seeds

struct TSeedScan::TPieceIndex {
  // An entry: the pattern's number in FPatterns (kPatternBits), the piece's rank
  // (kPieceBits), and above them the high bits of the variant's mixed key, which hold its
  // bitmap bit and its bucket: entries sorted as numbers are sorted by bucket.
  static constexpr unsigned kPatternBits = 24;
  static constexpr unsigned kPieceBits = 2;
  static constexpr unsigned kTagShift = kPatternBits + kPieceBits;
  static constexpr unsigned kMaxFilterBits = 64 - kTagShift;

  std::int32_t Length = 0;  // bases of a piece: the key
  std::int32_t Pieces = 0;  // pieces of each pattern, from its start on
  std::int32_t Radius = 0;  // substitutions of a piece indexed: 0 or 1
  std::uint64_t KeyMask = 0;
  unsigned FilterShift = 0;  // mixed key >> FilterShift: its bit in Filter
  unsigned BucketShift = 0;  // mixed key >> BucketShift: its bucket in First
  seeds::THugeArray<std::uint64_t> Filter;
  seeds::THugeArray<std::uint32_t> First;  // per bucket its first entry, one more at the end
  seeds::THugeArray<std::uint64_t> Entries;
  std::vector<std::uint64_t> PieceCodes;  // per pattern of FPatterns, its pieces' codes
};

struct TSeedScan::TPieceScratch {
  std::vector<std::uint64_t> Mixed;   // per position of a block, its bases' mixed key
  std::vector<std::uint32_t> Passed;  // the positions the bitmap lets through
  std::vector<std::uint32_t> Begin;   // their entries
  std::vector<std::uint32_t> End;
  std::vector<std::uint64_t> Placed;  // a partitioned stretch's positions, by partition
  std::vector<std::uint32_t> PartStart;  // where each partition starts in Placed
  std::vector<std::uint32_t> PartNext;
  // An entry whose tag a position's key gives, and the 0-based position.
  struct TCandidate {
    std::int64_t At;
    std::uint64_t Entry;
  };
  std::vector<TCandidate> Candidates;
  TScratch Check;
};

}  // namespace dnasuite
