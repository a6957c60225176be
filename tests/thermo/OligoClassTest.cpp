/*
 * Tests the oligo model through TTestOligo and the Oligo helper: default concentrations, base
 * composition, the reversed complement, symmetry, nearest-neighbour step counts and the numeric
 * code of a sequence. Derived values are computed on request and then kept, with a count of zero
 * counted again and a non-zero one kept. Setting a new sequence drops everything derived from the
 * old one.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestOligo.h"
#include "thermo/OligoClass.h"

namespace dnasuite {
namespace {

using testing_thermo::Oligo;
using testing_thermo::TTestOligo;

TEST(OligoClassTest, NewModelHasDefaultConcentrationsAndNoSequence) {
  TTestOligo oligo;
  EXPECT_DOUBLE_EQ(oligo.Na(), 0.115);
  EXPECT_DOUBLE_EQ(oligo.Conc(), 0.001);
  EXPECT_EQ(oligo.Len(), 0);
  EXPECT_EQ(oligo.Sequence(), "");
}

TEST(OligoClassTest, EmptySequence) {
  TTestOligo oligo = Oligo("");
  EXPECT_EQ(oligo.Len(), 0);
  EXPECT_EQ(oligo.GetXAT(), 0.0);
  EXPECT_EQ(oligo.GetXGC(), 0.0);
  EXPECT_EQ(oligo.GetComplement(), "");
  EXPECT_EQ(oligo.GetRecNN(), TRecNN{});
  EXPECT_EQ(oligo.GetSymmetry(), TypeSymmetry::SELF_COM);
}

TEST(OligoClassTest, CompositionCountsBasesAndAmbiguityLetters) {
  // X, U and lower case count nowhere but in the length.
  TTestOligo oligo = Oligo("AATGCNRXUa");
  EXPECT_EQ(oligo.GetATcontent(), 3);
  EXPECT_EQ(oligo.GetGCcontent(), 2);
  EXPECT_EQ(oligo.GetOtherBases(), 2);
  EXPECT_DOUBLE_EQ(oligo.GetXAT(), 0.3);
  EXPECT_DOUBLE_EQ(oligo.GetXGC(), 0.2);
}

TEST(OligoClassTest, ZeroCountIsRecomputedThroughTheOverride) {
  // A zero count reads as not yet computed, so each of the two GetATcontent calls on GGCC reruns
  // the composition. The GC count of 4 is then kept.
  TTestOligo oligo = Oligo("GGCC");
  EXPECT_EQ(oligo.GetATcontent(), 0);
  EXPECT_EQ(oligo.GetATcontent(), 0);
  EXPECT_EQ(oligo.CompositionRuns, 2);
  EXPECT_EQ(oligo.GetGCcontent(), 4);
  EXPECT_EQ(oligo.CompositionRuns, 2);  // a non-zero count is kept
}

TEST(OligoClassTest, Complement) {
  // The complement is read backwards: AACG complements to TTGC and reverses to CGTT. A lower-case
  // letter becomes a NUL byte.
  EXPECT_EQ(Oligo("AACG").GetComplement(), "CGTT");
  EXPECT_EQ(Oligo("ANGR").GetComplement(), "YCNT");
  EXPECT_EQ(Oligo("AcG").GetComplement(), std::string("C\0T", 3));
  EXPECT_EQ(Oligo("BDHKMSVWX").GetComplement(), "XWBSKMDHV");
}

TEST(OligoClassTest, Symmetry) {
  EXPECT_EQ(Oligo("ACGT").GetSymmetry(), TypeSymmetry::SELF_COM);
  EXPECT_EQ(Oligo("AACG").GetSymmetry(), TypeSymmetry::NON_SELF);
}

TEST(OligoClassTest, NewSequenceForgetsEverythingDerived) {
  TTestOligo oligo = Oligo("AACGTT");
  oligo.GetRecNN();
  oligo.GetATcontent();
  // After the new sequence, the complement, the step counts and the composition are all derived
  // again from "GG".
  oligo.SetOligonucleotide("GG");
  EXPECT_EQ(oligo.Len(), 2);
  EXPECT_EQ(oligo.GetComplement(), "CC");
  TRecNN expected;
  expected.NCCGG = 1;
  EXPECT_EQ(oligo.GetRecNN(), expected);
  EXPECT_EQ(oligo.GetATcontent(), 0);
}

TEST(OligoClassTest, InvertSequence) {
  TTestOligo oligo = Oligo("ACGGT");
  // InvertSequence reverses its argument without complementing it, and GetInverted gives the
  // stored sequence reversed.
  EXPECT_EQ(oligo.InvertSequence("AACG"), "GCAA");
  EXPECT_EQ(oligo.GetInverted(), "TGGCA");
}

TEST(OligoClassTest, NearestNeighbourCounts) {
  TTestOligo oligo = Oligo("AACGTT");
  TRecNN expected;
  // The steps of AACGTT are AA, AC, CG, GT and TT. AA and TT both count under NAATT, AC and GT
  // under NACGT, and CG once.
  expected.NAATT = 2;
  expected.NACGT = 2;
  expected.NCGCG = 1;
  EXPECT_EQ(oligo.GetRecNN(), expected);
  EXPECT_EQ(oligo.GetRecNN(), expected);  // counted once, not added again

  // Steps holding another letter are not counted; one letter has no step.
  TRecNN onlyGC;
  onlyGC.NGCGC = 1;
  // Of the steps GC, CN and NA, only GC holds no other letter.
  EXPECT_EQ(Oligo("GCNA").GetRecNN(), onlyGC);
  EXPECT_EQ(Oligo("A").GetRecNN(), TRecNN{});
}

TEST(OligoClassTest, IncNNCoversAllSixteenDinucleotides) {
  TTestOligo oligo;
  const struct {
    const char* nn;
    int TRecNN::*counter;
  } cases[] = {
      {"AA", &TRecNN::NAATT}, {"TT", &TRecNN::NAATT}, {"CC", &TRecNN::NCCGG}, {"GG", &TRecNN::NCCGG},
      {"AT", &TRecNN::NATAT}, {"TA", &TRecNN::NTATA}, {"CG", &TRecNN::NCGCG}, {"GC", &TRecNN::NGCGC},
      {"AC", &TRecNN::NACGT}, {"GT", &TRecNN::NACGT}, {"CA", &TRecNN::NCATG}, {"TG", &TRecNN::NCATG},
      {"AG", &TRecNN::NAGCT}, {"CT", &TRecNN::NAGCT}, {"GA", &TRecNN::NGATC}, {"TC", &TRecNN::NGATC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nn);
    TRecNN expected;
    // The pointer to member sets just the one counter that the dinucleotide should raise.
    expected.*c.counter = 1;
    EXPECT_EQ(oligo.IncNN(c.nn, TRecNN{}), expected);
  }
  // A step holding N and a string of three letters both leave the counts as they were.
  EXPECT_EQ(oligo.IncNN("AN", TRecNN{}), TRecNN{});
  EXPECT_EQ(oligo.IncNN("ACG", TRecNN{}), TRecNN{});
}

TEST(OligoClassTest, SequenceToNumeric) {
  TTestOligo oligo;
  const struct {
    const char* seq;
    std::int32_t code;
  } cases[] = {
      {"AC", 1},
      {"CA", 4},
      {"ACGT", 27},
      {"TTTT", 255},
      {"AAAA", 0},
      {"NC", 5},
      {"ACTG", 30},
      {"GTCA", 180},
      {"CN", 4},
      {"", 0},
      // Sixteen letters fill 32 bits; T at the front sets the sign bit.
      {"TAAAAAAAAAAAAAAA", -1073741824},
  };
  // Each base takes two bits (A 0, C 1, G 2, T 3), with the first letter highest: ACGT gives 0·64
  // + 1·16 + 2·4 + 3 = 27.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seq);
    EXPECT_EQ(oligo.SequenceToNumeric(c.seq), c.code);
  }
}

TEST(OligoClassTest, LongSequenceIsNotTruncated) {
  const std::string sequence = std::string(200, 'A') + std::string(100, 'C');
  TTestOligo oligo = Oligo(sequence);
  // All 300 letters are kept. There are 199 AA steps and 99 CC steps, and the single AC step at
  // the join counts under NACGT.
  EXPECT_EQ(oligo.Len(), 300);
  EXPECT_EQ(oligo.GetATcontent(), 200);
  EXPECT_EQ(oligo.GetComplement(), std::string(100, 'G') + std::string(200, 'T'));
  TRecNN expected;
  expected.NAATT = 199;
  expected.NCCGG = 99;
  expected.NACGT = 1;
  EXPECT_EQ(oligo.GetRecNN(), expected);
}

}  // namespace
}  // namespace dnasuite
