#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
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
using testutil::TRecord;

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  return testutil::WriteScratchFile("seqreader_" + name, bytes);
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
