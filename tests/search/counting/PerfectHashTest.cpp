/*
 * Checks that PerfectHash reads a word as a base-four number with A, C, G, T as digits 0 to 3, and
 * what any other character hashes to.
 */
#include <gtest/gtest.h>

#include "search/counting/PerfectHash.h"

namespace dnasuite {
namespace {

TEST(PerfectHash, ReadsTheWordInBaseFour) {
  // ACGT is 0·64 + 1·16 + 2·4 + 3 = 27.
  EXPECT_EQ(PerfectHash("ACGT"), 27);
  EXPECT_EQ(PerfectHash("TTT"), 63);
  EXPECT_EQ(PerfectHash(""), 0);
  EXPECT_EQ(PerfectHash("TTTTTTTTT"), 262143);
}

TEST(PerfectHash, OtherCharactersRepeatTheDigitToTheirRight) {
  EXPECT_EQ(PerfectHash("ACNT"), PerfectHash("ACTT"));
  EXPECT_EQ(PerfectHash("ACGN"), PerfectHash("ACGA"));  // last character: digit 0
  EXPECT_EQ(PerfectHash("cG"), PerfectHash("GG"));      // lower case is not a base
  EXPECT_EQ(PerfectHash("NNT"), PerfectHash("TTT"));
}

}  // namespace
}  // namespace dnasuite
