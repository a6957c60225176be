#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/TempDir.h"
#include "seqmodel/DNAClass.h"
#include "seqmodel/SequenceReader.h"
#include "ReadRecords.h"

namespace dnasuite {
namespace {

using testutil::ReadAllOneWay;
using testutil::TPieces;
using testutil::TRecord;

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  return testutil::WriteScratchFile("partedread_" + name, bytes);
}

// Collects a record read in parts side by side, joined as the reader says.
class TPartPieces final : public TPartedSink {
 public:
  void Append(std::string_view bases) override { Text.append(bases); }
  TBaseSink& Part(std::size_t k, std::int64_t /*bytes*/) override {
    if (k == 0) return *this;
    while (FParts.size() < k) FParts.emplace_back();
    FParts[k - 1].Text.clear();
    ++Parts;
    return FParts[k - 1];
  }
  void Join(std::size_t k, std::string_view gap) override {
    Text.append(gap);
    if (k > 0) Text.append(FParts[k - 1].Text);
  }
  std::string Text;
  std::size_t Parts = 0;  // parts beyond the first asked for, over every record

 private:
  std::deque<TPieces> FParts;
};

TEST(PartedRead, LongRecordsReadInPartsAsByBlocks) {
  // Files long enough to be read in parts, whose cuts fall anywhere: lines of letters, N
  // and lower case, blanks inside lines, at their ends and on lines of their own, CR LF
  // line ends, and a title line or a Ctrl-Z in the middle of some.
  struct TShape {
    const char* Label;
    bool CrLf;
    const char* Middle;  // put halfway through the text
  };
  const TShape shapes[] = {
      {"one_record", false, ""},
      {"cr_lf", true, ""},
      {"second_record", false, "\n>second title\n"},
      {"ctrl_z", false, "\x1a"},
      {"blank_lines_at_the_cut", false, "\n   \t \n\n  \n"},
  };
  std::mt19937 rng(1612);
  for (const TShape& shape : shapes) {
    std::string bytes = ">chromosome\n";
    const std::size_t target = (std::size_t{17} << 20) + rng() % 4096;
    bool middleDone = false;
    while (bytes.size() < target) {
      if (!middleDone && bytes.size() > target / 2) {
        bytes += shape.Middle;
        middleDone = true;
      }
      const std::uint32_t kind = rng() % 50;
      if (kind == 0) {
        bytes.append(rng() % 6, ' ');  // a line of blanks only
      } else {
        const std::size_t width = 40 + rng() % 60;
        for (std::size_t i = 0; i < width; ++i) {
          const std::uint32_t pick = rng() % 200;
          bytes += pick < 190 ? "ACGT"[pick % 4] : pick < 194 ? 'N' : pick < 197 ? 'a' : ' ';
        }
        if (kind == 1) bytes.append(1 + rng() % 3, '\t');  // blanks before the line end
      }
      bytes += shape.CrLf ? "\r\n" : "\n";
    }
    const std::string path = WriteTemp(shape.Label, bytes);
    const std::vector<std::pair<TRecordStatus, TRecord>> expected = ReadAllOneWay(path, kMaxTargetLength, false);
    for (const std::int32_t threads : {2, 3, 5}) {
      SCOPED_TRACE(std::string(shape.Label) + ", threads " + std::to_string(threads));
      EXPECT_EQ(CountRecords(path, nullptr, threads), CountRecords(path));
      TSequenceReader reader;
      ASSERT_TRUE(reader.Open(path));
      std::vector<std::pair<TRecordStatus, TRecord>> records;
      TPartPieces sink;
      for (;;) {
        TRecord record;
        sink.Text.clear();
        const TRecordStatus status = reader.Next(record.Title, sink, threads);
        if (status == TRecordStatus::End) break;
        record.Sequence = sink.Text;
        records.emplace_back(status, record);
        if (records.size() > 5) break;
      }
      EXPECT_GT(sink.Parts, 0U) << "never read in parts";
      ASSERT_EQ(records.size(), expected.size());
      for (std::size_t r = 0; r < records.size(); ++r) {
        EXPECT_EQ(records[r].first, expected[r].first) << r;
        EXPECT_EQ(records[r].second.Title, expected[r].second.Title) << r;
        // Compared whole, but reported by the first difference: the texts are megabytes.
        const std::string& got = records[r].second.Sequence;
        const std::string& want = expected[r].second.Sequence;
        const auto differs = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
        EXPECT_TRUE(got == want) << "record " << r << " lengths " << got.size() << "/" << want.size()
                                 << ", first difference at " << (differs.first - got.begin());
      }
    }
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace dnasuite
