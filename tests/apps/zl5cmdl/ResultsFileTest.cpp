#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <locale>

#include "ResultsFile.h"
#include "search/SiteEvaluation.h"
#include "thermo/OligoMismatch.h"
#include "common/RunCommand.h"

namespace dnasuite {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testutil::ReadWholeFile;
using testutil::RunCommand;
using testutil::SplitLines;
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

// The table results format: its rows written directly, with enthalpy, entropy and melting
// temperature worked out by hand from the shipped energy files, and whole runs whose rows
// must say what the reduced format of the same run says.

std::vector<std::string> Columns(const std::string& row) {
  std::vector<std::string> columns;
  std::size_t start = 0;
  for (std::size_t tab; (tab = row.find('\t', start)) != std::string::npos; start = tab + 1)
    columns.push_back(row.substr(start, tab - start));
  columns.push_back(row.substr(start));
  return columns;
}

TZLparameters TableRecord() {
  TZLparameters record;
  record.ResultsFormat = TResultsFormat::RFTABLE;
  record.NNFile = (fs::path(DNASUITE_ENERGY_DIR) / "NNdata2.thm").string();
  record.NNInitFile = (fs::path(DNASUITE_ENERGY_DIR) / "InitialVal.thm").string();
  return record;
}

// Values of the shipped files used below (data/NNdata2.thm: H kcal/mol, S cal/(K mol), G
// kcal/mol of each stack; a stack read from the other strand, its key reversed, is the same):
//   GG/CC -8.0 -19.9 -1.84   GA/CT = TC/AG -8.2 -22.2 -1.30   GT/CA = AC/TG -8.4 -22.4 -1.44
//   CG/GC -10.6 -27.2 -2.17  GC/CG -9.8 -24.4 -2.24            CA/GT = TG/AC -8.5 -22.7 -1.45
//   AT/TA -7.2 -20.4 -0.88   G.T: GG/CT 3.3 10.4 0.07          AT/TG = GT/TA -2.5 -8.3 0.07
// data/InitialVal.thm: GC end 0.1 -2.8, AT end 2.3 4.1, SM (symmetry) 0.0 -1.4.
// Tm = dH' x 1000 / (dS' + 0.368 (L - 1) ln(Na) + 1.987 ln(C)) - 273.15, where dH', dS' add the
// end and symmetry terms and C is the probe concentration (the target at trace level). At 37 C,
// dS_eff = dH' x 1000 / Tm(K) - 1.987 ln(C), dG_T = dH' - 310.15 dS_eff / 1000, K =
// exp(-dG_T x 1000 / (1.987 x 310.15)), and bound = K C / (1 + K C); for a self-complementary
// strand, 2D / C with K (C - 2D)^2 = D.
TEST(TableFormatTest, RowsWithHandWorkedThermodynamics) {
  TTempDir dir;
  const std::string path = (dir.Path() / "t.tsv").string();
  TZLparameters record = TableRecord();
  record.ProbeNames = {"", "mm"};  // probe 0 named by an empty title: "."
  record.Conditions.Monovalent = 0.05;
  record.Conditions.ProbeConc = 1e-6;
  {
    TResultsFile file(path);
    file.PrintHeader(record);
    file.WriteTargetLines(">chr7\tlong title", 1000, "a.fa");
    // Self-complementary GGACGCGTCC (partner = probe), 9 perfect stacks
    // GG GA AC CG GC CG GT TC CC:
    //   dH = -8.0-8.2-8.4-10.6-9.8-10.6-8.4-8.2-8.0 = -80.20
    //   dS = -19.9-22.2-22.4-27.2-24.4-27.2-22.4-22.2-19.9 = -207.80
    // Tm with Na 0.05 and C 1e-6: both ends G.C, symmetric, so the whole concentration:
    //   (2 x 0.1 - 80.2 + 0.0) x 1000 / (2 x -2.8 - 207.8 - 1.4 + 0.368 x 9 x ln 0.05
    //   + 1.987 x ln 1e-6) - 273.15 = -80000 / (-214.8 - 9.9219 - 27.4514) - 273.15 = 44.09
    //   dS_eff = -80000 / 317.2422 + 27.4514 = -224.7219, dG_T = -80.0 + 69.6975 = -10.30,
    //   K = 1.8577e7, bound 0.8475
    TProbeRecord self(TResultsFormat::RFTABLE, 0, "GGACGCGTCC");
    self.AddSite(5, TStrand::TSDIRECT, "GGACGCGTCC", -15.74);
    file.WriteRecord(self);
    file.WriteControlLine(1, "XCONTROL");  // no row
    file.Close();
  }
  const std::string path2 = (dir.Path() / "t2.tsv").string();
  record.Conditions.Monovalent = 0.115;
  record.Conditions.ProbeConc = 0.001;
  {
    TResultsFile file(path2);
    file.PrintHeader(record);
    file.WriteTargetLines(">", 1000, "a.fa");  // a title without a word
    file.WriteTargetLines("> chr2 x", 1000, "b.fa");
    // ACGGTCATGGCA against TGCCATGATCGC: probe position 1 (A) faces C, position 4 (G)
    // faces T. Step 1 (A.C then C.G) is a terminal mismatch, counted 0; step 3 GG/CT and
    // step 4 GT/TA read the G.T values; steps 2, 5-11 (CG TC CA AT TG GG GC CA) are perfect:
    //   dH = -10.6+3.3-2.5-8.2-8.5-7.2-8.5-8.0-9.8-8.5 = -68.50
    //   dS = -27.2+10.4-8.3-22.2-22.7-20.4-22.7-19.9-24.4-22.7 = -180.10
    // Tm at Na 0.115 and C 0.001, both ends A.T:
    //   (-68.5 + 2 x 2.3) x 1000 / (-180.1 + 2 x 4.1 + 0.368 x 11 x ln 0.115
    //   + 1.987 x ln 0.001) - 273.15 = -63900 / (-171.9 - 8.7551 - 13.7257) - 273.15 = 55.59
    //   dS_eff = -180.6551, dG_T = -63.9 + 56.0301 = -7.87, K = 3.5e5, bound 0.9972
    TProbeRecord mismatched(TResultsFormat::RFTABLE, 1, "ACGGTCATGGCA");
    // Complementary at Q = 100 on 1000 bases: stored bases 1000-100-12+2 = 890 to 901.
    mismatched.AddSite(100, TStrand::TSCOMPLEMENTARY, "TGCCATGATCGC", -12.64);
    mismatched.AddSite(7, TStrand::TSDIRECT, "TGCCATGACCGT", -17.5);
    file.WriteRecord(mismatched);
    file.Close();
  }
  const std::string header(kTableHeader);
  EXPECT_EQ(ReadWholeFile(path),
            header + "\n" +
                "1\tchr7\t0\t.\tGGACGCGTCC\td\t5\t14\tGGACGCGTCC\t0\t.\t-15.74\t-80.20\t-207.80\t44.09\t-10.30\t"
                "0.8475\n");
  // ACGGTCATGGCA perfectly paired: dH -94.10, dS -246.90, Tm 69.52, dG_T -12.75.
  EXPECT_EQ(
      ReadWholeFile(path2),
      header + "\n" +
          "2\tchr2\t1\tmm\tACGGTCATGGCA\tc\t890\t901\tTGCCATGATCGC\t2\t1,4\t-12.64\t-68.50\t-180.10\t55.59\t-7.87\t"
          "0.9972\n"
          "2\tchr2\t1\tmm\tACGGTCATGGCA\td\t7\t18\tTGCCATGACCGT\t0\t.\t-17.50\t-94.10\t-246.90\t69.52\t-12.75\t"
          "1.0000\n");
  EXPECT_EQ(Columns(header).size(), 17u);
}

// Under -IUPAC yes a degenerate probe's row is that of its variant (the base of each set
// pairing with the target where one does, the lowest free energy elsewhere), the probe shown
// as given and the variant in a last column; a plain probe is its own variant.
TEST(TableFormatTest, DegenerateProbeRowsAreTheirVariantsRows) {
  TTempDir dir;
  const auto write = [&](const std::string& name, bool iupac, const std::string& probe) {
    const std::string path = (dir.Path() / name).string();
    TZLparameters record = TableRecord();
    record.Iupac = iupac;
    TResultsFile file(path);
    file.PrintHeader(record);
    file.WriteTargetLines(">chr2", 1000, "b.fa");
    TProbeRecord probeRecord(TResultsFormat::RFTABLE, 0, probe);
    probeRecord.AddSite(7, TStrand::TSDIRECT, "TGCCATGATCGC", -12.64);
    file.WriteRecord(probeRecord);
    file.Close();
    return testutil::SplitLines(ReadWholeFile(path));
  };
  // R (A or G) at position 4 faces T: it takes A. Position 1 (A) faces C, and M (A or C) at
  // position 10 faces A, whose partner T is not in M: two mismatches, M taking the base of
  // lower free energy (ResolveVariant, checked against an exhaustive choice in the search's
  // tests).
  const std::vector<std::string> degenerate = write("d.tsv", true, "ACGRTCATGMCA");
  ASSERT_EQ(degenerate.size(), 2U);
  EXPECT_EQ(degenerate[0], std::string(kTableHeader) + "\tvariant");
  const std::vector<std::string> columns = Columns(degenerate[1]);
  ASSERT_EQ(columns.size(), 18U);
  EXPECT_EQ(columns[4], "ACGRTCATGMCA");
  const std::string variant = columns[17];
  const std::unique_ptr<TOligoMismatch> model = TOligoMismatch::Create(TableRecord().NNFile, TableRecord().NNInitFile);
  EXPECT_EQ(variant, ResolveVariant(*model, "ACGRTCATGMCA", "TGCCATGATCGC"));
  ASSERT_TRUE(variant == "ACGATCATGACA" || variant == "ACGATCATGCCA") << variant;
  EXPECT_EQ(columns[9], "2");
  EXPECT_EQ(columns[10], "1,10");
  // The row is the variant's own row but for the probe column and the variant column.
  std::vector<std::string> chosen = Columns(write("p.tsv", false, variant)[1]);
  chosen[4] = "ACGRTCATGMCA";
  chosen.push_back(variant);
  EXPECT_EQ(columns, chosen);
  // A plain probe in the same run: its own variant, its row otherwise unchanged.
  const std::vector<std::string> same = write("s.tsv", true, "ACGATCATGACA");
  EXPECT_EQ(same[1], write("q.tsv", false, "ACGATCATGACA")[1] + "\tACGATCATGACA");
}

// Start and end in 64-bit arithmetic: a complementary site near the end of a target longer
// than 2^31 bases.
TEST(TableFormatTest, PositionsOnTargetsBeyond32Bits) {
  TTempDir dir;
  const std::string path = (dir.Path() / "t.tsv").string();
  TResultsFile file(path);
  file.PrintHeader(TableRecord());
  file.WriteTargetLines(">big", std::int64_t{5'000'000'000}, "big.fa");
  TProbeRecord probe(TResultsFormat::RFTABLE, 0, "ACGT");
  probe.AddSite(1, TStrand::TSCOMPLEMENTARY, "ACGT", -3.0);
  file.WriteRecord(probe);
  file.Close();
  const std::vector<std::string> rows = SplitLines(ReadWholeFile(path));
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<std::string> columns = Columns(rows[1]);
  EXPECT_EQ(columns[6], "4999999997");
  EXPECT_EQ(columns[7], "5000000000");
}

// Where the melting formula has no physical answer the Tm column (and dG_T and bound) holds "."
// and the row keeps its other numbers. The bare formula gave a one-base duplex -779.97 (its end
// terms outweigh everything), a salt concentration of zero exactly -273.15, a huge strand
// concentration a temperature below absolute zero, and a one-base duplex at a large one a
// positive denominator and a temperature (-181.88) at which nothing melts. The least positive
// strand concentration (ln 4.9e-324 = -744.44) still names a temperature.
TEST(TableFormatTest, TmWithoutAPhysicalAnswerIsADot) {
  const struct {
    const char* What;
    std::string Probe, Site;
    double Na, Conc;
    const char* Tm;
  } cases[] = {
      {"one-base duplex", "A", "T", 0.115, 0.001, "."},
      {"one-base duplex, positive denominator", "A", "T", 0.115, 1e10, "."},
      {"the least positive strand concentration", "ACGGTCATGGCA", "TGCCATGACCGT", 0.115, 4.9e-324, "-221.32"},
      {"no salt", "ACGGTCATGGCA", "TGCCATGACCGT", 0.0, 0.001, "."},
      {"strand concentration 1e300", "ACGGTCATGGCA", "TGCCATGACCGT", 0.115, 1e300, "."},
      {"a sound duplex", "ACGGTCATGGCA", "TGCCATGACCGT", 0.115, 0.001, "69.52"},
  };
  TTempDir dir;
  const std::string path = (dir.Path() / "t.tsv").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TZLparameters record = TableRecord();
    record.Conditions.Monovalent = c.Na;
    record.Conditions.ProbeConc = c.Conc;
    TResultsFile file(path);
    file.PrintHeader(record);
    file.WriteTargetLines(">t", 100, "t.fa");
    TProbeRecord probe(TResultsFormat::RFTABLE, 0, c.Probe);
    probe.AddSite(1, TStrand::TSDIRECT, c.Site, -1.0);
    file.WriteRecord(probe);
    file.Close();
    const std::vector<std::string> rows = SplitLines(ReadWholeFile(path));
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<std::string> columns = Columns(rows[1]);
    ASSERT_EQ(columns.size(), 17u);
    EXPECT_EQ(columns[14], c.Tm);
    // Free energy and bound share follow the melting temperature: none without it.
    EXPECT_EQ(columns[15] == ".", columns[14] == ".");
    EXPECT_EQ(columns[16] == ".", columns[14] == ".");
    EXPECT_EQ(columns[11], "-1.00");
    EXPECT_NE(columns[12], ".");
  }
}

// A reduced results file's sites, each as the table would list it.
struct TReducedSite {
  std::string Target, ProbeIndex, Probe, Strand, Site, G;
  std::int64_t Start = 0;
};

std::vector<TReducedSite> ReducedSites(const std::string& text) {
  std::vector<TReducedSite> sites;
  std::vector<std::string> lines = SplitLines(text);
  std::string target;
  std::int64_t length = 0;
  for (std::size_t i = 13; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.back() != '\\') {  // a target's three lines
      target = line.substr(1, line.find(' ') - 1);
      length = std::stoll(lines[i + 1]);
      i += 2;
      continue;
    }
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find('\\', start)) != std::string::npos; start = end + 1)
      fields.push_back(line.substr(start, end - start));
    if (fields[3] == "-1") continue;  // control line
    for (std::size_t at = 3; at + 2 < fields.size(); at += 3) {
      TReducedSite site{target,         fields[1],     fields[2], fields[at].substr(fields[at].size() - 1),
                        fields[at + 1], fields[at + 2]};
      const std::int64_t q = std::stoll(fields[at]);
      const auto len = static_cast<std::int64_t>(site.Probe.size());
      site.Start = site.Strand == "d" ? q : length - q - len + 2;
      site.G.erase(0, site.G.find_first_not_of(' '));
      sites.push_back(site);
    }
  }
  return sites;
}

// The example run in both formats (both strands, two mismatches, two targets, control
// probes): every row of the table is the reduced format's site in the same order, and the
// thread count changes nothing.
TEST(TableFormatTest, RowsMatchTheReducedFormatOfTheSameRun) {
  TTempDir dir;
  const fs::path examples(DNASUITE_EXAMPLES_DIR);
  auto run = [&](const std::vector<std::string>& extra, const std::string& out) {
    std::vector<std::string> args = {ZL5CMDL_EXE,
                                     "-PROBEFILE",
                                     (examples / "probes.txt").string(),
                                     "-TARGETLIST",
                                     "targets.txt",
                                     "-OUTFILE",
                                     out,
                                     "-STRAND",
                                     "both",
                                     "-MISMATCHES",
                                     "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_EQ(RunCommand(args, examples).ExitStatus, 0);
  };
  const std::string reduced = (dir.Path() / "r.txt").string();
  const std::string table = (dir.Path() / "t.tsv").string();
  const std::string table1 = (dir.Path() / "t1.tsv").string();
  run({}, reduced);
  run({"-RESULTSFORMAT", "table", "-THREADS", "2"}, table);
  run({"-RESULTSFORMAT", "table", "-THREADS", "1"}, table1);
  const std::string text = ReadWholeFile(table);
  EXPECT_EQ(text, ReadWholeFile(table1));
  EXPECT_EQ(text.find('\r'), std::string::npos);

  const std::vector<TReducedSite> sites = ReducedSites(ReadWholeFile(reduced));
  const std::vector<std::string> rows = SplitLines(text);
  ASSERT_EQ(rows.size(), sites.size() + 1);
  EXPECT_EQ(rows[0], kTableHeader);
  ASSERT_GE(sites.size(), 7u);  // sites on both strands of both targets
  int targetIndex = 0;
  std::string lastTarget;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const TReducedSite& site = sites[i];
    SCOPED_TRACE(rows[i + 1]);
    const std::vector<std::string> c = Columns(rows[i + 1]);
    ASSERT_EQ(c.size(), 17u);
    if (site.Target != lastTarget) ++targetIndex, lastTarget = site.Target;
    EXPECT_EQ(c[0], std::to_string(targetIndex));
    EXPECT_EQ(c[1], site.Target);
    EXPECT_EQ(c[2], site.ProbeIndex);
    EXPECT_EQ(c[3], ".");
    EXPECT_EQ(c[4], site.Probe);
    EXPECT_EQ(c[5], site.Strand);
    EXPECT_EQ(c[6], std::to_string(site.Start));
    EXPECT_EQ(std::stoll(c[7]), site.Start + static_cast<std::int64_t>(site.Probe.size()) - 1);
    EXPECT_EQ(c[8], site.Site);
    EXPECT_EQ(c[11], site.G);
    // The mismatch positions are the ones the count counts.
    const std::int64_t listed = c[10] == "." ? 0 : std::count(c[10].begin(), c[10].end(), ',') + 1;
    EXPECT_EQ(c[9], std::to_string(listed));
    EXPECT_NE(c[14], ".");
  }
}

// The example run under the conditions of a PCR, its target given: every row's site is half
// bound at the temperature of its own Tm, and bound less the warmer the hybridization (the free
// energy rising with it); the other columns do not depend on the conditions.
TEST(TableFormatTest, ConditionsOfTheRunInTheLastColumns) {
  TTempDir dir;
  const fs::path examples(DNASUITE_EXAMPLES_DIR);
  const std::vector<std::string> pcr = {"-NA", "0.05", "-MG", "0.003", "-DNTP", "0.0008", "-CONC", "2e-7",
                                        "-TARGETCONC", "1e-9", "-DMSO", "5"};
  int number = 0;
  auto run = [&](std::vector<std::string> extra) {
    const std::string out = (dir.Path() / ("t" + std::to_string(++number) + ".tsv")).string();
    std::vector<std::string> args = {ZL5CMDL_EXE, "-PROBEFILE", (examples / "probes.txt").string(), "-TARGETLIST",
                                     "targets.txt", "-OUTFILE", out, "-STRAND", "both", "-MISMATCHES", "2",
                                     "-RESULTSFORMAT", "table"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(RunCommand(args, examples).ExitStatus, 0);
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : SplitLines(ReadWholeFile(out))) rows.push_back(Columns(line));
    return rows;
  };
  const auto plain = run({});
  const auto at37 = run(pcr);
  ASSERT_EQ(at37.size(), plain.size());
  ASSERT_GE(at37.size(), 5u);
  for (std::size_t i = 1; i < at37.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(at37[i]));
    ASSERT_EQ(at37[i].size(), 17u);
    EXPECT_EQ(std::vector<std::string>(at37[i].begin(), at37[i].begin() + 14),
              std::vector<std::string>(plain[i].begin(), plain[i].begin() + 14));
    if (at37[i][14] == ".") continue;
    const double tm = std::stod(at37[i][14]);
    if (tm < -50.0 || tm > 150.0) continue;  // beyond what -TEMP takes
    std::vector<std::string> atTm = pcr;
    atTm.insert(atTm.end(), {"-TEMP", at37[i][14]});
    const auto rows = run(atTm);
    ASSERT_EQ(rows.size(), at37.size());
    EXPECT_EQ(rows[i][14], at37[i][14]);
    EXPECT_NEAR(std::stod(rows[i][16]), 0.5, 1e-3);
    const bool warmer = tm > 37.0;
    EXPECT_EQ(std::stod(rows[i][15]) > std::stod(at37[i][15]), warmer);
    EXPECT_EQ(std::stod(at37[i][16]) > 0.5, warmer);
  }
}

// A FASTA probe file: names in the table, control probes and probes without sites give no row.
TEST(TableFormatTest, NamedProbesFromAFastaProbeFile) {
  TTempDir dir;
  const fs::path examples(DNASUITE_EXAMPLES_DIR);
  const std::string probes = dir.Write("probes.fa",
                                       "\r\n>pA first probe\r\nGATCCTAGGC\r\nTTACGGATCA\r\n"
                                       ">ctl\r\nXCONTROL\r\n>empty\r\n>\tpNone\r\nCCCCCCCCCCCCCCCCCCCC\r\n"
                                       ">\r\nACGGTCATGGCA\r\n");
  const std::string out = (dir.Path() / "t.tsv").string();
  const auto result = RunCommand({ZL5CMDL_EXE, "-PROBEFILE", probes, "-TARGETLIST", "targets.txt", "-OUTFILE",
                                  out, "-STRAND", "both", "-RESULTSFORMAT", "table"},
                                 examples);
  ASSERT_EQ(result.ExitStatus, 0);
  EXPECT_THAT(result.Output, testing::HasSubstr("\n4 probes read ...\n"));
  std::vector<std::string> summary;  // target, probe index, name, strand, start
  for (const std::string& row : SplitLines(ReadWholeFile(out))) {
    const std::vector<std::string> c = Columns(row);
    summary.push_back(c[1] + ' ' + c[2] + ' ' + c[3] + ' ' + c[5] + ' ' + c[6]);
  }
  EXPECT_EQ(summary,
            (std::vector<std::string>{"target probe_index probe_name strand start", "fragment_a 0 pA d 51",
                                      "fragment_a 3 . d 371", "fragment_b 0 pA c 21", "fragment_b 3 . d 121",
                                      "fragment_b 3 . d 201"}));
}

}  // namespace
}  // namespace dnasuite
