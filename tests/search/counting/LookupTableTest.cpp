/*
 * Tests the word table. MakeLookupTable fills a TLookupTable of GetNumChains(w) chains, one per
 * word hash, with the 1-based start of every w-letter word made only of bases. The table is read
 * in one of two ways: whole through Chain, or one entry at a time with the First, GetPosition and
 * Next cursor. The cursor's Status tells whether the entry just read was the chain's last. Each
 * test builds its own table, fills it and reads it back.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "search/counting/LookupTable.h"
#include "search/counting/PerfectHash.h"
#include "search/counting/WordRules.h"
#include "seqmodel/DNAClass.h"

namespace dnasuite {
namespace {

// Reads a chain through the cursor, checking the status after each read.
std::vector<std::uint32_t> ReadChain(TLookupTable& table, std::int32_t index) {
  std::vector<std::uint32_t> positions;
  table.First(index);
  while (table.Status() != TStatus::EOL) {
    positions.push_back(table.GetPosition());
    // Status is checked after GetPosition because it turns EOL as soon as the last entry has been
    // read, not on the following Next. A chain of three therefore reads READING, READING, EOL.
    EXPECT_EQ(table.Status(),
              table.Chain(index).size() == positions.size() ? TStatus::EOL : TStatus::READING);
    table.Next();
  }
  return positions;
}

TEST(LookupTable, ChainsListPositionsInAscendingOrder) {
  // ACG starts at 5, 12 and 40.
  std::string target(45, 'T');
  // Positions are 1-based, so the word at p is written from string index p - 1.
  for (const std::size_t p : {5, 12, 40}) target.replace(p - 1, 3, "ACG");
  TLookupTable table(GetNumChains(3));
  MakeLookupTable(target, 3, table);
  EXPECT_EQ(ReadChain(table, PerfectHash("ACG")), (std::vector<std::uint32_t>{5, 12, 40}));
  const auto chain = table.Chain(PerfectHash("ACG"));
  EXPECT_EQ(std::vector<std::uint32_t>(chain.begin(), chain.end()), (std::vector<std::uint32_t>{5, 12, 40}));
  // Forty-five letters hold 43 words of three.
  EXPECT_EQ(table.Size(), target.size() - 2);  // every word of an all-base target
}

TEST(LookupTable, CursorStatesOnEmptyAndSingleChains) {
  TLookupTable table(GetNumChains(2));
  MakeLookupTable("ACGT", 2, table);
  table.First(PerfectHash("TT"));
  EXPECT_EQ(table.Status(), TStatus::EOL);
  table.First(PerfectHash("CG"));
  EXPECT_EQ(table.Status(), TStatus::ONFIRST);
  EXPECT_EQ(table.GetPosition(), 2U);
  // With a single entry, ONFIRST turns straight to EOL at that one read.
  EXPECT_EQ(table.Status(), TStatus::EOL);
  table.Next();
  EXPECT_EQ(table.GetPosition(), 0U);  // past the end
  EXPECT_EQ(table.Status(), TStatus::EOL);
  // Hashes outside 0..15, the range for two-letter words, give an empty chain rather than failing.
  table.First(-1);
  EXPECT_EQ(table.Status(), TStatus::EOL);
  table.First(16);
  EXPECT_EQ(table.Status(), TStatus::EOL);
}

TEST(LookupTable, TargetShorterThanTheWordGivesAnEmptyTable) {
  TLookupTable table(GetNumChains(5));
  MakeLookupTable("ACGT", 5, table);
  EXPECT_EQ(table.Size(), 0U);
  for (std::int32_t h = 0; h < table.NumChains(); ++h) ASSERT_TRUE(table.Chain(h).empty());
}

TEST(LookupTable, WordSizeZeroHoldsEveryPositionOnePastTheEnd) {
  TLookupTable table(GetNumChains(0));
  // Word size zero keeps one chain, hash 0, holding every start from 1 to n + 1 whatever the
  // letters. Five letters give six entries, and an empty target gives one.
  MakeLookupTable("ACNGT", 0, table);
  EXPECT_EQ(ReadChain(table, 0), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  MakeLookupTable("", 0, table);
  EXPECT_EQ(ReadChain(table, 0), (std::vector<std::uint32_t>{1}));
}

TEST(LookupTable, WordsOverlappingANonBaseAreLeftOut) {
  TLookupTable table(GetNumChains(3));
  MakeLookupTable("ACGTNACGTaCG", 3, table);
  // Words at 1, 2 and 6, 7 only; the N at 5 and the a at 10 break every word over them.
  EXPECT_EQ(ReadChain(table, PerfectHash("ACG")), (std::vector<std::uint32_t>{1, 6}));
  EXPECT_EQ(ReadChain(table, PerfectHash("CGT")), (std::vector<std::uint32_t>{2, 7}));
  EXPECT_EQ(table.Size(), 4U);
}

// Every position against a table filled word by word, screened as each word would be.
TEST(LookupTable, MatchesAWordByWordBuildOnRandomTargets) {
  std::mt19937 rng(20240611);
  // N is one letter in 17, so most words are kept and some are broken.
  const std::string letters = "ACGTACGTACGTACGTN";
  for (int round = 0; round < 30; ++round) {
    const std::int32_t w = static_cast<std::int32_t>(rng() % 6) + 1;
    std::string target(rng() % 300, 'A');
    for (char& c : target) c = letters[rng() % letters.size()];
    SCOPED_TRACE("w=" + std::to_string(w) + " target=" + target);
    TLookupTable table(GetNumChains(w));
    MakeLookupTable(target, w, table);
    std::vector<std::vector<std::uint32_t>> expected(static_cast<std::size_t>(GetNumChains(w)));
    // Every 1-based start whose word fits, that is i + w - 1 <= n, screened and hashed as
    // MakeLookupTable should.
    for (std::int32_t i = 1; i + w - 1 <= static_cast<std::int32_t>(target.size()); ++i) {
      const std::string word = target.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(w));
      if (!SearchBadBases(word))
        expected[static_cast<std::size_t>(PerfectHash(word))].push_back(static_cast<std::uint32_t>(i));
    }
    for (std::int32_t h = 0; h < table.NumChains(); ++h) {
      const auto chain = table.Chain(h);
      ASSERT_EQ(std::vector<std::uint32_t>(chain.begin(), chain.end()), expected[static_cast<std::size_t>(h)])
          << h;
    }
  }
}

TEST(LookupTable, ReadsTheSequenceOfADNAObject) {
  TDNAClass dna;
  dna.SetSequence("TTTTACGTTGCATTTT");
  TLookupTable table(GetNumChains(8));
  // MakeLookupTable also takes a TDNAClass and indexes its sequence.
  MakeLookupTable(dna, 8, table);
  EXPECT_EQ(ReadChain(table, PerfectHash("ACGTTGCA")), (std::vector<std::uint32_t>{5}));
}

TEST(LookupTable, RefusesATableOfTheWrongSize) {
  TLookupTable table(GetNumChains(3));
  // A table of 4^3 chains is refused for four-letter words.
  EXPECT_THROW(MakeLookupTable("ACGT", 4, table), std::invalid_argument);
  // Chain counts above kMaxChains or below zero are refused when the table is constructed.
  EXPECT_THROW(TLookupTable(TLookupTable::kMaxChains + 1), std::invalid_argument);
  EXPECT_THROW(TLookupTable(-1), std::invalid_argument);
}

}  // namespace
}  // namespace dnasuite
