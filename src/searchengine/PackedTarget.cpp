#include "searchengine/PackedTarget.h"

#include <algorithm>
#include <bit>

#include "searchengine/BaseTables.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

TPackedTarget::TPackedTarget(std::string_view sequence) : FLength(static_cast<std::int64_t>(sequence.size())) {
  // The arrays of a chromosome run to tens of MB: asking for large pages before they are
  // first written saves most of the cost of mapping them a 4 KB page at a time.
  FCodes.reserve(sequence.size() / 32 + 2);
  AdviseLargePages(FCodes.data(), FCodes.capacity() * sizeof(std::uint64_t));
  FCodes.assign(sequence.size() / 32 + 2, 0);
  FNonBases.reserve(sequence.size() / 64 + 2);
  AdviseLargePages(FNonBases.data(), FNonBases.capacity() * sizeof(std::uint64_t));
  FNonBases.assign(sequence.size() / 64 + 2, 0);
  // 32 bases a word without a branch: a code of 4 leaves A (0) in the word and sets the mark.
  const std::size_t size = sequence.size();
  std::uint64_t anyMark = 0;
  for (std::size_t from = 0; from < size; from += 32) {
    const std::size_t count = std::min<std::size_t>(size - from, 32);
    std::uint64_t word = 0;
    std::uint64_t marks = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint64_t code = bases::Code(sequence[from + k]);
      word |= (code & 3U) << (2 * k);
      marks |= (code >> 2) << k;
    }
    FCodes[from >> 5] = word;
    FNonBases[from >> 6] |= marks << (from & 63);
    anyMark |= marks;
  }
  FHasNonBases = anyMark != 0;
}

std::vector<std::uint64_t> TPackedTarget::Pack(std::string_view pattern) {
  std::vector<std::uint64_t> words(pattern.size() / 32 + 1, 0);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::uint8_t code = bases::Code(pattern[i]);
    if (code >= 4) return {};
    words[i >> 5] |= std::uint64_t{code} << ((i & 31) * 2);
  }
  return words;
}

std::uint64_t TPackedTarget::NonBaseMarks(std::int64_t from) const {
  const auto index = static_cast<std::size_t>(from >> 6);
  const auto shift = static_cast<unsigned>(from & 63);
  std::uint64_t marks = FNonBases[index] >> shift;
  if (shift != 0) marks |= FNonBases[index + 1] << (64 - shift);
  marks &= 0xFFFFFFFFULL;
  marks = (marks | (marks << 16)) & 0x0000FFFF0000FFFFULL;
  marks = (marks | (marks << 8)) & 0x00FF00FF00FF00FFULL;
  marks = (marks | (marks << 4)) & 0x0F0F0F0F0F0F0F0FULL;
  marks = (marks | (marks << 2)) & 0x3333333333333333ULL;
  return (marks | (marks << 1)) & kLowBits;
}

void TPackedTarget::MismatchPositions(const std::vector<std::uint64_t>& pattern, std::int64_t patternLength,
                                      std::int64_t first, std::vector<std::int32_t>& positions) const {
  for (std::int64_t done = 0; done < patternLength; done += 32) {
    for (std::uint64_t differs = Differs(pattern, patternLength, first, done); differs != 0;
         differs &= differs - 1)
      positions.push_back(static_cast<std::int32_t>(done + std::countr_zero(differs) / 2));
  }
}

}  // namespace dnasuite
