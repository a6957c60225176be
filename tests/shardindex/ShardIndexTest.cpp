/*
 * Tests the shard-index helpers by their results alone. ShardRange splits a count of items into
 * numbered parts, and ParseShardPart reads an "n/count" text. FormatShardIndex and ParseShardIndex
 * turn a TShardIndex into its line-based text and back, FirstRunDifference compares two indexes,
 * TDigest hashes texts and StampFile reads a file's size and modification time. SampleIndex and
 * kSampleText are the same index in both forms, so the refusal cases start from a known-good text
 * and each edit one substring of it. In that text the blocks chain from the header end to the file
 * end, with rows filling any gap after them, and the targets listed are those of the recorded
 * target part.
 */
#include "shardindex/ShardIndex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

namespace dnasuite {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The parts of any count cover the items once, in order, with sizes differing by at most one.
TEST(ShardRangeTest, PartsTileTheItemsEvenly) {
  // Totals include 0, and counts run far past the totals (1000 parts of 5 items), so many parts
  // come out empty.
  for (const std::int64_t total : {0, 1, 2, 5, 6, 7, 100, 1001}) {
    for (const std::int32_t count : {1, 2, 3, 7, 10, 1000}) {
      SCOPED_TRACE(std::to_string(total) + " items in " + std::to_string(count) + " parts");
      std::int64_t next = 0;
      // Starting at total and at 0 lets the first part set both bounds; for 0 items both stay 0.
      std::int64_t smallest = total;
      std::int64_t largest = 0;
      // Part numbers run from 1 to count, not from 0.
      for (std::int32_t n = 1; n <= count; ++n) {
        const TItemRange range = ShardRange({n, count}, total);
        // Each part begins where the one before it ended, and the first begins at 0, so no item is
        // skipped or counted twice.
        ASSERT_EQ(range.First, next);
        ASSERT_GE(range.End, range.First);
        smallest = std::min(smallest, range.End - range.First);
        largest = std::max(largest, range.End - range.First);
        next = range.End;
      }
      EXPECT_EQ(next, total);
      // For example, 7 items in 3 parts can only come out as sizes 2, 2 and 3 in some order.
      EXPECT_LE(largest - smallest, 1);
    }
  }
  // Far beyond what a product of part number and total could hold in 64 bits.
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  const std::int32_t parts = std::numeric_limits<std::int32_t>::max();
  // The last part ends at the total even when both numbers are at their types' maximum.
  EXPECT_EQ(ShardRange({parts, parts}, huge).End, huge);
  // The first part ends at the total divided by the part count, rounded down.
  EXPECT_EQ(ShardRange({1, parts}, huge).End, huge / parts);
  // One target in two parts: the first part is empty.
  EXPECT_EQ(ShardRange({1, 2}, 1), (TItemRange{0, 0}));
  // The lone item falls to the second part.
  EXPECT_EQ(ShardRange({2, 2}, 1), (TItemRange{0, 1}));
}

TEST(ShardRangeTest, PartTexts) {
  EXPECT_EQ(ParseShardPart("2/3"), (TShardPart{2, 3}));
  EXPECT_EQ(ParseShardPart("1/1"), (TShardPart{1, 1}));
  EXPECT_EQ(ParseShardPart("2147483647/2147483647"), (TShardPart{2147483647, 2147483647}));
  // Refused are a part of 0 or above the count, a zero count, signs, blanks at either end, a third
  // field, decimals and a count past 2147483647.
  for (const char* bad : {"", "/", "0/1", "2/1", "1/0", "1", "+1/2", "-1/2", "1/-2", " 1/2", "1/2 ", "1/2/3",
                          "1.0/2", "1/2147483648", "x/2"})
    EXPECT_EQ(ParseShardPart(bad), std::nullopt) << '"' << bad << '"';
}

// Every field is set, including a setting value with a blank, a backslash and a line end, a target
// file not found and a time before the epoch, so escaping and signs are all exercised.
TShardIndex SampleIndex() {
  TShardIndex index;
  index.Failed = true;
  index.Settings = {{"MISMATCHES", "2"}, {"PROBEFILE", "a b\\c\n.txt"}};
  index.ProbesDigest = 0x0123456789abcdefULL;
  index.TargetListDigest = 0xff;
  index.EnergyDigest = ~std::uint64_t{0};
  // Each entry is a path, whether the file was found, its size, and its modification time in
  // seconds and nanoseconds; a file not found is written as "file none".
  index.TargetFiles = {{"t/a b.fa", true, 1234, 1700000000, 42}, {"t/missing.fa", false, 0, 0, 0},
                       {"t/old.fa", true, 0, -5, 999999999}};
  index.Probes = 10;
  index.ProbePart = {2, 3};
  index.Targets = 5;
  index.TargetPart = {2, 2};  // targets 3 to 5
  index.HeaderEnd = 100;
  // Each block is a target number and three offsets: the first block starts at HeaderEnd 100, each
  // later one starts where the one before it ended, and the last ends at FileSize 999.
  index.Blocks = {{3, 100, 140, 200}, {4, 200, 230, 230}, {5, 230, 260, 999}};
  index.FileSize = 999;
  return index;
}

constexpr const char* kSampleText =
    "zl5cmdl shard index 2\n"
    "status 1\n"
    "setting MISMATCHES 2\n"
    "setting PROBEFILE a b\\\\c\\n.txt\n"
    "digest probes 0123456789abcdef\n"
    "digest targetlist 00000000000000ff\n"
    "digest energy ffffffffffffffff\n"
    "file 1234 1700000000.000000042 t/a b.fa\n"
    "file none t/missing.fa\n"
    "file 0 -5.999999999 t/old.fa\n"
    "probes 10 part 2 3\n"
    "targets 5 part 2 2\n"
    "header 100\n"
    "target 3 100 140 200\n"
    "target 4 200 230 230\n"
    "target 5 230 260 999\n"
    "end 999\n";

TEST(ShardIndexTest, TextReadsBackTheSameIndex) {
  // Each direction is checked against the fixed text, not only against the other, so a change in
  // either the format or the parse fails here.
  EXPECT_EQ(FormatShardIndex(SampleIndex()), kSampleText);
  EXPECT_EQ(ParseShardIndex(kSampleText), SampleIndex());
  // A part without targets (one target in two parts: the first is empty).
  TShardIndex empty;
  empty.Probes = 3;
  empty.Targets = 1;
  empty.TargetPart = {1, 2};
  empty.HeaderEnd = 42;
  empty.FileSize = 42;
  // No target lies in this part, so there are no blocks and the header end 42 is also the file
  // end.
  EXPECT_EQ(ParseShardIndex(FormatShardIndex(empty)), empty);
  // A summary part: empty blocks, then its rows.
  TShardIndex summary = SampleIndex();
  // All blocks are empty at the header end 100, and the 899 rows fill up to the file end: 100 +
  // 899 = 999.
  summary.Blocks = {{3, 100, 100, 100}, {4, 100, 100, 100}, {5, 100, 100, 100}};
  summary.Rows = 899;
  const std::string text = FormatShardIndex(summary);
  EXPECT_THAT(text, HasSubstr("target 5 100 100 100\nrows 899\nend 999\n"));
  EXPECT_EQ(ParseShardIndex(text), summary);
  // Rows may also follow a part without blocks: 42 + 8 = 50.
  empty.Rows = 8;
  empty.FileSize = 50;
  EXPECT_EQ(ParseShardIndex(FormatShardIndex(empty)), empty);
}

// Damaged or inconsistent indexes are refused, naming the line and the fault.
TEST(ShardIndexTest, RefusesWhatDoesNotAddUp) {
  const std::string good = kSampleText;
  // Only the first occurrence is replaced, and from must occur, since a find that returns npos
  // would make replace throw out_of_range.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Each message need only be a substring of the thrown one.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "line 1: not a zl5cmdl shard index"},
      {"results\n", "line 1: not a zl5cmdl shard index"},
      {replaced("index 2", "index x"), "line 1: not a zl5cmdl shard index"},
      // An index of another version is refused as such, whatever follows its first line.
      {"zl5cmdl shard index 1\nprobes 10 part 2 3\n",
       "line 1: an index of version 1, written by an earlier zl5cmdl, which does not record the run's settings "
       "and inputs: run this part again"},
      {replaced("index 2", "index 3"), "line 1: an index of version 3, written by a later zl5cmdl"},
      {good.substr(0, good.size() - 1), "line 17: the line has no line end"},
      {good.substr(0, good.find("end")), "the index ends before its \"end\" line"},
      {replaced("status 1", "status 2"), "line 2: \"2\" is not a whole number in range"},
      {replaced("status 1\n", ""), "line 2: a \"status\" line with 1 values expected"},
      {replaced("setting MISMATCHES 2", "setting MISMATCHES"), "line 3: a \"setting\" line with 2 words and a text"},
      {replaced("setting MISMATCHES 2", "setting  2"), "line 3: a setting without a name"},
      {replaced("c\\n.txt", "c\\t.txt"), "line 4: a backslash stands before neither"},
      {replaced("0123456789abcdef", "0123456789ABCDEF"), "line 5: \"0123456789ABCDEF\" is not a digest"},
      {replaced("probes 0123456789abcdef", "probes 123"), "line 5: \"123\" is not a digest"},
      {replaced("digest targetlist 00000000000000ff\n", ""), "line 6: the digest of the targetlist expected"},
      {replaced(".000000042", ".42"), "line 8: \"1700000000.42\" is not a time"},
      {replaced("1700000000.000000042 t/a b.fa", "1700000000.000000042"), "line 8: a \"file\" line without a path"},
      {replaced("part 2 3", "part 4 3"), "line 11: part 4 of 3 does not exist"},
      {replaced("probes 10", "probes -10"), "line 11: \"-10\" is not a whole number"},
      {replaced("header 100", "header 100 7"), "line 13: a \"header\" line with 1 values expected"},
      {replaced("target 4 200 230 230\n", ""), "line 15: target 5 is not the next target"},
      {replaced("target 5 230 260 999\n", ""), "line 16: target 5 is missing"},
      {replaced("target 3 100", "target 3 101"), "line 14: the block of target 3 does not follow"},
      {replaced("230 260 999", "230 220 999"), "line 16: the block of target 5 does not follow"},
      {replaced("end 999", "end 998"), "line 17: the file's end is not where its last block ends"},
      {good + "end 999\n", "text follows the \"end\" line"},
      {replaced("end 999", "rows 1\nend 999"), "line 18: the file's end is not where its last block ends"},
      {replaced("end 999", "rows 0\nend 999"), "line 17: the rows' size is not that of rows after the blocks"},
      {replaced("end 999", "rows 18446744073709551615\nend 999"), "line 17: the rows' size is not"},
      {replaced("end 999", "end 999\nrows 1"), "text follows the \"end\" line"},
      {replaced("targets 5 part 2 2", "targets 5 part 1 2"), "line 14: target 3 is not the next target of part 1"},
  };
  // With the last block ending at 999, "rows 1" breaks the end check because 999 + 1 is not 999.
  // "rows 0" and a rows size at the 64-bit maximum are refused at the rows line itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The case passes only if a TShardIndexError is thrown; any other exception, or none, fails
    // it.
    EXPECT_THAT([&] { ParseShardIndex(c.text); }, ThrowsMessage<TShardIndexError>(HasSubstr(c.message)));
  }
}

// Parts of one run record the same run; the first thing recorded otherwise is named with its
// two values. Where the parts lie and how their runs ended are not the run's settings.
TEST(ShardIndexTest, FirstRunDifference) {
  const TShardIndex base = SampleIndex();
  // Times print as UTC. For t/old.fa, -5 seconds plus 999999999 nanoseconds is 4.000000001 seconds
  // before the epoch.
  const struct {
    const char* what;
    // A lambda without captures converts to this function pointer, so each case carries its change
    // inline.
    void (*change)(TShardIndex&);
    TRunDifference expected;
  } cases[] = {
      {"a setting", [](TShardIndex& i) { i.Settings[0].Value = "0"; }, {"-MISMATCHES", "2", "0"}},
      {"a setting more",
       [](TShardIndex& i) { i.Settings.push_back({"STRAND", "both"}); },
       {"the list of settings", "-MISMATCHES, -PROBEFILE", "-MISMATCHES, -PROBEFILE, -STRAND"}},
      {"the probes",
       [](TShardIndex& i) { i.ProbesDigest = 1; },
       {"the digest of the probes read from the probe file", "0123456789abcdef", "0000000000000001"}},
      {"the target list",
       [](TShardIndex& i) { i.TargetListDigest = 0; },
       {"the digest of the entries of the target list", "00000000000000ff", "0000000000000000"}},
      {"the energy files",
       [](TShardIndex& i) { i.EnergyDigest = 0; },
       {"the digest of the energy files", "ffffffffffffffff", "0000000000000000"}},
      {"a target file's time to the nanosecond",
       [](TShardIndex& i) { i.TargetFiles[0].ModifiedNanoseconds = 43; },
       {"the target file t/a b.fa", "1234 bytes, modified 2023-11-14 22:13:20.000000042 UTC",
        "1234 bytes, modified 2023-11-14 22:13:20.000000043 UTC"}},
      {"a target file's size",
       [](TShardIndex& i) { i.TargetFiles[2].Size = 1; },
       {"the target file t/old.fa", "0 bytes, modified 1969-12-31 23:59:55.999999999 UTC",
        "1 bytes, modified 1969-12-31 23:59:55.999999999 UTC"}},
      {"a target file found",
       [](TShardIndex& i) { i.TargetFiles[1] = {"t/missing.fa", true, 7, 1700000000, 0}; },
       {"the target file t/missing.fa", "not found", "7 bytes, modified 2023-11-14 22:13:20.000000000 UTC"}},
      {"a target file less",
       [](TShardIndex& i) { i.TargetFiles.pop_back(); },
       {"the number of target files", "3", "2"}},
      {"a target file renamed",
       [](TShardIndex& i) { i.TargetFiles[1].Path = "t/other.fa"; },
       {"target file 2 of the list", "t/missing.fa", "t/other.fa"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TShardIndex changed = base;
    c.change(changed);
    // The base is passed first, so First holds the base's value and Second the changed one.
    const std::optional<TRunDifference> difference = FirstRunDifference(base, changed);
    ASSERT_TRUE(difference.has_value());
    // The three fields are compared one by one so that a failure shows which of them differs.
    EXPECT_EQ(difference->What, c.expected.What);
    EXPECT_EQ(difference->First, c.expected.First);
    EXPECT_EQ(difference->Second, c.expected.Second);
  }
  // The first difference is named: a setting before the inputs.
  TShardIndex both = base;
  both.ProbesDigest = 1;
  // The setting is changed after the digest, yet it is the one reported, so the order of the
  // fields decides the report, not the order of the changes.
  both.Settings[1].Value = "p.txt";
  EXPECT_EQ(FirstRunDifference(base, both)->What, "-PROBEFILE");
  // Another part of the same run, ended otherwise.
  TShardIndex otherPart = base;
  // Failed, ProbePart, Blocks, HeaderEnd and FileSize all differ from base, yet no difference is
  // reported.
  otherPart.Failed = false;
  otherPart.ProbePart = {1, 3};
  otherPart.Blocks.clear();
  otherPart.HeaderEnd = otherPart.FileSize = 7;
  EXPECT_EQ(FirstRunDifference(base, otherPart), std::nullopt);
}

TEST(ShardIndexTest, DigestCountsEachTextWithItsLength) {
  // The texts are fed to one TDigest in order, and its value is returned.
  const auto digest = [](std::initializer_list<std::string_view> texts) {
    TDigest d;
    for (const std::string_view text : texts) d.Add(text);
    return d.Value();
  };
  // Moving a boundary between texts changes the digest, so each text's length counts as well as
  // its bytes.
  EXPECT_NE(digest({"ab", "c"}), digest({"a", "bc"}));
  EXPECT_NE(digest({"", "a"}), digest({"a", ""}));
  EXPECT_NE(digest({"ACGT"}), digest({"ACGA"}));
  // No text at all and one empty text give different digests.
  EXPECT_NE(digest({}), digest({""}));
  EXPECT_EQ(digest({"ACGT", "x"}), digest({"ACGT", "x"}));
}

// A file's stamp is what the system holds, to the nanosecond; a file not there has none.
TEST(ShardIndexTest, StampOfAFile) {
  const std::string path = ::testing::TempDir() + "/shardindex_stamp_test.txt";
  std::ofstream(path, std::ios::trunc) << "12345";
  // utimensat takes the access time first and the modification time second; the stamp carries the
  // second, 123456789 nanoseconds.
  const timespec times[2] = {{1700000000, 42}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // The size 5 is the five bytes written above.
  EXPECT_EQ(StampFile(path), (TFileStamp{path, true, 5, 1700000000, 123456789}));
  std::remove(path.c_str());
  // Once the file is removed, the same path gives a stamp marked not found, with zeros.
  EXPECT_EQ(StampFile(path), (TFileStamp{path, false, 0, 0, 0}));
}

}  // namespace
}  // namespace dnasuite
