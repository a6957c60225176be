/*
 * Checks TDNAoligoMismatch, a sequence object that also holds an oligonucleotide object, given two
 * energy files, and compares it base by base with sites of the held sequence. An oligo is cut from
 * the target only if all its characters are in the accepted set. A similarity record scores the
 * oligo against a site on the direct strand, the complementary strand or both, and a search walks
 * start positions until one meets the chosen criterion. Settings such as the checked strands, G–T
 * permission and thresholds stay on the matcher between calls, so each case sets what it relies
 * on.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "seqmodel/OligoMatching.h"

namespace dnasuite {
namespace {

// DNASUITE_ENERGY_DIR must be defined when this test is compiled; every matcher here is built from
// these two files.
const std::string kNNFile = std::string(DNASUITE_ENERGY_DIR) + "/NNdata2.thm";
const std::string kInitFile = std::string(DNASUITE_ENERGY_DIR) + "/InitialVal.thm";

TEST(DNAoligoMismatch, StartsAsAnEmptySequenceWithAReadyModel) {
  TDNAoligoMismatch matcher(kNNFile, kInitFile);
  EXPECT_EQ(matcher.GetDNALength(), 0);
  EXPECT_EQ(matcher.FileName(), "none");
  EXPECT_EQ(matcher.FileFormat(), TFileFormat::ffUnknown);
  EXPECT_EQ(matcher.ShapeMol(), TShapeMol::Linear);
  EXPECT_EQ(matcher.IndexDNA(), 1);
  // A new matcher points at its own oligonucleotide.
  EXPECT_EQ(matcher.Address(), &matcher.Oligo());
  EXPECT_EQ(matcher.CheckOn(), TCheckOn::Both);
  EXPECT_FALSE(matcher.PermittedGT());
  EXPECT_EQ(matcher.LenOligo(), 0);
  EXPECT_EQ(matcher.OligoIndexDNA(), 0);
  EXPECT_EQ(matcher.SimilCriteria(), TSimilCriteria::NoSimBases);

  TBases expected;
  // Fourteen letters are accepted: A, C, G, T and the ambiguity letters other than D.
  for (char c : std::string("ACGTBHKMNRSVWY")) expected.set(static_cast<unsigned char>(c));
  EXPECT_EQ(matcher.Bases(), expected);

  EXPECT_EQ(matcher.Oligo().InitFileSrc(), kInitFile);
  EXPECT_EQ(matcher.Oligo().Sequence(), "");
}

TEST(DNAoligoMismatch, MissingEnergyFilesAreReportedAndTheMatcherIsBuilt) {
  const std::string missing = testing::TempDir() + "no_such_energy_file.thm";
  testing::internal::CaptureStdout();
  // A missing energy file does not stop construction; the fault goes to ReadFaults and the matcher
  // still cuts sections.
  TDNAoligoMismatch matcher(missing, kInitFile);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");  // the program says it
  EXPECT_EQ(matcher.Oligo().ReadFaults(), std::vector<std::string>{"Cannot open file " + missing});
  matcher.SetSequence("ACGT");
  EXPECT_EQ(matcher.GetSection(2, 2), "CG");
}

TEST(DNAoligoMismatch, LoadsTargetsLikeTheSequenceClass) {
  // The process id keeps the file name apart between test processes sharing the temporary
  // directory.
  const std::string path = testing::TempDir() + "dnaoligo_target_" + std::to_string(::getpid()) + ".fa";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(">target one\nacgtn\nACGT\n", f);
    std::fclose(f);
  }
  TDNAoligoMismatch matcher(kNNFile, kInitFile);
  matcher.Clear();
  ASSERT_TRUE(matcher.LoadFromFile(path, std::cout));
  EXPECT_EQ(matcher.Name(), ">target one");
  EXPECT_EQ(matcher.Sequence(), "ACGTNACGT");
  // The single N is the only base outside A, C, G and T.
  EXPECT_EQ(matcher.GetOtherBases(), 1);
  // Positions 6 to 9 hold ACGT, whose reversed complement is ACGT again.
  EXPECT_EQ(matcher.GetComplementarySection(6, 4), "ACGT");
}

TEST(DNAoligoMatcher, GetOligoCutsOnlyAcceptedCharacters) {
  TDNAoligoMismatch matcher(kNNFile, kInitFile);
  // Every case cuts 4 characters from the given position.
  matcher.SetLenOligo(4);
  struct TCase {
    std::string Sequence;
    std::int32_t Position;
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {"ACGD", 1, ""},  // D is not among the accepted characters
      {"ACGN", 1, "ACGN"},     {"TTACGRYT", 3, "ACGR"},
      {"TTACGRYT", 5, "GRYT"}, {"TTACGRYT", 6, ""},  // runs past the end
      {"ACGU", 1, ""},         {"acgt", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sequence + " @" + std::to_string(c.Position));
    matcher.SetSequence(c.Sequence);
    EXPECT_EQ(matcher.GetOligo(c.Position), c.Expected);
    // The position is stored even when the cut is refused.
    EXPECT_EQ(matcher.OligoIndexDNA(), c.Position);
  }
}

TEST(DNAoligoMatcher, SymbolsAndBaseSimilarity) {
  TDNAoligoMismatch matcher(kNNFile, kInitFile);
  // Scores 0, 1 and 2 have the symbols blank, '.' and ':'; any other index gives '\0'.
  EXPECT_EQ(matcher.GetSymbol(0), ' ');
  EXPECT_EQ(matcher.GetSymbol(1), '.');
  EXPECT_EQ(matcher.GetSymbol(2), ':');
  EXPECT_EQ(matcher.GetSymbol(3), '\0');

  struct TCase {
    char Oligo;
    char DNA;
    std::int32_t Similarity;  // G-T pairs not permitted
    std::int32_t SimilarityGT;
    std::int32_t Pair;
    std::int32_t PairGT;
  };
  // Permitting G–T raises G against A and T against C to 1 in similarity and G–T, T–G pairs to 1;
  // ambiguity letters score 2 where they can stand for a match, while lower case and '_' score 0.
  const std::vector<TCase> cases = {
      {'G', 'A', 0, 1, 0, 0}, {'R', 'G', 2, 2, 0, 0}, {'_', '_', 0, 0, 0, 0},
      {'A', 'T', 0, 0, 2, 2}, {'G', 'T', 0, 0, 0, 1}, {'T', 'C', 0, 1, 0, 0},
      {'T', 'G', 0, 0, 0, 1}, {'N', 'A', 2, 2, 2, 2}, {'A', 'a', 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((std::string{c.Oligo, '/', c.DNA}));
    // Both settings are tried on one matcher, so G–T permission is set before each pair of checks.
    matcher.SetPermittedGT(false);
    EXPECT_EQ(matcher.CheckBaseSimilarity(c.Oligo, c.DNA), c.Similarity);
    EXPECT_EQ(matcher.CheckBasePair(c.Oligo, c.DNA), c.Pair);
    matcher.SetPermittedGT(true);
    EXPECT_EQ(matcher.CheckBaseSimilarity(c.Oligo, c.DNA), c.SimilarityGT);
    EXPECT_EQ(matcher.CheckBasePair(c.Oligo, c.DNA), c.PairGT);
  }
}

TEST(DNAoligoMatcher, SimilarityOnBothStrands) {
  TDNAoligoMismatch matcher(kNNFile, kInitFile);
  matcher.SetSequence("GGACGTTAGG");
  matcher.Oligo().SetOligonucleotide("ACGA");

  // Direct: ACGT at 3 against ACGA, one mismatch at the end. Complementary: the site read
  // backwards is TGCA, complemented ACGT: pairs A, C, G, then A against A does not.
  TRecSimilarity rec = matcher.GetSimilarity(3);
  EXPECT_EQ(rec.Position, 3);
  EXPECT_EQ(rec.Direct, 3);
  EXPECT_EQ(rec.PatternDir,
            ":::"
            " ");
  // BlockDir is the longest run of similar bases, here the first three.
  EXPECT_EQ(rec.BlockDir, 3);
  EXPECT_EQ(rec.Complement, 3);
  EXPECT_EQ(rec.PatternCom,
            ":::"
            " ");
  EXPECT_EQ(rec.BlockCom, 3);

  // At 4 none of C/A, G/C, T/G, T/A are similar, so with mismatches shown as symbols the pattern
  // is the site's own bases.
  matcher.SetMismatchAsSymbol(true);
  matcher.SetCheckOn(TCheckOn::Dire);
  rec = matcher.GetSimilarity(4);  // CGTT against ACGA
  EXPECT_EQ(rec.PatternDir, "CGTT");
  EXPECT_EQ(rec.Direct, 0);
  // Checking only the direct strand leaves the complementary part empty.
  EXPECT_EQ(rec.PatternCom, "");
  EXPECT_EQ(rec.Complement, 0);

  // An oligonucleotide that does not fit, or no oligonucleotide at all: Position only.
  for (std::int32_t position : {8, 0}) {
    // At 8 the site would run to 11, past the length 10; 0 lies before the start.
    rec = matcher.GetSimilarity(position);
    EXPECT_EQ(rec.Position, position);
    EXPECT_EQ(rec.Direct, 0);
    EXPECT_EQ(rec.PatternDir, "");
  }
  matcher.SetAddress(nullptr);
  EXPECT_EQ(matcher.GetSimilarity(1).PatternDir, "");
}

TEST(DNAoligoMatcher, SearchAcceptsTheFirstPositionMeetingTheCriterion) {
  TDNAoligoMismatch matcher(kNNFile, kInitFile);
  // Direct strand only. At 1 the oligo AAAA meets ATAT: 2 similar bases, runs of 1.
  // At 3 it meets ATAA: 3 similar bases, a run of 2. At 9, CAAA: 3 in a run of 3.
  matcher.SetSequence("ATATAAGCCAAATCCC");
  matcher.Oligo().SetOligonucleotide("AAAA");
  matcher.SetCheckOn(TCheckOn::Dire);
  matcher.SetMinBasesSim(2);
  matcher.SetMinBlockSize(2);

  struct TCase {
    TSimilCriteria Criteria;
    std::int32_t MinBases;
    std::int32_t MinBlock;
    std::int32_t Expected;  // 0: nothing accepted
  };
  // A threshold of 9 cannot be met by a 4-base oligo, so it switches that criterion off and
  // BothCrit accepts on the other one alone; no site holds four A, so the last case finds nothing.
  const std::vector<TCase> cases = {
      {TSimilCriteria::NoSimBases, 2, 9, 1}, {TSimilCriteria::BlockSize, 9, 2, 3},  // ATAA at 3: run of 2
      {TSimilCriteria::BlockSize, 9, 3, 9},  {TSimilCriteria::BothCrit, 9, 3, 9},   // block size alone
      {TSimilCriteria::BothCrit, 3, 9, 3},  // similar bases alone: ATAA has 3
      {TSimilCriteria::NoSimBases, 4, 9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "criteria " << static_cast<int>(c.Criteria) << " bases " << c.MinBases
                                    << " block " << c.MinBlock);
    matcher.SetSimilCriteria(c.Criteria);
    matcher.SetMinBasesSim(c.MinBases);
    matcher.SetMinBlockSize(c.MinBlock);
    // The search covers the whole target, 1 to 16.
    const TRecSimilarity rec = matcher.SearchSimilarity(1, matcher.GetDNALength());
    EXPECT_EQ(rec.Position, c.Expected);
    if (c.Expected == 0) {
      EXPECT_EQ(rec.Direct, 0);
      EXPECT_EQ(rec.PatternDir, "");
    }
  }

  // The end bound: the last start tried is endDNA - L + 1.
  matcher.SetSimilCriteria(TSimilCriteria::BlockSize);
  matcher.SetMinBlockSize(3);
  // With L = 4 an end of 11 tries starts up to 8 and misses the site at 9; an end of 12 reaches
  // it.
  EXPECT_EQ(matcher.SearchSimilarity(1, 11).Position, 0);
  EXPECT_EQ(matcher.SearchSimilarity(1, 12).Position, 9);
}

TEST(DNAoligoMatcher, EvaluationsLookOnlyAtTheCheckedStrands) {
  TDNAoligoMismatch matcher(kNNFile, kInitFile);
  TRecSimilarity rec;
  // Direct scores of 1 fall below the thresholds of 3, complementary scores of 5 pass.
  rec.Direct = 1;
  rec.BlockDir = 1;
  rec.Complement = 5;
  rec.BlockCom = 5;
  matcher.SetMinBasesSim(3);
  matcher.SetMinBlockSize(3);
  matcher.SetCheckOn(TCheckOn::Dire);
  EXPECT_FALSE(matcher.EvaluateNoSimBases(rec));
  EXPECT_FALSE(matcher.EvaluateBlockSize(rec));
  matcher.SetCheckOn(TCheckOn::Comp);
  EXPECT_TRUE(matcher.EvaluateNoSimBases(rec));
  EXPECT_TRUE(matcher.EvaluateBlockSize(rec));
  matcher.SetCheckOn(TCheckOn::Both);
  // With both strands checked one passing strand is enough.
  EXPECT_TRUE(matcher.EvaluateNoSimBases(rec));
}

}  // namespace
}  // namespace dnasuite
