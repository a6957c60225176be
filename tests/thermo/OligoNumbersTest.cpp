/*
 * Checks the mapping between integers and sequences of a given length, read as base-4 digits with
 * A, C, G and T as 0 to 3 and the first letter as the highest digit: round trips, digits beyond
 * the four bases, and a length the mapping refuses.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestOligo.h"
#include "thermo/OligoNumbers.h"

namespace dnasuite {
namespace {

using testing_thermo::Oligo;
using testing_thermo::TTestOligo;

TEST(OligoNumbers, NumberRoundTrip) {
  TTestOligo oligo;
  // 27 = 0 x 64 + 1 x 16 + 2 x 4 + 3 spells ACGT.
  SetOligoNumber(oligo, 27, 4);
  EXPECT_EQ(oligo.Sequence(), "ACGT");
  EXPECT_EQ(OligoNumber(oligo), 27);
  EXPECT_EQ(MaxOligoNumber(oligo), 256);
  // 4^15 - 1 has every digit 3, so every letter is T.
  SetOligoNumber(oligo, 1073741823, 15);
  EXPECT_EQ(oligo.Sequence(), std::string(15, 'T'));
}

TEST(OligoNumbers, DigitOutsideTheBasesRepeatsTheLetterBefore) {
  struct TCase {
    std::int32_t number;
    int length;
    std::string sequence;
  };
  const TCase cases[] = {
      {300, 4, "XGTA"},                     // 300 = 4*64 + 2*16 + 3*4 + 0
      {1073741824, 15, "XAAAAAAAAAAAAAA"},  // 4^15: the first digit is 4, the others 0
      {-5, 2, "XX"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.number);
    TTestOligo oligo;
    SetOligoNumber(oligo, c.number, c.length);
    EXPECT_EQ(oligo.Sequence(), c.sequence);
  }
}

TEST(OligoNumbers, RefusedNumberStillChangesLength) {
  TTestOligo oligo = Oligo("ACGT");
  // At length 16 the letters stay as they were, while Len and MaxOligoNumber change.
  SetOligoNumber(oligo, 5, 16);
  EXPECT_EQ(oligo.Sequence(), "ACGT");
  EXPECT_EQ(oligo.Len(), 16);
  EXPECT_EQ(MaxOligoNumber(oligo), 0);
  // The stale length reads no letter past the sequence.
  EXPECT_EQ(oligo.GetComplement(), "ACGT");
  EXPECT_EQ(oligo.GetATcontent(), 2);
}

}  // namespace
}  // namespace dnasuite
