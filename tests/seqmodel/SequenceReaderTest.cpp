#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/TempDir.h"
#include "seqmodel/DNAClass.h"
#include "seqmodel/SequenceReader.h"

namespace dnasuite {
namespace {

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  return testutil::WriteScratchFile("seqreader_" + name, bytes);
}

struct TRecord {
  std::string Title;
  std::string Sequence;
  bool operator==(const TRecord&) const = default;
};

void PrintTo(const TRecord& record, std::ostream* os) {
  *os << '{' << record.Title << " | " << record.Sequence << '}';
}

// Collects the pieces a reader hands over.
class TPieces final : public TBaseSink {
 public:
  void Append(std::string_view bases) override { Text.append(bases); }
  std::string Text;
};

// Every record of the file at path, each with its status, read to the end: into strings, or
// handed over piece by piece (a refused record's pieces dropped).
std::vector<std::pair<TRecordStatus, TRecord>> ReadAllOneWay(const std::string& path, std::int64_t maxLength,
                                                             bool pieces) {
  TSequenceReader reader(maxLength);
  EXPECT_TRUE(reader.Open(path)) << reader.Error();
  std::vector<std::pair<TRecordStatus, TRecord>> records;
  for (;;) {
    TRecord record{"(unset)", ""};
    TPieces sink;
    TTextSink text(record.Sequence);
    const TRecordStatus status = reader.Next(record.Title, pieces ? static_cast<TBaseSink&>(sink) : text);
    if (status == TRecordStatus::End) break;
    if (pieces && status != TRecordStatus::TooLong && status != TRecordStatus::OutOfMemory)
      record.Sequence = sink.Text;
    records.emplace_back(status, record);
    if (status == TRecordStatus::ReadError || records.size() > 100) break;
  }
  return records;
}

// The records read both ways, which must agree.
std::vector<std::pair<TRecordStatus, TRecord>> ReadAll(const std::string& path, std::int64_t maxLength) {
  std::vector<std::pair<TRecordStatus, TRecord>> records = ReadAllOneWay(path, maxLength, false);
  EXPECT_EQ(ReadAllOneWay(path, maxLength, true), records) << "handed over piece by piece";
  return records;
}

std::vector<std::pair<TRecordStatus, TRecord>> AllRead(std::vector<TRecord> records) {
  std::vector<std::pair<TRecordStatus, TRecord>> result;
  for (TRecord& record : records) result.emplace_back(TRecordStatus::Read, std::move(record));
  return result;
}

struct TSplitCase {
  const char* Label;
  std::string Bytes;
  std::vector<TRecord> Records;
};

// Every case is also counted by CountRecords, which must agree with the reader.
TEST(SequenceReader, SplitsRecordsAtTitleLinesByTheTextRules) {
  const std::vector<TSplitCase> cases = {
      {"lf", ">a one\nacgt\nAC\n>b two\nGG\n", {{">a one", "ACGTAC"}, {">b two", "GG"}}},
      {"cr", ">a\rAC\rGT\r>b\rTT\r", {{">a", "ACGT"}, {">b", "TT"}}},
      {"cr_lf", ">a\r\nAC\r\nGT\r\n>b\r\nTT\r\n", {{">a", "ACGT"}, {">b", "TT"}}},
      {"empty_record", ">a\n>b\nAC\n", {{">a", ""}, {">b", "AC"}}},
      {"blank_line_record", ">a\n\n\r\n>b\nAC", {{">a", ""}, {">b", "AC"}}},
      {"title_only_last_record", ">a\nAC\n>b", {{">a", "AC"}, {">b", ""}}},
      {"bare_title_mark", ">a\nAC\n>\n", {{">a", "AC"}, {">", ""}}},
      {"gt_inside_a_line_is_a_character", ">a\nAC>GT\nT>\n", {{">a", "AC>GTT>"}}},
      {"gt_after_a_blank_is_a_character", ">a\nAC\n >b\n", {{">a", "AC >B"}}},
      {"gt_in_titles_is_part_of_them", ">a>b\nAC\n>c >d\nG", {{">a>b", "AC"}, {">c >d", "G"}}},
      {"blanks_before_a_title_dropped", ">a\nAC \t\n\n>b\nG T  \n", {{">a", "AC"}, {">b", "G T"}}},
      {"first_line_is_a_title_whatever_it_holds", "plain\nAC\n>b\nG", {{"plain", "AC"}, {">b", "G"}}},
      {"first_line_may_be_empty", "\n>b\nG\n", {{"", ""}, {">b", "G"}}},
      {"ctrl_z_ends_the_file", ">a\nAC\x1a\n>b\nGG\n", {{">a", "AC"}}},
      {"ctrl_z_in_a_later_title", ">a\nAC\n>b\x1a\n>c\n", {{">a", "AC"}, {">b", ""}}},
      {"empty_file", "", {{"", ""}}},
  };
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::string path = WriteTemp(c.Label, c.Bytes);
    EXPECT_EQ(ReadAll(path, kMaxTargetLength), AllRead(c.Records));
    EXPECT_EQ(CountRecords(path), static_cast<std::int64_t>(c.Records.size()));
  }
}

// The records of bytes worked out from the text rules directly: the first line is a title; a
// ">" right after a CR or LF (past the first line) starts a record whose title runs to the
// next CR or LF; a body drops its line ends, upper-cases a to z and loses its trailing blanks.
std::vector<TRecord> ModelRecords(const std::string& bytes) {
  const std::string text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<TRecord> records;
  std::size_t at = 0;
  for (;;) {
    const std::size_t titleEnd = std::min(text.find_first_of("\r\n", at), text.size());
    TRecord record{text.substr(at, titleEnd - at), ""};
    std::size_t next = titleEnd + 1;
    while (next < text.size() && !(text[next] == '>' && (text[next - 1] == '\r' || text[next - 1] == '\n')))
      ++next;
    for (std::size_t i = titleEnd + 1; i < std::min(next, text.size()); ++i) {
      const char c = text[i];
      if (c != '\r' && c != '\n')
        record.Sequence += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    record.Sequence.erase(record.Sequence.find_last_not_of(" \t") + 1);
    records.push_back(record);
    if (next >= text.size()) return records;
    at = next;
  }
}

TEST(SequenceReader, RandomFilesReadAsTheTextRulesSay) {
  std::uint32_t state = 2026;
  // Short files dense in line ends, blanks and titles; then long lines, mostly of letters,
  // which the reader takes a whole line at a time.
  const std::string alphabet = "ACgt>>\r\n\n  \t\x1a";
  const std::string lettersFirst = "ACGTACGTacgtNACGTACGTACGTACGTACGTTTGCAN-ACGTACGT\n \r>\x1a";
  for (int round = 0; round < 900; ++round) {
    const bool longLines = round >= 600;
    const std::string& letters = longLines ? lettersFirst : alphabet;
    std::string bytes;
    state = state * 1103515245U + 12345U;
    const std::size_t size = (state >> 16) % (longLines ? 700 : 40);
    for (std::size_t i = 0; i < size; ++i) {
      state = state * 1103515245U + 12345U;
      // Ctrl-Z rarely, so that most files run to their end.
      const std::size_t pick = (state >> 16) % (letters.size() * 4);
      bytes += pick < letters.size() * 4 - 3 ? letters[pick % (letters.size() - 1)] : '\x1a';
    }
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const std::string path = WriteTemp("random", bytes);
    const std::vector<TRecord> expected = ModelRecords(bytes);
    ASSERT_EQ(ReadAll(path, kMaxTargetLength), AllRead(expected));
    ASSERT_EQ(CountRecords(path), static_cast<std::int64_t>(expected.size()));
  }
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

TEST(SequenceReader, LongRecordsReadInPartsAsByBlocks) {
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

TEST(SequenceReader, TitleLineAtABlockBoundary) {
  // The line end before a title closes a block, opens one, or both it and the ">" end one; a
  // ">" in the middle of a line stays a base.
  const std::size_t block = TSequenceReader::kReadBlock;
  for (const std::size_t lineEndAt : {block - 1, block, block - 2}) {
    SCOPED_TRACE(lineEndAt);
    const std::string title = ">first";
    std::string bytes = title + "\n";
    bytes += std::string(lineEndAt - bytes.size(), 'a');
    const std::string firstBases(bytes.size() - title.size() - 1, 'A');
    bytes += "\n>second\nAC>GT";
    bytes += std::string(block, 'c');
    bytes += "\n>third\nG\n";
    const std::string path = WriteTemp("boundary", bytes);
    EXPECT_EQ(
        ReadAll(path, kMaxTargetLength),
        AllRead({{title, firstBases}, {">second", "AC>GT" + std::string(block, 'C')}, {">third", "G"}}));
    EXPECT_EQ(CountRecords(path), 3);
  }
}

TEST(SequenceReader, RecordBeyondTheLimitIsRefusedByItself) {
  // The limit counts bases, not bytes: line ends and trailing blanks are not bases.
  const std::string bytes =
      ">ten\nACGTA\nCGTAC\n  \n"
      ">eleven\nACGTACGTACG\n"
      ">long title line\nA\n"
      ">ten again\nAC\rGT\r\nACGTAC   \n";
  const std::string path = WriteTemp("limit", bytes);
  const auto records = ReadAll(path, 10);
  const std::vector<std::pair<TRecordStatus, TRecord>> expected = {
      {TRecordStatus::Read, {">ten", "ACGTACGTAC"}},
      {TRecordStatus::TooLong, {">eleven", ""}},
      {TRecordStatus::TooLong, {"(unset)", ""}},  // the title itself is over the limit
      {TRecordStatus::Read, {">ten again", "ACGTACGTAC"}},
  };
  EXPECT_EQ(records, expected);
  EXPECT_EQ(CountRecords(path), 4);
}

// A file of head, then a hole of holeBytes (NULs the file system does not store), then tail.
std::string WriteSparse(const std::string& name, const std::string& head, std::int64_t holeBytes,
                        const std::string& tail) {
  const std::string path = WriteTemp(name, head);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(head.size() + holeBytes)), 0);
  EXPECT_EQ(::write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
  ::close(fd);
  return path;
}

TEST(SequenceReader, SparseFileHolesReadAsNulsOrAreRefusedUnread) {
  const std::string head = ">big\n" + std::string(1000, 'A');
  const std::string tail = std::string(1000, 'C') + "\n>next\nGATTACA\n";
  const std::int64_t hole = std::int64_t{1} << 22;
  const std::string path = WriteSparse("sparse", head, hole, tail);
  EXPECT_EQ(CountRecords(path), 2);

  // Within the limit the hole's NULs are bases like any other, read or skipped alike.
  TSequenceReader reader;
  ASSERT_TRUE(reader.Open(path));
  std::string title;
  std::string sequence;
  TTextSink bases(sequence);
  ASSERT_EQ(reader.Next(title, bases), TRecordStatus::Read);
  EXPECT_EQ(sequence, std::string(1000, 'A') + std::string(static_cast<std::size_t>(hole), '\0') +
                          std::string(1000, 'C'));
  sequence.clear();
  ASSERT_EQ(reader.Next(title, bases), TRecordStatus::Read);
  EXPECT_EQ(title, ">next");
  EXPECT_EQ(sequence, "GATTACA");

  // Beyond it the record is given up, and the next one read.
  EXPECT_EQ(ReadAll(path, hole),
            (std::vector<std::pair<TRecordStatus, TRecord>>{{TRecordStatus::TooLong, {">big", ""}},
                                                            {TRecordStatus::Read, {">next", "GATTACA"}}}));
}

TEST(SequenceReader, TerabyteHoleIsPassedOverUnread) {
  // 10 TB of hole: reading it would take hours, holding it is impossible.
  const std::int64_t hole = std::int64_t{10} << 40;
  const std::string path = WriteSparse("terabyte", ">huge\nAC", hole, "GT\n>small\nAC\n");
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_blocks * 512 > (std::int64_t{1} << 30))
    GTEST_SKIP() << "no sparse files here";
  const int fd = ::open(path.c_str(), O_RDONLY);
  const off_t data = ::lseek(fd, off_t{1} << 30, SEEK_DATA);
  ::close(fd);
  if (data == off_t{1} << 30) GTEST_SKIP() << "no hole reporting here";
  EXPECT_EQ(CountRecords(path), 2);
  EXPECT_EQ(ReadAll(path, kMaxTargetLength),
            (std::vector<std::pair<TRecordStatus, TRecord>>{{TRecordStatus::TooLong, {">huge", ""}},
                                                            {TRecordStatus::Read, {">small", "AC"}}}));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace dnasuite
