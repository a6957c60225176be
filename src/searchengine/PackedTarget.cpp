#include "searchengine/PackedTarget.h"

#include <bit>

#include "searchengine/BaseTables.h"

namespace dnasuite {

TPackedTarget::TPackedTarget(std::string_view sequence)
    : FCodes(sequence.size() / 32 + 2, 0),
      FNonBases(sequence.size() / 64 + 2, 0),
      FLength(static_cast<std::int64_t>(sequence.size())) {
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const std::uint8_t code = bases::Code(sequence[i]);
    if (code < 4) {
      FCodes[i >> 5] |= std::uint64_t{code} << ((i & 31) * 2);
    } else {
      FNonBases[i >> 6] |= std::uint64_t{1} << (i & 63);
      FHasNonBases = true;
    }
  }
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
