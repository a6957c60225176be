#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "search/counting/WordRules.h"

namespace dnasuite {
namespace {

// Word size / hit cutoff for probe length L and 0..6 allowed mismatches, worked by hand
// from the q-gram bound L - w(m+1) + 1.
struct WordRow {
  std::int32_t probeLen;
  std::array<std::pair<std::int32_t, std::int32_t>, 7> byMismatches;
};

TEST(WordRules, WorkedTableOfWordSizesAndCutoffs) {
  const WordRow rows[] = {
      {5, {{{5, 1}, {2, 2}, {1, 3}, {1, 2}, {1, 1}, {0, 0}, {0, 0}}}},
      {8, {{{8, 1}, {4, 1}, {2, 3}, {2, 1}, {1, 4}, {1, 3}, {1, 2}}}},
      {10, {{{9, 2}, {5, 1}, {3, 2}, {2, 3}, {2, 1}, {1, 5}, {1, 4}}}},
      {15, {{{9, 7}, {7, 2}, {5, 1}, {3, 4}, {3, 1}, {2, 4}, {2, 2}}}},
      {20, {{{9, 12}, {9, 3}, {6, 3}, {5, 1}, {4, 1}, {3, 3}, {2, 7}}}},
      {25, {{{9, 17}, {9, 8}, {8, 2}, {6, 2}, {5, 1}, {4, 2}, {3, 5}}}},
      {30, {{{9, 22}, {9, 13}, {9, 4}, {7, 3}, {6, 1}, {5, 1}, {4, 3}}}},
      {50, {{{9, 42}, {9, 33}, {9, 24}, {9, 15}, {9, 6}, {8, 3}, {7, 2}}}},
  };
  for (const auto& row : rows) {
    for (std::int32_t m = 0; m < 7; ++m) {
      SCOPED_TRACE("L=" + std::to_string(row.probeLen) + " m=" + std::to_string(m));
      const std::int32_t w = CalculateWordSize(row.probeLen, m);
      EXPECT_EQ(w, row.byMismatches[static_cast<std::size_t>(m)].first);
      EXPECT_EQ(CalculateHitCutoff(row.probeLen, w, m), row.byMismatches[static_cast<std::size_t>(m)].second);
    }
  }
}

TEST(WordRules, EdgeCases) {
  EXPECT_EQ(CalculateWordSize(12, 0), 9);
  EXPECT_EQ(CalculateHitCutoff(12, 9, 0), 4);
  EXPECT_EQ(CalculateWordSize(7, 0), 7);  // the whole probe is one word
  EXPECT_EQ(CalculateHitCutoff(7, 7, 0), 1);
  // Mismatches at or above the probe length: one empty word, every start a candidate.
  EXPECT_EQ(CalculateWordSize(6, 6), 0);
  EXPECT_EQ(CalculateWordSize(6, 40), 0);
  EXPECT_EQ(CalculateHitCutoff(6, 0, 6), 0);
  EXPECT_EQ(CalculateWordSize(0, 0), 0);
  EXPECT_EQ(CalculateHitCutoff(0, 0, 0), 0);
  EXPECT_EQ(CalculateWordSize(10, -1), 0);
  EXPECT_EQ(CalculateHitCutoff(8, 9, 0), 0);  // a word longer than the probe
}

TEST(WordRules, NumChainsIsFourToTheWordSize) {
  EXPECT_EQ(GetNumChains(0), 1);
  EXPECT_EQ(GetNumChains(1), 4);
  EXPECT_EQ(GetNumChains(5), 1024);
  EXPECT_EQ(GetNumChains(9), 262144);
}

TEST(WordRules, SearchBadBasesAcceptsOnlyUpperCaseBases) {
  EXPECT_FALSE(SearchBadBases(""));
  EXPECT_FALSE(SearchBadBases("ACGT"));
  EXPECT_TRUE(SearchBadBases("ACGN"));
  EXPECT_TRUE(SearchBadBases("acgt"));
  EXPECT_TRUE(SearchBadBases("AC-T"));
  EXPECT_TRUE(SearchBadBases("ACGU"));
}

}  // namespace
}  // namespace dnasuite
