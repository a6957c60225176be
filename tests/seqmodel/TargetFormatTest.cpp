// What a target file's first bytes tell the reader: a byte-order mark to pass over, a FASTQ
// file to refuse, a first line that is no title. Each rule holds for the record reader, the
// one-sequence load, the record counter and the counter of a long file's parts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/GzipText.h"
#include "common/TempDir.h"
#include "seqmodel/DNAClass.h"
#include "seqmodel/SequenceReader.h"

namespace dnasuite {
namespace {

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  return testutil::WriteScratchFile("targetformat_" + name, bytes);
}

const std::string kMark = "\xEF\xBB\xBF";

// The titles of every record of path, read to the end (or the first record not read).
std::vector<std::string> Titles(const std::string& path, TRecordStatus& last) {
  TSequenceReader reader;
  EXPECT_TRUE(reader.Open(path));
  std::vector<std::string> titles;
  for (;;) {
    std::string title = "(unset)";
    std::string sequence;
    TTextSink bases(sequence);
    last = reader.Next(title, bases);
    if (last != TRecordStatus::Read) return titles;
    titles.push_back(title);
  }
}

TEST(TargetFormat, FastqIsRefusedByEveryReaderAndCountsNothing) {
  const struct {
    const char* Label;
    std::string Text;
    bool Fastq;
  } cases[] = {
      {"reads", "@r1\nACGT\n+\nIIII\n@r2\nGG\n+\n>>\n", true},
      {"cr_lf", "@r1\r\nACGT\r\n+r1\r\nIIII\r\n", true},
      {"cr", "@r1\rACGT\r+\rIIII\r", true},
      {"empty_read", "@r1\n\n+\n\n", true},
      {"after_a_byte_order_mark", kMark + "@r1\nACGT\n+\nIIII\n", true},
      {"qualities_that_look_like_titles", "@r1\nAC\n+\n>I\n@r2\nAC\n+\n>>\n", true},
      {"read_longer_than_a_block", "@r1\n" + std::string(TSequenceReader::kReadBlock + 10, 'A') + "\n+\nI\n", true},
      {"third_line_without_plus", "@x\nACGT\nACGT\n+\n", false},
      {"plus_on_the_second_line", "@x\n+\nACGT\n", false},
      {"two_lines_only", "@x\nACGT\n", false},
      {"ctrl_z_before_the_third_line", "@x\nAC\x1a\n+\n", false},
      {"fasta", ">x\nAC\n+\n", false},
      {"blank_before_the_at", " @x\nAC\n+\n", false},
      {"part_of_a_mark", "\xEF\xBB@x\nAC\n+\n", false},
  };
  for (const auto& c : cases) {
    for (const bool compressed : {false, true}) {
      SCOPED_TRACE(std::string(c.Label) + (compressed ? ", gzip" : ""));
      const std::string path = WriteTemp(c.Label, compressed ? testutil::Gzip(c.Text) : c.Text);
      std::string reason;
      const std::optional<std::int64_t> counted = CountRecords(path, &reason);
      TRecordStatus last = TRecordStatus::Read;
      const std::vector<std::string> titles = Titles(path, last);
      TDNAClass dna;
      std::ostringstream messages;
      const bool loaded = dna.LoadFromFile(path, messages);
      const std::string said = messages.str();
      if (c.Fastq) {
        EXPECT_EQ(counted, std::nullopt);
        EXPECT_EQ(reason, kFastqReason);
        EXPECT_EQ(last, TRecordStatus::Fastq);
        EXPECT_TRUE(titles.empty());
        EXPECT_FALSE(loaded);
        EXPECT_EQ(said, "Cannot open file " + path + ": " + std::string(kFastqReason) + "\n");
        TSequenceReader reader;
        ASSERT_TRUE(reader.Open(path));
        std::string title;
        std::string sequence;
        TTextSink bases(sequence);
        EXPECT_EQ(reader.Next(title, bases), TRecordStatus::Fastq);
        EXPECT_EQ(reader.Error(), kFastqReason);
        EXPECT_EQ(reader.Next(title, bases), TRecordStatus::Fastq) << "and so it stays";
        EXPECT_FALSE(reader.MoreRecords());
      } else {
        EXPECT_EQ(counted, static_cast<std::int64_t>(titles.size()));
        EXPECT_EQ(last, TRecordStatus::End);
        EXPECT_TRUE(loaded);
        EXPECT_EQ(said, "");
      }
    }
  }
}

// A long plain FASTQ file is told apart before its parts are counted side by side.
TEST(TargetFormat, LongFastqIsNotCountedInParts) {
  std::string text;
  while (text.size() < (std::size_t{17} << 20)) text += "@read\nACGTACGTAC\n+\n>IIIIIIIII\n";
  const std::string path = WriteTemp("long.fq", text);
  for (const std::int32_t threads : {1, 2, 3}) {
    std::string reason;
    EXPECT_EQ(CountRecords(path, &reason, threads), std::nullopt) << threads;
    EXPECT_EQ(reason, kFastqReason) << threads;
  }
  std::remove(path.c_str());
}

// A byte-order mark before the first title is passed over, nowhere else; a mark on its own, or part of
// one, is text. The count is unchanged, for a long file counted in parts too.
TEST(TargetFormat, ByteOrderMarkIsNoPartOfTheFirstTitle) {
  const struct {
    const char* Label;
    std::string Text;
    std::vector<std::string> Titles;
    TFirstLine First;
  } cases[] = {
      {"marked_title", kMark + ">chr1 one\nACGT\n>chr2\nGG\n", {">chr1 one", ">chr2"}, TFirstLine::Title},
      // Not at the start of a line: the ">" is a character of the sequence.
      {"mark_on_a_later_line", ">chr1\nAC\n" + kMark + ">chr2\nGG\n", {">chr1"}, TFirstLine::Title},
      {"mark_only", kMark, {""}, TFirstLine::Title},
      {"part_of_a_mark", "\xEF\xBB>chr1\nAC\n", {"\xEF\xBB>chr1"}, TFirstLine::Other},
      {"marked_blank_line", kMark + "\n>chr1\nAC\n", {"", ">chr1"}, TFirstLine::Blank},
      {"marked_bases", kMark + "ACGT\nAC\n", {"ACGT"}, TFirstLine::Other},
  };
  for (const auto& c : cases) {
    for (const bool compressed : {false, true}) {
      SCOPED_TRACE(std::string(c.Label) + (compressed ? ", gzip" : ""));
      const std::string path = WriteTemp(c.Label, compressed ? testutil::Gzip(c.Text) : c.Text);
      TRecordStatus last = TRecordStatus::Read;
      EXPECT_EQ(Titles(path, last), c.Titles);
      EXPECT_EQ(last, TRecordStatus::End);
      EXPECT_EQ(CountRecords(path), static_cast<std::int64_t>(c.Titles.size()));
      TSequenceReader reader;
      ASSERT_TRUE(reader.Open(path));
      std::string title;
      std::string sequence;
      TTextSink bases(sequence);
      reader.Next(title, bases);
      EXPECT_EQ(reader.FirstLine(), c.First);
      TDNAClass dna;
      ASSERT_TRUE(dna.LoadFromFile(path, std::cout));
      EXPECT_EQ(dna.Name(), c.Titles.front());
    }
  }
  std::string text = kMark + ">long\n";
  while (text.size() < (std::size_t{17} << 20)) text += "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTAC\n";
  text += ">second\nACGT\n";
  const std::string path = WriteTemp("long_marked", text);
  for (const std::int32_t threads : {1, 2, 3}) EXPECT_EQ(CountRecords(path, nullptr, threads), 2) << threads;
  TRecordStatus last = TRecordStatus::Read;
  EXPECT_EQ(Titles(path, last), (std::vector<std::string>{">long", ">second"}));
  std::remove(path.c_str());
}

TEST(TargetFormat, FirstLineThatIsNoTitleIsToldApart) {
  const struct {
    const char* Text;
    TFirstLine First;
  } cases[] = {
      {">a\nAC\n", TFirstLine::Title},  {"", TFirstLine::Title},          {">", TFirstLine::Title},
      {"\n>b\nG\n", TFirstLine::Blank}, {"\r\n>b\nG\n", TFirstLine::Blank}, {"\rACGT", TFirstLine::Blank},
      {"ACGT\nAC\n", TFirstLine::Other}, {"  \n>b\n", TFirstLine::Other},   {" >a\nAC\n", TFirstLine::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.Text)));
    const std::string path = WriteTemp("first_line", c.Text);
    TSequenceReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.FirstLine(), TFirstLine::Title) << "nothing read yet";
    std::string title;
    std::string sequence;
    TTextSink bases(sequence);
    ASSERT_EQ(reader.Next(title, bases), TRecordStatus::Read);
    EXPECT_EQ(reader.FirstLine(), c.First);
    // Later records leave it as the first one found it.
    while (reader.Next(title, bases) == TRecordStatus::Read) {
    }
    EXPECT_EQ(reader.FirstLine(), c.First);
  }
}

// After each record the reader tells whether another follows, without reading it: what
// reading on then finds.
TEST(TargetFormat, MoreRecordsTellsWhatReadingOnFinds) {
  for (const std::string text : {">a\nAC\n>b\nG", ">a\nAC\n>b\n", ">a\nAC\n", ">a\nAC\x1a>b\nG\n",
                                 ">a\nACGTACGTACGT\n>b\nG\n>c\nACGTACGTACGT\n", "", ">a\nAC\n>b\nGG\n>c\n"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    const std::string path = WriteTemp("more", text);
    TSequenceReader reader(10);
    ASSERT_TRUE(reader.Open(path));
    EXPECT_TRUE(reader.MoreRecords()) << "an empty file holds one empty record";
    for (int k = 0; k < 10; ++k) {
      std::string title;
      std::string sequence;
      TTextSink bases(sequence);
      const TRecordStatus status = reader.Next(title, bases);
      ASSERT_NE(status, TRecordStatus::End) << "MoreRecords said there was one";
      const bool more = reader.MoreRecords();
      EXPECT_EQ(reader.MoreRecords(), more) << "asking again changes nothing";
      if (!more) {
        EXPECT_EQ(reader.Next(title, bases), TRecordStatus::End);
        break;
      }
    }
  }
}

}  // namespace
}  // namespace dnasuite
