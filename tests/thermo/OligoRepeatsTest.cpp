/*
 * Checks SearchRepeats on four-base test oligos, including a window of zero and one longer than
 * the sequence.
 */
#include <gtest/gtest.h>

#include "TestOligo.h"
#include "thermo/OligoRepeats.h"

namespace dnasuite {
namespace {

using testing_thermo::Oligo;

TEST(OligoRepeats, SearchRepeats) {
  EXPECT_EQ(SearchRepeats(Oligo("ACAC"), 2), 2);
  EXPECT_EQ(SearchRepeats(Oligo("ACGT"), 2), 0);
  EXPECT_EQ(SearchRepeats(Oligo("AAAA"), 3), 2);
  // A zero window and a window longer than the sequence both give zero.
  EXPECT_EQ(SearchRepeats(Oligo("ACGT"), 0), 0);
  EXPECT_EQ(SearchRepeats(Oligo("ACGT"), 5), 0);
}

}  // namespace
}  // namespace dnasuite
