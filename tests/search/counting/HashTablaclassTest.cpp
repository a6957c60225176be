/*
 * Tests a chained hash table of positions. Insert places a position in bucket position mod size
 * and returns its bucket and chain index. It appends a new cell, or raises the frequency of the
 * cell already holding that position. HTPush sets a cell's flag, and GetSpecificItem reads a cell
 * back or gives a default cell. Reset empties the table and sets a new size.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "search/counting/HashTablaclass.h"

namespace dnasuite {
namespace {

using TCell = THashTablaclass::TCell;

// With size 5, 17 mod 5 is 2, so every insert lands at bucket 2, index 0, and three inserts leave
// frequency 3.
TEST(HashTablaclass, CountsRepeatedHitsInOneCell) {
  THashTablaclass table(5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(table.Insert(17), (THTSite{2, 0}));
  EXPECT_EQ(table.GetSpecificItem(2, 0), (TCell{17, 3, false}));
}

// 7, 12 and 2 all leave remainder 2 mod 5, so they stack at indexes 0, 1 and 2 of bucket 2, while
// 3 starts bucket 3.
TEST(HashTablaclass, ChainsKeepInsertionOrderAndPushSticks) {
  THashTablaclass table(5);
  EXPECT_EQ(table.Insert(7), (THTSite{2, 0}));
  EXPECT_EQ(table.Insert(12), (THTSite{2, 1}));
  EXPECT_EQ(table.Insert(2), (THTSite{2, 2}));
  EXPECT_EQ(table.Insert(3), (THTSite{3, 0}));
  EXPECT_EQ(table.GetSpecificItem(2, 2), (TCell{2, 1, false}));
  table.HTPush(2, 1, true);
  EXPECT_EQ(table.GetSpecificItem(2, 1), (TCell{12, 1, true}));
  // Inserting 12 again finds its existing cell, which keeps the flag HTPush set and rises to
  // frequency 2.
  const THTSite again = table.Insert(12);
  EXPECT_EQ(again, (THTSite{2, 1}));
  EXPECT_EQ(table.GetSpecificItem(again), (TCell{12, 2, true}));
  EXPECT_EQ(table.GetSpecificItem(2, 3), TCell{});  // no such cell
}

// Sizes 0 and -4 act as one bucket, so every position shares chain 0 and repeated positions still
// count in their own cell.
TEST(HashTablaclass, SizeBelowOneIsOneBucket) {
  for (const std::int32_t size : {0, -4, 1}) {
    THashTablaclass table(size);
    EXPECT_EQ(table.Size(), 1);
    EXPECT_EQ(table.Insert(9), (THTSite{0, 0}));
    EXPECT_EQ(table.Insert(4), (THTSite{0, 1}));
    EXPECT_EQ(table.Insert(9), (THTSite{0, 0}));
    EXPECT_EQ(table.GetSpecificItem(0, 0).Frequency, 2);
    EXPECT_EQ(table.GetSpecificItem(0, 1).Frequency, 1);
  }
}

TEST(HashTablaclass, HashKeyIsTheTruncatedRemainder) {
  THashTablaclass table(5);
  EXPECT_EQ(table.HashKey(17), 2);
  EXPECT_EQ(table.HashKey(-7), -2);
  // In C++, -7 % 5 is -2, and Insert puts -7 in bucket 3, which is -2 plus 5.
  EXPECT_EQ(table.Insert(-7).FirstPos, 3);  // kept inside the table all the same
}

TEST(HashTablaclass, ResetEmptiesAndResizes) {
  THashTablaclass table(3);
  table.Insert(5);
  table.HTPush(table.Insert(5), true);
  table.Reset(7);
  EXPECT_EQ(table.Size(), 7);
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.Insert(5), (THTSite{5, 0}));
  EXPECT_EQ(table.GetSpecificItem(5, 0), (TCell{5, 1, false}));
  table.Reset(2);  // smaller again: the larger head array must not leak old chains
  // 5 mod 2 and 7 mod 2 are both 1, so 7 sitting at index 1 shows the chain held nothing from
  // before the reset.
  EXPECT_EQ(table.Insert(5), (THTSite{1, 0}));
  EXPECT_EQ(table.Insert(7), (THTSite{1, 1}));
}

// Random hits against a plain map, across resets of changing size.
TEST(HashTablaclass, AgreesWithAMapUnderRandomHits) {
  std::mt19937 rng(7);
  THashTablaclass table;
  for (int round = 0; round < 20; ++round) {
    table.Reset(static_cast<std::int32_t>(rng() % 40));
    std::map<std::int32_t, std::int32_t> counts;
    for (int hit = 0; hit < 500; ++hit) {
      const auto position = static_cast<std::int32_t>(rng() % 200) + 1;
      const THTSite place = table.Insert(position);
      ++counts[position];
      // Positions run from 1 to 200, so the remainder is never negative and must equal the bucket.
      // The size is read after Reset because a requested 0 becomes 1.
      ASSERT_EQ(place.FirstPos, position % table.Size());
      ASSERT_EQ(table.GetSpecificItem(place.FirstPos, place.SecondPos),
                (TCell{position, counts[position], false}));
    }
    // Count reports distinct positions, one cell each, not the total of 500 hits.
    EXPECT_EQ(table.Count(), static_cast<std::int32_t>(counts.size()));
  }
}

}  // namespace
}  // namespace dnasuite
