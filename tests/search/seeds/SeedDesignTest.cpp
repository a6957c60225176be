#include "search/seeds/SeedDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>

namespace dnasuite {
namespace {

TEST(DesignSeeds, EveryDesignAvoidsEveryMismatchPattern) {
  for (std::int32_t length = 1; length <= 32; ++length) {
    for (std::int32_t m = 0; m < std::min(length, 7); ++m) {
      SCOPED_TRACE("length " + std::to_string(length) + ", " + std::to_string(m) + " mismatches");
      const TSeedDesign& design = DesignSeeds(length, m);
      EXPECT_TRUE(CoversEveryMismatchPattern(design));
      // Never lighter than plain pieces.
      EXPECT_GE(design.Weight, std::min(length / (m + 1), 11));
      for (const std::uint32_t shape : design.Shapes) EXPECT_EQ(std::popcount(shape), design.Weight);
    }
  }
}

TEST(DesignSeeds, PiecesLongerThanTheHeaviestSeedReadEveryStepthPosition) {
  // (length, mismatches, step): a piece of p >= 11 bases holds the 11-base seed at p - 10
  // offsets; shorter pieces keep every position.
  const struct {
    std::int32_t Length, Mismatches, Step;
  } cases[] = {{8, 0, 1},  {11, 0, 1}, {12, 0, 2}, {20, 0, 10}, {32, 0, 22},
               {20, 1, 1}, {23, 1, 1}, {24, 1, 2}, {32, 1, 6},  {32, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.Length) + ", " + std::to_string(c.Mismatches) + " mismatches");
    const TSeedDesign& design = DesignSeeds(c.Length, c.Mismatches);
    EXPECT_EQ(design.Step, c.Step);
    if (c.Step > 1) {
      EXPECT_EQ(design.Weight, 11);
      EXPECT_EQ(design.Placements.size(), static_cast<std::size_t>(c.Step * (c.Mismatches + 1)));
    }
  }
}

TEST(DesignSeeds, TwentyMersWithTwoMismatchesGetSeedsOfTenBases) {
  // Plain pieces would give 6 bases: about 4^4 times more seed hits to check.
  const TSeedDesign& design = DesignSeeds(20, 2);
  EXPECT_GE(design.Weight, 10);
  EXPECT_LE(design.Shapes.size(), 2U);
}

TEST(DesignSeeds, ACoverThatMissesAPatternIsCaught) {
  TSeedDesign design;
  design.Length = 8;
  design.Mismatches = 1;
  design.Weight = 4;
  design.Shapes = {0xFU};
  design.Placements = {{0, 0}, {0, 3}};  // position 3 lies under both
  EXPECT_FALSE(CoversEveryMismatchPattern(design));
  design.Placements = {{0, 0}, {0, 4}};
  EXPECT_TRUE(CoversEveryMismatchPattern(design));
  // With a step each class of offsets must cover on its own: offsets 0 and 4 are both
  // even, so windows at odd positions meet no placement.
  design.Step = 2;
  EXPECT_FALSE(CoversEveryMismatchPattern(design));
  design.Shapes = {0x7U};
  design.Placements = {{0, 0}, {0, 1}, {0, 4}, {0, 5}};
  EXPECT_TRUE(CoversEveryMismatchPattern(design));
  design.Placements = {{0, 0}, {0, 1}, {0, 4}, {0, 3}};  // class 1: offsets 1 and 3 share position 3
  EXPECT_FALSE(CoversEveryMismatchPattern(design));
}

}  // namespace
}  // namespace dnasuite
