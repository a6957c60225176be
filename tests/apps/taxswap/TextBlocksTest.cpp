#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Replacement.h"
#include "TextBlocks.h"

namespace dnasuite {
namespace {

std::string RandomWord(std::mt19937& rng, std::size_t minLength, std::size_t maxLength,
                       std::string_view alphabet) {
  std::string word(std::uniform_int_distribution<std::size_t>(minLength, maxLength)(rng), ' ');
  for (char& c : word) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
  return word;
}

// A run of associations on the blocks gives the text and counts (of all replacements and of
// those inside longer names) of the same run on one string,
// whatever the block length: short keys (scanned everywhere), long ones (filtered), names that
// grow blocks past re-cutting, and keys with bytes the text was cut after.
TEST(TTextBlocks, SameAsTheWholeText) {
  std::mt19937 rng(31337);
  for (int trial = 0; trial < 20000; ++trial) {
    const std::string text = RandomWord(rng, 0, 120, "abc(,):'");
    std::vector<std::string> keys;
    std::vector<std::string> names;
    const int count = std::uniform_int_distribution<int>(1, 6)(rng);
    for (int i = 0; i < count; ++i) {
      const bool cutByte = std::uniform_int_distribution<int>(0, 9)(rng) == 0;
      keys.push_back(RandomWord(rng, 0, 6, cutByte ? "ab," : "ab"));
      names.push_back(RandomWord(rng, 0, trial % 4 ? 6 : 40, "ab,:"));
    }
    // The constructor learns all keys but the last, which must still be handled.
    const std::vector<std::string_view> known(keys.begin(), keys.end() - 1);
    const std::size_t blockLength = std::uniform_int_distribution<std::size_t>(1, 12)(rng);
    TTextBlocks blocks(text, known, blockLength);
    std::string whole = text;
    for (int i = 0; i < count; ++i) {
      std::size_t expectedInside = 0;
      const std::size_t expected = ReplaceKey(whole, keys[i], names[i], &expectedInside);
      std::size_t inside = 0;
      ASSERT_EQ(blocks.ReplaceKey(keys[i], names[i], &inside), expected)
          << text << " / " << keys[i] << " -> " << names[i] << " in blocks of " << blockLength;
      ASSERT_EQ(blocks.Text(), whole) << text << " / " << keys[i] << " -> " << names[i];
      // Replacements at the ends of blocks see the bytes of the blocks around them.
      ASSERT_EQ(inside, expectedInside) << text << " / " << keys[i] << " -> " << names[i];
    }
  }
}

}  // namespace
}  // namespace dnasuite
