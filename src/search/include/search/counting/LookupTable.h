// The word table of a target (each word's ascending start positions) and its builder.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "search/CursorStatus.h"

namespace dnasuite {

class TDNAClass;

// Chains addressed by PerfectHash of the word. Each chain is one contiguous, ascending run
// of uint32 positions, so the table costs 4 bytes per indexed position plus 4 per chain.
// Read a chain either through the cursor (First, then GetPosition/Next while Status is not
// EOL) or all at once with Chain().
class TLookupTable {
 public:
  // Longest word a table is built for, and the chain count of such a table (4^10).
  static constexpr std::int32_t kMaxWordSize = 10;
  static constexpr std::int32_t kMaxChains = 1 << (2 * kMaxWordSize);

  // A table without chains; every chain read on it is empty.
  TLookupTable() = default;
  // numChains empty chains (4^w for words of w bases). Throws std::invalid_argument
  // outside 0..kMaxChains.
  explicit TLookupTable(std::int32_t numChains);

  std::int32_t NumChains() const { return FNumChains; }
  // Positions held in all chains together.
  std::size_t Size() const { return FPositions.size(); }

  // The chain of index, ascending; empty for an index outside 0..NumChains()-1. The view
  // lives until the table is rebuilt or destroyed.
  std::span<const std::uint32_t> Chain(std::int32_t index) const;
  // Asks the memory for the bounds of chain index ahead of a Chain() call; no effect on
  // the contents.
  void PrefetchChain(std::int32_t index) const {
    if (index >= 0 && index < FNumChains) __builtin_prefetch(FStarts.data() + index);
  }

  // Puts the cursor on the first position of chain index: Status ONFIRST, or EOL when
  // the chain is empty (or index lies outside the table).
  void First(std::int32_t index);
  // Moves the cursor one position on; past the end it only sets EOL.
  void Next();
  // The position under the cursor; Status becomes READING, or EOL on the chain's last
  // position. Past the end: 0, Status unchanged.
  std::uint32_t GetPosition();
  TStatus Status() const { return FStatus; }

  friend void MakeLookupTable(std::string_view sequence, std::int32_t hashSize, TLookupTable& table);

 private:
  std::vector<std::uint32_t> FStarts;     // NumChains()+1 offsets into FPositions
  std::vector<std::uint32_t> FPositions;  // all chains, one after another
  std::int32_t FNumChains = 0;
  std::size_t FCursor = 0;    // index into FPositions of the position GetPosition reads next
  std::size_t FChainEnd = 0;  // end of the chain the cursor walks
  TStatus FStatus = TStatus::EOL;
};

// Fills table (created with GetNumChains(hashSize) chains) with every word of hashSize
// bases of sequence, under PerfectHash of the word, at its 1-based start position. A word
// holding any character other than A, C, G, T is left out. Word size 0 gives one chain
// holding every position 1..length+1. Linear in the length: two passes of a rolling hash.
// Throws std::invalid_argument when the table's chain count is not 4^hashSize or hashSize
// lies outside 0..10, or when the sequence is too long for 32-bit positions.
void MakeLookupTable(std::string_view sequence, std::int32_t hashSize, TLookupTable& table);
// The same for the sequence held by dna (its Sequence()).
void MakeLookupTable(const TDNAClass& dna, std::int32_t hashSize, TLookupTable& table);

}  // namespace dnasuite
