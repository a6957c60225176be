// A target's bases two bits each, for counting the mismatches of a candidate site fast; with
// the characters that are not bases kept aside, it holds the whole target text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bases/Bases.h"

namespace dnasuite {

// Frees a packed target's code words, unless they are another target's (a part of it).
struct TCodesRelease {
  bool Owned = true;
  void operator()(std::uint64_t* words) const {
    if (Owned) delete[] words;
  }
};

// The bases of a target as 2-bit codes (A 0, C 1, G 2, T 3), 32 to a word, with a bit per
// position that marks everything else (N, IUPAC codes, blanks, lower-case letters) and the
// runs of those characters, so that the target's text can be given back from it. A
// pattern of A, C, G, T is compared with a stretch of the target a word at a time: a
// quarter of the memory of the text, so a bacterial genome stays in the cache, and a
// chromosome can be searched and its sites evaluated without its text in memory.
//
// Built whole from a text, or piece by piece as a file is read (Append), each piece packed
// at once: the text of a chromosome never needs to be held.
class TPackedTarget {
 public:
  TPackedTarget() = default;
  // Packs sequence, split among `threads` threads (at least one) when it is long.
  explicit TPackedTarget(std::string_view sequence, std::int32_t threads = 1);
  TPackedTarget(TPackedTarget&&) noexcept = default;
  TPackedTarget& operator=(TPackedTarget&&) noexcept = default;
  TPackedTarget(const TPackedTarget&) = delete;
  TPackedTarget& operator=(const TPackedTarget&) = delete;

  std::int64_t Length() const { return FLength; }

  // Empties the target, keeping its memory for the next one.
  void Clear();
  // Room for `bases` positions in all, so a target of known size grows without copies (only
  // a request: memory is asked for, not written). Throws std::bad_alloc when refused.
  void Reserve(std::int64_t bases);
  // Appends text, one position per character. Throws std::bad_alloc when memory runs out;
  // the target then holds what it held before or some of text.
  void Append(std::string_view text);
  // Appends every position of other (a part of the same target packed by itself, or by
  // PartOf in this target's own memory, whose codes then move down into place).
  void Append(const TPackedTarget& other);

  // A part of target packed by another thread straight into target's memory, from 0-based
  // position at on (a multiple of 64) with room for `room` positions: target must have room
  // (Reserve) for at + room positions, and hold fewer than at - 64 positions when the part is
  // appended to it; parts must lie 64 positions apart. The part's codes are then in place
  // for the move that appends them, which is all the copying a chromosome read in parts
  // needs (a part packed in memory of its own is copied to memory written for the first
  // time, which costs more than the packing). The part's marks and runs are its own. It
  // cannot grow past room, in whole words (std::bad_alloc), and is no longer valid once target's memory
  // moves (Reserve, Append past its room).
  static TPackedTarget PartOf(TPackedTarget& target, std::int64_t at, std::int64_t room);

  // The target's characters from 0-based position first on, length of them, as they were
  // packed: A, C, G, T from the codes, every other character from the runs kept aside. The
  // stretch must lie on the target.
  void Text(std::int64_t first, std::int64_t length, std::string& out) const;
  std::string Text() const {
    std::string text;
    Text(0, FLength, text);
    return text;
  }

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
      count += bases::CountMarks(Differs(pattern, patternLength, first, done));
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
  // A run of one character that is not a base, at 0-based positions Start..Start+Length-1.
  struct TOtherRun {
    std::int64_t Start;
    std::int64_t Length;
    char Letter;
  };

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

  // Room for positions 0..bases-1 and the spare words after them, in both arrays: just that
  // when exact (a size known beforehand), else at least twice the room held, so that
  // appending piece by piece copies each position a few times at most.
  void Grow(std::int64_t bases, bool exact = false);
  // The mark array made to exist (all clear) for the positions packed so far.
  void StartMarks();
  // Appends one character at a time, up to the next 64-base group or the end of text;
  // returns the characters taken.
  std::size_t AppendSingly(std::string_view text);
  // Adds the characters of text (packed from position first on) whose marks are set in
  // marks (one word per 64 positions) to the runs kept aside.
  void KeepOthers(std::string_view text, std::int64_t first, const std::uint64_t* marks, std::size_t words);
  void KeepOther(std::int64_t position, char letter);
  // Clears the words from the one holding position FLength to the spare one after it.
  void ClearTail();

  static constexpr std::uint64_t kLowBits = bases::kLowBits;

  // Left uninitialised by the allocation and written once, by the threads that pack: a
  // chromosome's arrays are not cleared first by one thread. The mark array exists only
  // once some position holds no base; past FLength, the words up to the spare one are clear.
  std::unique_ptr<std::uint64_t[], TCodesRelease> FCodes;  // 32 bases per word, one spare word at the end
  std::unique_ptr<std::uint64_t[]> FNonBases;  // 64 positions per word, one spare word at the end
  std::size_t FCodeWords = 0;                  // words allocated in FCodes
  std::size_t FMarkWords = 0;                  // words allocated in FNonBases
  std::vector<TOtherRun> FOthers;              // ascending, not touching when of one letter
  std::vector<std::uint64_t> FScratch;         // the marks of one Append
  bool FHasNonBases = false;
  std::int64_t FLength = 0;
};

}  // namespace dnasuite
