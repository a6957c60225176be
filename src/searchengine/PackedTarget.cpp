#include "searchengine/PackedTarget.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "searchengine/BaseTables.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

// Shortest part of a target worth a packing thread of its own, in groups of 64 bases.
constexpr std::size_t kMinGroupsPerThread = std::size_t{1} << 16;

}  // namespace

TPackedTarget::TPackedTarget(std::string_view sequence, std::int32_t threads)
    : FLength(static_cast<std::int64_t>(sequence.size())) {
  const std::size_t size = sequence.size();
  const std::size_t codeWords = size / 32 + 2;
  const std::size_t markWords = size / 64 + 2;
  FCodes = std::make_unique_for_overwrite<std::uint64_t[]>(codeWords);
  FNonBases = std::make_unique_for_overwrite<std::uint64_t[]>(markWords);
  // The arrays of a chromosome run to tens of MB: asking for large pages before they are
  // first written saves most of the cost of mapping them a 4 KB page at a time.
  AdviseLargePages(FCodes.get(), codeWords * sizeof(std::uint64_t));
  AdviseLargePages(FNonBases.get(), markWords * sizeof(std::uint64_t));
  // Groups of 64 bases: two words of codes and one of marks each, written by one thread.
  const std::size_t groups = (size + 63) / 64;
  const auto pack = [&](std::size_t firstGroup, std::size_t lastGroup, std::uint64_t& anyMark) {
    for (std::size_t g = firstGroup; g < lastGroup; ++g) {
      std::uint64_t marks = 0;
      for (std::size_t half = 0; half < 2; ++half) {
        const std::size_t from = 64 * g + 32 * half;
        const std::size_t count = from < size ? std::min<std::size_t>(size - from, 32) : 0;
        std::uint64_t word = 0;
        std::uint64_t halfMarks = 0;
        // Without a branch: a code of 4 leaves A (0) in the word and sets the mark.
        for (std::size_t k = 0; k < count; ++k) {
          const std::uint64_t code = bases::Code(sequence[from + k]);
          word |= (code & 3U) << (2 * k);
          halfMarks |= (code >> 2) << k;
        }
        FCodes[2 * g + half] = word;
        marks |= halfMarks << (32 * half);
      }
      FNonBases[g] = marks;
      anyMark |= marks;
    }
  };
  const std::size_t parts = std::clamp<std::size_t>(groups / kMinGroupsPerThread, 1,
                                                    static_cast<std::size_t>(std::max(threads, 1)));
  std::vector<std::uint64_t> anyMarks(parts, 0);
  {
    std::vector<std::jthread> workers;
    for (std::size_t p = 1; p < parts; ++p)
      workers.emplace_back(pack, groups * p / parts, groups * (p + 1) / parts, std::ref(anyMarks[p]));
    pack(0, groups / parts, anyMarks[0]);
  }
  for (std::size_t w = 2 * groups; w < codeWords; ++w) FCodes[w] = 0;
  for (std::size_t w = groups; w < markWords; ++w) FNonBases[w] = 0;
  FHasNonBases = std::any_of(anyMarks.begin(), anyMarks.end(), [](std::uint64_t m) { return m != 0; });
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
