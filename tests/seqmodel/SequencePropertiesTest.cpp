/*
 * Checks that a default-constructed TDNAClass reports the internal origin and zero molecular
 * weight on both strands.
 */
#include <gtest/gtest.h>

#include "seqmodel/SequenceProperties.h"

namespace dnasuite {
namespace {

TEST(SequenceProperties, EverySequenceIsInternalWithNoWeight) {
  const TDNAClass dna;
  EXPECT_EQ(Origin(dna), TOrigin::intDB);
  EXPECT_EQ(MolWeight(dna).Direct, 0);
  EXPECT_EQ(MolWeight(dna).Complementary, 0);
}

}  // namespace
}  // namespace dnasuite
