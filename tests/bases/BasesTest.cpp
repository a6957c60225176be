/*
 * Checks the base helpers against tables written out in the tests: which bytes count as bases and
 * which pairs pair, the two reverse complements, the complements of ambiguity letters taken as
 * sets of partners, word numbers and mark counts. Each test runs its table in a loop, with the
 * failing letter or case named by SCOPED_TRACE or a streamed message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "bases/Bases.h"

namespace dnasuite::bases {
namespace {

TEST(Bases, OnlyUpperCaseACGTAreBasesAndPair) {
  // Every byte value is tried, so a signed char's negative values are covered too.
  for (int c = 0; c < 256; ++c) {
    const char letter = static_cast<char>(c);
    const bool base = letter == 'A' || letter == 'C' || letter == 'G' || letter == 'T';
    SCOPED_TRACE(c);
    EXPECT_EQ(IsBase(letter), base);
    // Lower case and N are partners here too, and each of them must pair with nothing.
    for (const char other : std::string_view("ACGTNacgt")) {
      const bool watsonCrick = (letter == 'A' && other == 'T') || (letter == 'T' && other == 'A') ||
                               (letter == 'C' && other == 'G') || (letter == 'G' && other == 'C');
      EXPECT_EQ(Pairs(letter, other), watsonCrick) << other;
    }
  }
  EXPECT_FALSE(Pairs('N', '\0'));
  for (std::uint8_t code = 0; code < 4; ++code) EXPECT_EQ(Code(kLetters[code]), code);
}

// The two reverse complements part only on a letter without a Watson-Crick partner.
TEST(Bases, ReverseComplementsDifferOnlyWhereALetterHasNoPartner) {
  struct TCase {
    std::string_view text;
    std::string_view search;     // ReverseComplement
    std::string_view ambiguity;  // AmbiguityReverseComplement
  };
  // The last case holds a '\0' and lower case: the plain reverse complement keeps letters without
  // a partner, and the ambiguity one turns them into '\0'.
  const TCase cases[] = {
      {"", "", ""},
      {"AACGT", "ACGTT", "ACGTT"},
      {"ANRYKMBVDHSWX", "XWSHDVBMKYRNT", "XWSDHBVKMRYNT"},
      {std::string_view("ac-G\0", 5), std::string_view("\0C-ca", 5), std::string_view("\0C\0\0\0", 5)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(ReverseComplement(c.text), c.search);
    // The output starts non-empty, so the check also shows that the call replaces what was there
    // rather than appending to it.
    std::string out = "left over";
    AmbiguityReverseComplement(c.text, out);
    EXPECT_EQ(out, c.ambiguity);
  }
}

TEST(Bases, AmbiguityLettersAreTheirOwnSetsComplemented) {
  // Each letter's set of bases, and the set its complement must stand for.
  const std::pair<char, std::string_view> kSets[] = {{'A', "A"},   {'C', "C"},   {'G', "G"},   {'T', "T"},
                                                     {'R', "AG"},  {'Y', "CT"},  {'K', "GT"},  {'M', "AC"},
                                                     {'S', "CG"},  {'W', "AT"},  {'B', "CGT"}, {'D', "AGT"},
                                                     {'H', "ACT"}, {'V', "ACG"}, {'N', "ACGT"}};
  // "?" matches no set, so a complement outside the table fails the comparison.
  auto setOf = [&](char letter) {
    for (const auto& [l, set] : kSets)
      if (l == letter) return std::string(set);
    return std::string("?");
  };
  for (const auto& [letter, set] : kSets) {
    std::string partners;
    for (const char b : set) partners += Partner(b);
    // Sorting the partners lets them match the table's sets, which are written in ACGT order.
    std::string complementSet = setOf(AmbiguityComplement(letter));
    std::sort(partners.begin(), partners.end());
    EXPECT_EQ(complementSet, partners) << letter;
    EXPECT_EQ(IsAmbiguityLetter(letter), set.size() > 1) << letter;
  }
  EXPECT_EQ(AmbiguityComplement('X'), 'X');
  EXPECT_FALSE(IsAmbiguityLetter('X'));
  EXPECT_EQ(AmbiguityComplement('n'), '\0');
  EXPECT_EQ(AmbiguityComplement('U'), '\0');
}

TEST(Bases, WordNumberCarriesTheRightNeighboursDigitOverANonBase) {
  struct TCase {
    std::string_view word;
    std::uint32_t number;
  };
  // Each letter is two bits, with A, C, G and T as 0 to 3: ACGT gives 0*64 + 1*16 + 2*4 + 3 = 27.
  const TCase cases[] = {
      {"", 0},
      {"ACGT", 27},
      {"TTT", 63},
      {"ACNT", 31},  // read as ACTT
      {"ACTN", 28},  // a non-base at the end is A
      {"TAAAAAAAAAAAAAAA", 0xC0000000U},
      {"CTAAAAAAAAAAAAAAA", 0xC0000000U},  // only the last 16 letters count
  };
  for (const TCase& c : cases) EXPECT_EQ(WordNumber(c.word), c.number) << c.word;
}

TEST(Bases, CountMarksCountsTheEvenBits) {
  // Every value here has bits only at even positions, so a count of the even bits must equal
  // popcount.
  for (const std::uint64_t marks : {std::uint64_t{0}, kLowBits, std::uint64_t{1}, std::uint64_t{1} << 62,
                                    std::uint64_t{0x1111111111111111}, std::uint64_t{0x4000000000000001}})
    EXPECT_EQ(CountMarks(marks), std::popcount(marks)) << marks;
}

}  // namespace
}  // namespace dnasuite::bases
