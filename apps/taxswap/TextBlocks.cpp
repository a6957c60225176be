#include "TextBlocks.h"

#include <cstring>
#include <iterator>

namespace dnasuite {

namespace {

constexpr std::size_t kGram = 4;
constexpr unsigned kFilterBits = 15;  // 32768 bits per block: 4 KiB, about one bit in ten set
// Past this many substrings a filter would be mostly ones; such a block is simply scanned.
constexpr std::size_t kMaxGrams = std::size_t{1} << (kFilterBits - 1);

// Hash of the 4 bytes at p into kFilterBits bits (multiplicative hashing).
std::uint32_t HashGram(const char* p) {
  std::uint32_t gram = 0;
  std::memcpy(&gram, p, sizeof gram);
  return (gram * 2654435761u) >> (32 - kFilterBits);
}

bool MayHold(const std::vector<std::uint64_t>& filter, std::uint32_t hash) {
  return filter.empty() || ((filter[hash >> 6] >> (hash & 63)) & 1u) != 0;
}

}  // namespace

TTextBlocks::TTextBlocks(std::string_view text, const std::vector<std::string_view>& keys,
                         std::size_t blockLength)
    : FBlockLength(blockLength == 0 ? 1 : blockLength) {
  for (std::string_view key : keys) {
    for (char c : key) FKeyBytes.set(static_cast<unsigned char>(c));
  }
  Cut(text, FBlocks);
}

void TTextBlocks::Cut(std::string_view text, std::vector<TBlock>& out) const {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t cut = text.size();
    for (std::size_t i = start + FBlockLength - 1; i < text.size(); ++i) {
      if (IsCutByte(text[i])) {
        cut = i + 1;
        break;
      }
    }
    TBlock block{std::string(text.substr(start, cut - start)), {}, cut - start};
    BuildFilter(block);
    out.push_back(std::move(block));
    start = cut;
  }
}

void TTextBlocks::BuildFilter(TBlock& block) {
  const std::string& text = block.text;
  if (text.size() > kMaxGrams + kGram) {
    block.filter.clear();
    return;
  }
  block.filter.assign(std::size_t{1} << (kFilterBits - 6), 0);
  for (std::size_t i = 0; i + kGram <= text.size(); ++i) {
    const std::uint32_t hash = HashGram(text.data() + i);
    block.filter[hash >> 6] |= std::uint64_t{1} << (hash & 63);
  }
}

TNeighbours TTextBlocks::NeighboursOf(std::size_t b) const {
  // Only the last block can be empty: every other one ends with a byte no key holds, which no
  // replacement takes away.
  TNeighbours neighbours;
  for (std::size_t before = b; before-- > 0;) {
    if (!FBlocks[before].text.empty()) {
      neighbours.Before = static_cast<unsigned char>(FBlocks[before].text.back());
      break;
    }
  }
  for (std::size_t after = b + 1; after < FBlocks.size(); ++after) {
    if (!FBlocks[after].text.empty()) {
      neighbours.After = static_cast<unsigned char>(FBlocks[after].text.front());
      break;
    }
  }
  return neighbours;
}

std::size_t TTextBlocks::ReplaceKey(std::string_view key, std::string_view name, std::size_t* inside) {
  if (inside != nullptr) *inside = 0;
  if (key.empty()) return 0;
  for (char c : key) {
    if (IsCutByte(c)) {
      // A key made of bytes the text was cut after may span blocks: apply it to the whole text
      // and cut again, now keeping its bytes inside blocks.
      std::string whole = Text();
      const std::size_t hits = dnasuite::ReplaceKey(whole, key, name, inside);
      for (char k : key) FKeyBytes.set(static_cast<unsigned char>(k));
      FBlocks.clear();
      Cut(whole, FBlocks);
      return hits;
    }
  }
  // Hashes of the key's 4-byte substrings, last first: the end of a taxon name tells it from
  // its neighbours sooner than its start.
  std::vector<std::uint32_t> hashes;
  if (key.size() >= kGram) {
    for (std::size_t i = key.size() - kGram + 1; i-- > 0;) hashes.push_back(HashGram(key.data() + i));
  }
  std::size_t hits = 0;
  for (std::size_t b = 0; b < FBlocks.size(); ++b) {
    bool mayHold = true;
    for (std::uint32_t hash : hashes) {
      if (!MayHold(FBlocks[b].filter, hash)) {
        mayHold = false;
        break;
      }
    }
    if (!mayHold) continue;
    // Blocks before this one are done and those after it untouched, as they are at this point of
    // a pass over the whole text.
    std::size_t insideBlock = 0;
    const std::size_t inBlock =
        dnasuite::ReplaceKey(FBlocks[b].text, key, name, inside != nullptr ? &insideBlock : nullptr,
                             inside != nullptr ? NeighboursOf(b) : TNeighbours{});
    if (inBlock == 0) continue;
    hits += inBlock;
    if (inside != nullptr) *inside += insideBlock;
    const std::size_t length = FBlocks[b].text.size();
    if (length > 4 * FBlockLength && length > 2 * FBlocks[b].lengthWhenCut) {
      // Grown by long names: cut it again so blocks stay short to scan and to filter. Waiting
      // for it to double keeps a block that has nowhere to be cut from being copied each time.
      std::vector<TBlock> pieces;
      Cut(FBlocks[b].text, pieces);
      FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(b));
      FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(b),
                     std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
      b += pieces.size() - 1;
    } else {
      BuildFilter(FBlocks[b]);
    }
  }
  return hits;
}

std::string TTextBlocks::Text() const {
  std::size_t length = 0;
  for (const TBlock& block : FBlocks) length += block.text.size();
  std::string text;
  text.reserve(length);
  for (const TBlock& block : FBlocks) text += block.text;
  return text;
}

}  // namespace dnasuite
