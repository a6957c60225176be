#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "seqmodel/PackedTarget.h"

namespace dnasuite {
namespace {

TEST(TPackedTarget, PackingThreadsChangeNothing) {
  // Long enough for three packing threads (64-base groups split among them), with letters
  // other than bases here and there and an odd tail.
  std::mt19937 rng(4242);
  std::string target(3 * 64 * 65536 + 77, 'A');
  for (char& c : target) c = "ACGTACGTACGTACGTACGTACGTACGTAn"[rng() % 30];
  const TPackedTarget one(target, 1);
  const TPackedTarget three(target, 3);
  ASSERT_TRUE(one.HasNonBases());
  ASSERT_TRUE(three.HasNonBases());
  for (std::int64_t j = 0; j < one.Length(); j += 29) {
    ASSERT_EQ(three.Codes(j), one.Codes(j)) << j;
    ASSERT_EQ(three.NonBaseMarks(j), one.NonBaseMarks(j)) << j;
  }
  EXPECT_FALSE(TPackedTarget(std::string(5000, 'G'), 4).HasNonBases());
}

TEST(TPackedTarget, AppendedPieceByPieceHoldsTheTextPackedWhole) {
  // Runs of N, single other letters (IUPAC, a gap, a blank, a NUL) and plain stretches; a
  // target reused after Clear, and once with bases only, where no mark may survive.
  std::mt19937 rng(777);
  TPackedTarget pieces;
  for (const bool others : {true, true, false}) {
    std::string text;
    while (text.size() < 9000) {
      const std::uint32_t kind = others ? rng() % 10 : 0;
      if (kind == 0 || kind > 3) {
        for (std::uint32_t k = rng() % 300; k > 0; --k) text += "ACGT"[rng() % 4];
      } else if (kind == 1) {
        text.append(1 + rng() % 150, 'N');
      } else {
        text += std::string("RY- \0a", 6)[rng() % 6];
      }
    }
    pieces.Clear();
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t piece = std::min<std::size_t>(text.size() - at, rng() % 3 == 0 ? rng() % 4 : rng() % 400);
      pieces.Append(std::string_view(text).substr(at, piece));
      at += piece;
    }
    // The same text packed in parts of their own, then joined.
    TPackedTarget joined;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t part = std::min<std::size_t>(text.size() - at, rng() % 2500);
      const TPackedTarget packedPart(std::string_view(text).substr(at, part));
      joined.Append(packedPart);
      at += part;
    }
    const TPackedTarget whole(text);
    ASSERT_EQ(pieces.Length(), static_cast<std::int64_t>(text.size()));
    ASSERT_EQ(joined.Length(), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(joined.HasNonBases(), others);
    EXPECT_EQ(joined.Text(), text);
    EXPECT_EQ(pieces.HasNonBases(), others);
    EXPECT_EQ(whole.HasNonBases(), others);
    for (std::int64_t j = 0; j < whole.Length(); ++j) {
      ASSERT_EQ(pieces.Codes(j), whole.Codes(j)) << j;
      ASSERT_EQ(pieces.NonBaseMarks(j), whole.NonBaseMarks(j)) << j;
      ASSERT_EQ(joined.Codes(j), whole.Codes(j)) << j;
      ASSERT_EQ(joined.NonBaseMarks(j), whole.NonBaseMarks(j)) << j;
    }
    EXPECT_EQ(pieces.Text(), text);
    EXPECT_EQ(whole.Text(), text);
    std::string stretch;
    for (int round = 0; round < 500; ++round) {
      const std::size_t first = rng() % text.size();
      const std::size_t length = rng() % std::min<std::size_t>(text.size() - first + 1, 90);
      pieces.Text(static_cast<std::int64_t>(first), static_cast<std::int64_t>(length), stretch);
      ASSERT_EQ(stretch, text.substr(first, length)) << first << "+" << length;
    }
  }
}

// Parts packed in the target's own memory above it, as threads reading a file in parts do,
// then joined in order: each part's codes move down over the gap left below it, at every
// offset modulo a word, with runs of N and other letters kept by the parts themselves.
TEST(TPackedTarget, PartsPackedInPlaceJoinAsTheTextPackedWhole) {
  std::mt19937 rng(4242);
  TPackedTarget target;
  for (int round = 0; round < 30; ++round) {
    std::vector<std::string> parts(1 + rng() % 5);
    std::string text;
    for (std::string& part : parts) {
      for (std::uint32_t k = rng() % 3000; k > 0; --k) {
        const std::uint32_t kind = rng() % 60;
        part += kind == 0 ? 'N' : kind == 1 ? 'R' : "ACGT"[rng() % 4];
      }
      text += part;
    }
    // Each part's room is its length and a few more (a file part's bytes include its line
    // ends); the first part goes straight onto the target.
    target.Clear();
    std::vector<std::int64_t> at(parts.size(), 0);
    std::vector<std::int64_t> room(parts.size(), 0);
    std::int64_t reach = static_cast<std::int64_t>(parts[0].size());
    for (std::size_t k = 1; k < parts.size(); ++k) {
      room[k] = static_cast<std::int64_t>(parts[k].size() + rng() % 100);
      at[k] = (reach + 64 + 63) / 64 * 64;
      reach = at[k] + room[k];
    }
    target.Reserve(reach + 64);
    std::vector<TPackedTarget> packed;
    packed.emplace_back();
    for (std::size_t k = 1; k < parts.size(); ++k) packed.push_back(TPackedTarget::PartOf(target, at[k], room[k]));
    // Parts packed piece by piece, the last one first, then the first onto the target.
    for (std::size_t k = parts.size(); k-- > 1;)
      for (std::size_t done = 0; done < parts[k].size();) {
        const std::size_t piece = std::min<std::size_t>(parts[k].size() - done, rng() % 700);
        packed[k].Append(std::string_view(parts[k]).substr(done, piece));
        done += piece;
      }
    target.Append(parts[0]);
    for (std::size_t k = 1; k < parts.size(); ++k) target.Append(packed[k]);

    const TPackedTarget whole(text);
    ASSERT_EQ(target.Length(), whole.Length()) << round;
    ASSERT_EQ(target.HasNonBases(), whole.HasNonBases()) << round;
    ASSERT_EQ(target.Text(), text) << round;
    for (std::int64_t j = 0; j < whole.Length(); ++j) {
      ASSERT_EQ(target.Codes(j), whole.Codes(j)) << round << ": " << j;
      ASSERT_EQ(target.NonBaseMarks(j), whole.NonBaseMarks(j)) << round << ": " << j;
    }
  }
  // A part never grows past its room (whole words of it), nor lies past the target's.
  TPackedTarget small;
  small.Reserve(1000);
  TPackedTarget part = TPackedTarget::PartOf(small, 128, 100);
  part.Append(std::string(127, 'C'));
  EXPECT_THROW(part.Append("A"), std::bad_alloc);
  EXPECT_THROW(TPackedTarget::PartOf(small, 960, 100), std::invalid_argument);
  EXPECT_THROW(TPackedTarget::PartOf(small, 100, 10), std::invalid_argument);
}

TEST(TPackedTarget, CountsDifferencesAcrossWordBoundariesAndNonBases) {
  std::mt19937 rng(99);
  std::string target(300, 'A');
  for (char& c : target) c = "ACGTACGTACGTACGTN"[rng() % 17];
  const TPackedTarget packed(target);
  for (const std::size_t len : {1U, 31U, 32U, 33U, 64U, 65U, 100U}) {
    for (std::size_t first = 0; first + len <= target.size(); first += 7) {
      std::string pattern(len, 'A');
      for (char& c : pattern) c = "ACGT"[rng() % 4];
      std::vector<std::int32_t> expected;
      for (std::size_t k = 0; k < len; ++k)
        if (target[first + k] != pattern[k]) expected.push_back(static_cast<std::int32_t>(k));
      const auto packedPattern = TPackedTarget::Pack(pattern);
      const auto count = static_cast<std::int32_t>(expected.size());
      EXPECT_EQ(packed.Mismatches(packedPattern, static_cast<std::int64_t>(len), static_cast<std::int64_t>(first), 1000),
                count);
      // The count may stop early, but never below limit + 1 once it is over the limit.
      EXPECT_EQ(packed.Mismatches(packedPattern, static_cast<std::int64_t>(len), static_cast<std::int64_t>(first), 2) > 2,
                count > 2);
      std::vector<std::int32_t> positions;
      packed.MismatchPositions(packedPattern, static_cast<std::int64_t>(len), static_cast<std::int64_t>(first), positions);
      EXPECT_EQ(positions, expected);
    }
  }
  EXPECT_TRUE(TPackedTarget::Pack("ACGN").empty());
}

}  // namespace
}  // namespace dnasuite
