#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <locale>

#include "ResultsFile.h"
#include "common/RunCommand.h"

namespace dnasuite {
namespace {

using ::testing::HasSubstr;
using testutil::ReadWholeFile;
using testutil::TTempDir;

// Expected file text: the lines given, each ended with CR LF.
std::string Crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

constexpr std::string_view kBox =
    "###############################################################\r\n"
    "# Quorvane suite 1.1 2020                                     #\r\n"
    "# Zephline version 3.6a  (ZL 3.6a)                            #\r\n"
    "# Copyright (c) the Quorvane project                          #\r\n"
    "###############################################################\r\n";

TZLparameters DefaultRecord() {
  TZLparameters record;
  record.DNAFileList = {"a.fa", "b.fa", "a.fa"};
  record.ProbesCount = 4;
  record.ProbeFile = "probes.txt";
  return record;
}

class ResultsFileTest : public ::testing::Test {
 protected:
  // Writes through a fresh results file and returns what reached the disk.
  template <typename Fill>
  std::string Written(Fill fill) {
    const std::string path = (dir.Path() / "results.txt").string();
    TResultsFile file(path);
    fill(file);
    file.Close();
    return ReadWholeFile(path);
  }
  TTempDir dir;
};

// The compressed header of DefaultRecord().
const std::string kDefaultHeader =
    std::string(kBox) +
    Crlf({"# Number of sequences = 3", "# Number of probes = 4", "# Probe file = probes.txt",
          "# Number of mismatches = 0", "# Free energy cutoff (kcal/mol) = 0.000", "# Strand = direct",
          "# Mismatches = only results with 0 mismatches or less", "# Displayed sites per probe =  All"});

TEST_F(ResultsFileTest, DefaultCompressedHeader) {
  EXPECT_EQ(Written([](TResultsFile& file) { file.PrintHeader(DefaultRecord()); }), kDefaultHeader);
  const std::vector<std::string> lines = testutil::SplitLines(kDefaultHeader);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i].size(), 63u + 1u) << "box line " << i + 1;  // + CR
}

TEST_F(ResultsFileTest, CompressedHeaderFollowsTheSettings) {
  struct Case {
    TAllowed allowed;
    TStrand strand;
    TResultStorage storage;
    double cutoff;
    std::vector<std::string> tail;  // lines from the cutoff line on
  };
  const Case cases[] = {
      {TAllowed::ONLYDEFINED,
       TStrand::TSCOMPLEMENTARY,
       TResultStorage::RSMORESTABLESITE,
       -12.5,
       {"# Free energy cutoff (kcal/mol) = -12.500", "# Strand = complementary",
        "# Mismatches = only results with 2 mismatches",
        "# Displayed sites per probe =  Only the most stable"}},
      {TAllowed::ALLSITES,
       TStrand::TSBOTH,
       TResultStorage::RSALLSITES,
       -0.0004,
       {"# Free energy cutoff (kcal/mol) = -0.000", "# Strand = both",
        "# Mismatches = can be results with more than 2 if hit and word rules are true",
        "# Displayed sites per probe =  All"}},
      {TAllowed::NONE,
       TStrand::TSDIRECT,
       TResultStorage::RSALLSITES,
       3.14159,
       {"# Free energy cutoff (kcal/mol) = 3.142", "# Strand = direct",
        "# Displayed sites per probe =  All"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail[0]);
    TZLparameters record = DefaultRecord();
    record.Mismatches = 2;
    record.Allowed = c.allowed;
    record.Strand = c.strand;
    record.ResultStorage = c.storage;
    record.GCutoff = c.cutoff;
    const std::vector<std::string> lines =
        testutil::SplitLines(Written([&](TResultsFile& file) { file.PrintHeader(record); }));
    ASSERT_EQ(lines.size(), c.allowed == TAllowed::NONE ? 12u : 13u);
    EXPECT_EQ(lines[8], "# Number of mismatches = 2\r");
    for (std::size_t i = 0; i < c.tail.size(); ++i) EXPECT_EQ(lines[9 + i], c.tail[i] + "\r");
  }
}

// One target block with a record of two sites, a control probe of each kind and a probe
// without sites, in both formats.
TEST_F(ResultsFileTest, WholeFileInBothFormats) {
  const auto fill = [](TResultsFormat format) {
    return [format](TResultsFile& file) {
      TZLparameters record = DefaultRecord();
      record.ResultsFormat = format;
      file.PrintHeader(record);
      file.WriteTargetLines(">seq1 test target", 1200, "targets/seq1.fa");
      TProbeRecord two(format, 0, "ACGTACGTAC");
      two.AddSite(120, TStrand::TSDIRECT, "GTACGTACGT", -12.34);
      two.AddSite(87, TStrand::TSCOMPLEMENTARY, "GTACGAACGT", -10.05);
      file.WriteRecord(two);
      file.WriteRecord(TProbeRecord(format, 1, "TTTT"));  // no site: no line
      file.WriteControlLine(2, "XAAAA");
      file.WriteControlLine(3, "Emark");
      file.WriteTargetLines(">empty", 0, "targets/none.fa");
    };
  };
  const std::string target = Crlf({">seq1 test target", "1200", "targets/seq1.fa"});
  const std::string controls = Crlf({"1\\2\\XAAAA\\-1\\XAAAA\\-150\\", "1\\3\\Emark\\-1\\Emark\\0\\"});
  const std::string last = Crlf({">empty", "0", "targets/none.fa"});
  EXPECT_EQ(Written(fill(TResultsFormat::RFCOMPRESSED)),
            kDefaultHeader + target +
                Crlf({"2\\0\\ACGTACGTAC\\120d\\GTACGTACGT\\-12.34\\87c\\GTACGAACGT\\-10.05\\"}) + controls +
                last);
  EXPECT_EQ(
      Written(fill(TResultsFormat::RFDETAILED)),
      Crlf({"3", "4", "probes.txt"}) + target +
          Crlf({"2\\0\\ACGTACGTAC\\120d\\GTACGTACGT\\-12.34\\0\\ACGTACGTAC\\87c\\GTACGAACGT\\-10.05\\"}) +
          controls + last);
}

TEST_F(ResultsFileTest, OneSiteRecordIsTheSameInBothFormats) {
  for (TResultsFormat format : {TResultsFormat::RFCOMPRESSED, TResultsFormat::RFDETAILED}) {
    TProbeRecord record(format, 5, "GGCC");
    record.AddSite(3, TStrand::TSCOMPLEMENTARY, "GGCC", -5.5);
    EXPECT_EQ(record.Count(), 1);
    EXPECT_EQ(record.Line(), "1\\5\\GGCC\\3c\\GGCC\\-5.50\\");
  }
}

// Positions on giant targets reach the line whole, past 2^31 - 1 and 2^32 alike, on both
// strands and in both formats (a 32-bit step wrote 2199999996 as -2094967300).
TEST_F(ResultsFileTest, PositionsBeyond32BitsReachTheLine) {
  const struct {
    std::int64_t Position;
    TStrand Strand;
    const char* Field;
  } cases[] = {{2147483647, TStrand::TSDIRECT, "2147483647d"},
               {2147483648, TStrand::TSCOMPLEMENTARY, "2147483648c"},
               {2199999996, TStrand::TSDIRECT, "2199999996d"},
               {4294967295, TStrand::TSCOMPLEMENTARY, "4294967295c"},
               {std::int64_t{1} << 40, TStrand::TSDIRECT, "1099511627776d"}};
  for (TResultsFormat format : {TResultsFormat::RFCOMPRESSED, TResultsFormat::RFDETAILED}) {
    std::string expected = "5\\";
    if (format == TResultsFormat::RFCOMPRESSED) expected += "0\\ACGT\\";
    TProbeRecord record(format, 0, "ACGT");
    for (const auto& c : cases) {
      record.AddSite(c.Position, c.Strand, "ACGT", -1.0);
      if (format == TResultsFormat::RFDETAILED) expected += "0\\ACGT\\";
      expected += std::string(c.Field) + "\\ACGT\\-1.00\\";
    }
    EXPECT_EQ(record.Line(), expected);
  }
}

// Free energies as "%5.2f" prints them, with a point even when the global locale uses a comma.
TEST_F(ResultsFileTest, FreeEnergyFieldWhateverTheLocale) {
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
  const struct {
    double g;
    const char* field;
  } cases[] = {{-5.5, "-5.50"}, {-123.456, "-123.46"}, {0.75, " 0.75"},   {-12.34, "-12.34"},
               {-9.5, "-9.50"}, {0.0, " 0.00"},        {-0.004, "-0.00"}, {1234.5, "1234.50"}};
  for (const auto& c : cases) {
    TProbeRecord record(TResultsFormat::RFCOMPRESSED, 0, "A");
    record.AddSite(1, TStrand::TSDIRECT, "T", c.g);
    EXPECT_EQ(record.Line(), std::string("1\\0\\A\\1d\\T\\") + c.field + "\\") << c.g;
  }
  TZLparameters record = DefaultRecord();
  record.GCutoff = -7.25;
  EXPECT_THAT(Written([&](TResultsFile& file) { file.PrintHeader(record); }),
              HasSubstr("(kcal/mol) = -7.250\r\n"));
  std::locale::global(previous);
}

// An earlier file stays whole until Close() puts the new one in place; Flush() hands the lines
// to the temporary file beside it, where a user can follow a long run. Dropped without Close()
// (a run that stopped before its end), the new results go and the earlier file stays.
TEST_F(ResultsFileTest, EarlierFileStaysUntilClose) {
  const std::string earlier(5000, 'z');
  const std::string path = dir.Write("old.txt", earlier);
  const auto others = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      if (entry.path().filename() != "old.txt") names.push_back(entry.path().string());
    return names;
  };
  {
    TResultsFile dropped(path);
    dropped.WriteTargetLines("t", 4, "t.fa");
    dropped.Flush();
  }
  EXPECT_EQ(ReadWholeFile(path), earlier);
  EXPECT_TRUE(others().empty());

  TResultsFile file(path);
  file.WriteTargetLines("t", 4, "t.fa");
  file.Flush();
  EXPECT_EQ(ReadWholeFile(path), earlier);
  const std::vector<std::string> temporary = others();
  ASSERT_EQ(temporary.size(), 1u);
  EXPECT_THAT(temporary[0], HasSubstr("/.old.txt.zl5cmdl-"));
  EXPECT_EQ(ReadWholeFile(temporary[0]), Crlf({"t", "4", "t.fa"}));
  file.Close();
  EXPECT_EQ(ReadWholeFile(path), Crlf({"t", "4", "t.fa"}));
  EXPECT_TRUE(others().empty());
  file.Close();  // a second close does nothing
}

TEST_F(ResultsFileTest, CreateAndWriteFailuresNameTheFile) {
  const std::string missingDir = (dir.Path() / "no" / "such.txt").string();
  EXPECT_THAT(
      [&] { TResultsFile file(missingDir); },
      testing::ThrowsMessage<TResultsFileError>(HasSubstr("Cannot create results file " + missingDir)));

  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  {  // small output: the failure surfaces at Close()
    TResultsFile full("/dev/full");
    full.WriteTargetLines("t", 1, "t.fa");
    EXPECT_THAT([&] { full.Close(); },
                testing::ThrowsMessage<TResultsFileError>(HasSubstr("Cannot write results file /dev/full")));
  }
  {  // more than the buffer holds: the failure surfaces while writing
    TResultsFile full("/dev/full");
    const std::string longName(4096, 'N');
    EXPECT_THROW(for (int i = 0; i < 1000; ++i) full.WriteTargetLines(longName, i, "t.fa"),
                 TResultsFileError);
  }
}

}  // namespace
}  // namespace dnasuite
