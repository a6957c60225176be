#include "search/counting/LookupTable.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "bases/Bases.h"
#include "search/counting/WordRules.h"
#include "seqmodel/DNAClass.h"

namespace dnasuite {

namespace {

// Calls visit(hash, position) for every word of w >= 1 bases made only of A, C, G, T,
// in ascending order of its 1-based start position. A window holding any other character
// is skipped, which is what screening each word with SearchBadBases would leave out.
template <typename Visit>
void ForEachWord(std::string_view sequence, std::int32_t w, Visit visit) {
  const std::uint32_t mask = (std::uint32_t{1} << (2 * w)) - 1;
  std::uint32_t hash = 0;
  std::int32_t run = 0;  // bases since the last non-base, capped at w
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const std::uint8_t code = bases::Code(sequence[i]);
    if (code == bases::kNoBase) {
      run = 0;
      continue;
    }
    hash = ((hash << 2) | static_cast<std::uint32_t>(code)) & mask;
    if (run < w) ++run;
    if (run == w) visit(hash, static_cast<std::uint32_t>(i + 2 - static_cast<std::size_t>(w)));
  }
}

}  // namespace

TLookupTable::TLookupTable(std::int32_t numChains) {
  if (numChains < 0 || numChains > kMaxChains)
    throw std::invalid_argument("word table: chain count " + std::to_string(numChains) + " outside 0.." +
                                std::to_string(kMaxChains));
  FNumChains = numChains;
  FStarts.assign(static_cast<std::size_t>(numChains) + 1, 0);
}

std::span<const std::uint32_t> TLookupTable::Chain(std::int32_t index) const {
  if (index < 0 || index >= FNumChains) return {};
  const auto h = static_cast<std::size_t>(index);
  return std::span<const std::uint32_t>(FPositions).subspan(FStarts[h], FStarts[h + 1] - FStarts[h]);
}

void TLookupTable::First(std::int32_t index) {
  if (index < 0 || index >= FNumChains) {
    FCursor = FChainEnd = 0;
    FStatus = TStatus::EOL;
    return;
  }
  const auto h = static_cast<std::size_t>(index);
  FCursor = FStarts[h];
  FChainEnd = FStarts[h + 1];
  FStatus = FCursor < FChainEnd ? TStatus::ONFIRST : TStatus::EOL;
}

void TLookupTable::Next() {
  if (FCursor < FChainEnd)
    ++FCursor;
  else
    FStatus = TStatus::EOL;
}

std::uint32_t TLookupTable::GetPosition() {
  if (FCursor >= FChainEnd) return 0;
  FStatus = FCursor + 1 < FChainEnd ? TStatus::READING : TStatus::EOL;
  return FPositions[FCursor];
}

void MakeLookupTable(std::string_view sequence, std::int32_t hashSize, TLookupTable& table) {
  if (hashSize < 0 || hashSize > TLookupTable::kMaxWordSize || table.NumChains() != GetNumChains(hashSize))
    throw std::invalid_argument("word table of " + std::to_string(table.NumChains()) +
                                " chains cannot hold words of " + std::to_string(hashSize) + " bases");
  // Positions are stored in 32 bits: a word of w > 0 bases starts at most at length - w + 1,
  // so every target the sequence model holds (up to 2^32 - 1 bases) fits; the empty word
  // also starts one past the last base, which needs one more.
  const auto maxLength = static_cast<std::size_t>(std::numeric_limits<std::uint32_t>::max()) - (hashSize == 0 ? 1 : 0);
  if (sequence.size() > maxLength)
    throw std::invalid_argument("sequence of " + std::to_string(sequence.size()) +
                                " bases is too long for the word table");

  // Release the previous contents first (on a long target they are the largest block of
  // memory the run holds), leaving a consistent empty table should the build fail.
  table.FPositions = {};
  std::fill(table.FStarts.begin(), table.FStarts.end(), 0U);
  std::vector<std::uint32_t> starts(static_cast<std::size_t>(table.NumChains()) + 1, 0);
  std::vector<std::uint32_t> positions;
  if (hashSize == 0) {
    // The empty word starts everywhere, one past the last base included.
    positions.resize(sequence.size() + 1);
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<std::uint32_t>(i + 1);
    starts[1] = static_cast<std::uint32_t>(positions.size());
  } else {
    // Count the words of each chain, then place the positions: each chain becomes one
    // contiguous run, ascending because the second pass visits positions in order.
    ForEachWord(sequence, hashSize, [&starts](std::uint32_t hash, std::uint32_t) { ++starts[hash + 1]; });
    for (std::size_t h = 1; h < starts.size(); ++h) starts[h] += starts[h - 1];
    positions.resize(starts.back());
    std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
    ForEachWord(sequence, hashSize, [&fill, &positions](std::uint32_t hash, std::uint32_t position) {
      positions[fill[hash]++] = position;
    });
  }
  table.FStarts = std::move(starts);
  table.FPositions = std::move(positions);
  table.FCursor = table.FChainEnd = 0;
  table.FStatus = TStatus::EOL;
}

void MakeLookupTable(const TDNAClass& dna, std::int32_t hashSize, TLookupTable& table) {
  MakeLookupTable(std::string_view(dna.Sequence()), hashSize, table);
}

}  // namespace dnasuite
