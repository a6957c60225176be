#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "seqmodel/SectionSearch.h"

namespace dnasuite {
namespace {

TDNAClass WithSequence(std::string seq) {
  TDNAClass dna;
  dna.SetSequence(std::move(seq));
  return dna;
}

TEST(SectionSearch, InvertedSectionIsTheSectionReadBackwards) {
  TDNAClass dna = WithSequence("AACG");
  EXPECT_EQ(GetInvSection(dna, 1, 4), "GCAA");
}

struct TSearchCase {
  std::string Sequence;
  std::string Pattern;
  std::int32_t Begin;
  std::int32_t End;
  std::int32_t Expected;
};

TEST(SectionSearch, BruteSearchHonoursAmbiguityAndBounds) {
  const std::vector<TSearchCase> cases = {
      {"TTGA", "GN", 1, 4, 3},    {"TTTT", "GN", 1, 4, 0},
      {"TTGA", "GN", 0, 4, -1},   {"TTGA", "GN", 1, 5, -1},
      {"TTGA", "GN", 3, 2, -1},   {"ACGTACGT", "ACG", 2, 2, 5},  // the scan runs past endDNA
      {"ACGTACGT", "", 3, 4, 3},  {"AAGAAG", "AAR", 2, 6, 4},    // restarts one past the failed start
      {"ACNGT", "ACGA", 1, 5, 0}, {"ACNGT", "ACAG", 1, 5, 1},    // N in the target matches any base
      {"AC_GT", "C_G", 1, 5, 2},  {"ACAGT", "C_G", 1, 5, 0},
      {"acgt", "ACGT", 1, 4, 0},  // lower case is not a base
      {"ACGT", "ACGTA", 1, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sequence + " / " + c.Pattern);
    TDNAClass dna = WithSequence(c.Sequence);
    EXPECT_EQ(BruteSearchOf(dna, c.Pattern, c.Begin, c.End), c.Expected);
  }
}

}  // namespace
}  // namespace dnasuite
