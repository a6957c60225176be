// The tree text cut into blocks that no key can span, so an association scans only the blocks
// that may hold its key.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Replacement.h"

namespace dnasuite {

// A text to which many associations are applied in turn. It is cut after bytes that occur in
// none of the keys, so no occurrence of a key ever spans two blocks and every block can be
// rewritten on its own; a filter of the 4-byte substrings of each block lets a key of 4 bytes
// or more skip the blocks that cannot hold it. Results and counts are those of ReplaceKey
// on the whole text.
class TTextBlocks {
 public:
  // keys: the keys that will be applied (others still work, at the cost of re-cutting the
  // text). blockLength: a block is cut at the first key-free byte after this many bytes.
  TTextBlocks(std::string_view text, const std::vector<std::string_view>& keys,
              std::size_t blockLength = 4096);

  // Replaces key by name throughout the text, as ReplaceKey does; returns the count,
  // and when inside is given, sets *inside to how many of them were inside a longer name or a
  // number as ReplaceKey counts them on the whole text.
  std::size_t ReplaceKey(std::string_view key, std::string_view name, std::size_t* inside = nullptr);
  // The whole current text.
  std::string Text() const;

 private:
  struct TBlock {
    std::string text;
    std::vector<std::uint64_t> filter;  // hashed 4-byte substrings of text; empty: may hold any
    std::size_t lengthWhenCut = 0;      // length of text when it was cut
  };

  bool IsCutByte(char c) const { return !FKeyBytes[static_cast<unsigned char>(c)]; }
  // Cuts text into blocks appended to out.
  void Cut(std::string_view text, std::vector<TBlock>& out) const;
  static void BuildFilter(TBlock& block);
  // The bytes of the neighbouring blocks around block b.
  TNeighbours NeighboursOf(std::size_t b) const;

  std::size_t FBlockLength;
  std::bitset<256> FKeyBytes;  // bytes that occur in some key: the text is never cut after them
  std::vector<TBlock> FBlocks;
};

}  // namespace dnasuite
