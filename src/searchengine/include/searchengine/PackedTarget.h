// A target's bases two bits each, for counting the mismatches of a candidate site fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite {

// The bases of a target as 2-bit codes (A 0, C 1, G 2, T 3), 32 to a word, with a bit per
// position that marks everything else (N, IUPAC codes, blanks, lower-case letters). A
// pattern of A, C, G, T is compared with a stretch of the target a word at a time: a
// quarter of the memory of the text, so a bacterial genome stays in the cache.
class TPackedTarget {
 public:
  TPackedTarget() : TPackedTarget(std::string_view()) {}
  // Packs sequence, split among `threads` threads (at least one) when it is long.
  explicit TPackedTarget(std::string_view sequence, std::int32_t threads = 1);

  std::int64_t Length() const { return FLength; }

  // A pattern in the form Mismatches takes; empty when pattern holds anything but A, C,
  // G, T.
  static std::vector<std::uint64_t> Pack(std::string_view pattern);

  // Positions where pattern (of patternLength bases, packed by Pack) differs from the
  // target bases from 0-based position first on; a target position that holds no base
  // differs from every pattern base. Counting stops above limit, so the result is exact
  // up to limit and limit + 1 beyond. The stretch must lie on the target.
  std::int32_t Mismatches(const std::vector<std::uint64_t>& pattern, std::int64_t patternLength,
                          std::int64_t first, std::int32_t limit) const {
    std::int32_t count = 0;
    for (std::int64_t done = 0; done < patternLength; done += 32) {
      count += CountMarks(Differs(pattern, patternLength, first, done));
      if (count > limit) return count;
    }
    return count;
  }

  // Asks the memory for the codes from 0-based position first on, ahead of a Mismatches
  // call there; no effect on the contents.
  void Prefetch(std::int64_t first) const {
    if (first >= 0 && first < FLength) __builtin_prefetch(FCodes.get() + (first >> 5));
  }

  // The codes of the 32 positions from 0-based position from on (0 <= from < Length()),
  // position from in the lowest two bits; past the end the codes read as A.
  std::uint64_t Codes(std::int64_t from) const {
    const auto index = static_cast<std::size_t>(from >> 5);
    const auto shift = static_cast<unsigned>((from & 31) * 2);
    // (hi << 1) << (63 - shift) is hi << (64 - shift) without the undefined shift by 64.
    return (FCodes[index] >> shift) | ((FCodes[index + 1] << 1) << (63 - shift));
  }

  // True when some position holds something other than A, C, G, T.
  bool HasNonBases() const { return FHasNonBases; }

  // The marks of the 32 positions from from on (a position holding no base), each on the
  // low bit of its 2-bit code as Codes places it.
  std::uint64_t NonBaseMarks(std::int64_t from) const;

  // The 0-based pattern positions at which it differs from the stretch from first on, in
  // ascending order, appended to positions.
  void MismatchPositions(const std::vector<std::uint64_t>& pattern, std::int64_t patternLength, std::int64_t first,
                         std::vector<std::int32_t>& positions) const;

 private:
  // One bit (the low one of each 2-bit code) per differing position of the 32 pattern
  // bases from done on, against the target from first + done on.
  std::uint64_t Differs(const std::vector<std::uint64_t>& pattern, std::int64_t patternLength, std::int64_t first,
                        std::int64_t done) const {
    const std::int64_t bases = patternLength - done < 32 ? patternLength - done : 32;
    const std::int64_t from = first + done;
    // 32 codes from position from on; the code array ends with a spare word.
    const auto index = static_cast<std::size_t>(from >> 5);
    const auto shift = static_cast<unsigned>((from & 31) * 2);
    std::uint64_t codes = FCodes[index] >> shift;
    if (shift != 0) codes |= FCodes[index + 1] << (64 - shift);
    const std::uint64_t diff = codes ^ pattern[static_cast<std::size_t>(done >> 5)];
    std::uint64_t differs = (diff | (diff >> 1)) & kLowBits;
    if (FHasNonBases) differs |= NonBaseMarks(from);
    if (bases < 32) differs &= (std::uint64_t{1} << (2 * bases)) - 1;
    return differs;
  }
  // Set bits of a word whose bits all lie on even places: a few shifts and one multiply,
  // the same on every processor.
  static std::int32_t CountMarks(std::uint64_t marks) {
    marks = (marks & 0x3333333333333333ULL) + ((marks >> 2) & 0x3333333333333333ULL);
    marks = (marks + (marks >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::int32_t>((marks * 0x0101010101010101ULL) >> 56);
  }

  static constexpr std::uint64_t kLowBits = 0x5555555555555555ULL;

  // Left uninitialised by the allocation and written once, by the threads that pack: a
  // chromosome's arrays are not cleared first by one thread.
  std::unique_ptr<std::uint64_t[]> FCodes;     // 32 bases per word, one spare word at the end
  std::unique_ptr<std::uint64_t[]> FNonBases;  // 64 positions per word, one spare word at the end
  bool FHasNonBases = false;
  std::int64_t FLength = 0;
};

}  // namespace dnasuite
