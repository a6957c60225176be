#include "shardindex/ShardIndex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace dnasuite {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The parts of any count cover the items once, in order, with sizes differing by at most one.
TEST(ShardRangeTest, PartsTileTheItemsEvenly) {
  for (const std::int64_t total : {0, 1, 2, 5, 6, 7, 100, 1001}) {
    for (const std::int32_t count : {1, 2, 3, 7, 10, 1000}) {
      SCOPED_TRACE(std::to_string(total) + " items in " + std::to_string(count) + " parts");
      std::int64_t next = 0;
      std::int64_t smallest = total;
      std::int64_t largest = 0;
      for (std::int32_t n = 1; n <= count; ++n) {
        const TItemRange range = ShardRange({n, count}, total);
        ASSERT_EQ(range.First, next);
        ASSERT_GE(range.End, range.First);
        smallest = std::min(smallest, range.End - range.First);
        largest = std::max(largest, range.End - range.First);
        next = range.End;
      }
      EXPECT_EQ(next, total);
      EXPECT_LE(largest - smallest, 1);
    }
  }
  // Far beyond what a product of part number and total could hold in 64 bits.
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  const std::int32_t parts = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(ShardRange({parts, parts}, huge).End, huge);
  EXPECT_EQ(ShardRange({1, parts}, huge).End, huge / parts);
  // One target in two parts: the first part is empty.
  EXPECT_EQ(ShardRange({1, 2}, 1), (TItemRange{0, 0}));
  EXPECT_EQ(ShardRange({2, 2}, 1), (TItemRange{0, 1}));
}

TEST(ShardRangeTest, PartTexts) {
  EXPECT_EQ(ParseShardPart("2/3"), (TShardPart{2, 3}));
  EXPECT_EQ(ParseShardPart("1/1"), (TShardPart{1, 1}));
  EXPECT_EQ(ParseShardPart("2147483647/2147483647"), (TShardPart{2147483647, 2147483647}));
  for (const char* bad : {"", "/", "0/1", "2/1", "1/0", "1", "+1/2", "-1/2", "1/-2", " 1/2", "1/2 ", "1/2/3",
                          "1.0/2", "1/2147483648", "x/2"})
    EXPECT_EQ(ParseShardPart(bad), std::nullopt) << '"' << bad << '"';
}

TShardIndex SampleIndex() {
  TShardIndex index;
  index.Probes = 10;
  index.ProbePart = {2, 3};
  index.Targets = 5;
  index.TargetPart = {2, 2};  // targets 3 to 5
  index.HeaderEnd = 100;
  index.Blocks = {{3, 100, 140, 200}, {4, 200, 230, 230}, {5, 230, 260, 999}};
  index.FileSize = 999;
  return index;
}

constexpr const char* kSampleText =
    "zl5cmdl shard index 1\n"
    "probes 10 part 2 3\n"
    "targets 5 part 2 2\n"
    "header 100\n"
    "target 3 100 140 200\n"
    "target 4 200 230 230\n"
    "target 5 230 260 999\n"
    "end 999\n";

TEST(ShardIndexTest, TextReadsBackTheSameIndex) {
  EXPECT_EQ(FormatShardIndex(SampleIndex()), kSampleText);
  EXPECT_EQ(ParseShardIndex(kSampleText), SampleIndex());
  // A part without targets (one target in two parts: the first is empty).
  TShardIndex empty;
  empty.Probes = 3;
  empty.Targets = 1;
  empty.TargetPart = {1, 2};
  empty.HeaderEnd = 42;
  empty.FileSize = 42;
  EXPECT_EQ(ParseShardIndex(FormatShardIndex(empty)), empty);
}

// Damaged or inconsistent indexes are refused, naming the line and the fault.
TEST(ShardIndexTest, RefusesWhatDoesNotAddUp) {
  const std::string good = kSampleText;
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "line 1: not a zl5cmdl shard index"},
      {"results\n", "line 1: not a zl5cmdl shard index"},
      {good.substr(0, good.size() - 1), "line 8: the line has no line end"},
      {good.substr(0, good.find("end")), "the index ends before its \"end\" line"},
      {replaced("part 2 3", "part 4 3"), "line 2: part 4 of 3 does not exist"},
      {replaced("probes 10", "probes -10"), "line 2: \"-10\" is not a whole number"},
      {replaced("header 100", "header 100 7"), "line 4: a \"header\" line with 1 values expected"},
      {replaced("target 4 200 230 230\n", ""), "line 6: target 5 is not the next target"},
      {replaced("target 5 230 260 999\n", ""), "line 7: target 5 is missing"},
      {replaced("target 3 100", "target 3 101"), "line 5: the block of target 3 does not follow"},
      {replaced("230 260 999", "230 220 999"), "line 7: the block of target 5 does not follow"},
      {replaced("end 999", "end 998"), "line 8: the file's end is not where its last block ends"},
      {good + "end 999\n", "text follows the \"end\" line"},
      {replaced("targets 5 part 2 2", "targets 5 part 1 2"), "line 5: target 3 is not the next target of part 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THAT([&] { ParseShardIndex(c.text); }, ThrowsMessage<TShardIndexError>(HasSubstr(c.message)));
  }
}

}  // namespace
}  // namespace dnasuite
