/*
 * Tests the conversion of zl5cmdl results into BED, in process: RunZlbed takes arguments plus
 * output and error streams and returns the status, while TResultsToBed takes lines through
 * AddLine, then Finish, after which Sites gives the count written. Hand-built results in the
 * reduced, original and table layouts describe the same five sites on the two targets below, so
 * each must give kExpectedBed. Further tests vary line ends, headers, titles, very large
 * coordinates, options and the score scale, and damage files one line at a time to check status 1
 * with file and line named.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "ResultsToBed.h"
#include "Zlbed.h"
#include "ZlbedTestFiles.h"
#include "textutil/Suite.h"

namespace dnasuite {
namespace {

using testing_zlbed::JoinLines;
using testing_zlbed::ReverseComplement;
using testing_zlbed::SplitAt;
using testing_zlbed::TTempDir;

// Two hand-made targets (and one that could not be loaded between them):
//   chrA (30 bases)  AACCGGTTACGTTTGACCATGCAAGTCAGT
//   chrB (12 bases)  ACGTACGTACGT
// Probe 0 GGTTACGT lies on chrA bases 5..12 (1-based): a direct site at 5, partner the
// reverse complement ACGTAACC. Probe 1 GACTTGCA pairs with chrA bases 20..27 (TGCAAGTC):
// on the complementary strand that is position Q = 30-27+1 = 4, partner TGCAAGTC; its second
// site 11c covers bases 30-11-8+2 = 13 .. 30-11+1 = 20 (TTGACCAT). Probe 4 ACGTAC sits at both
// ends of chrB: 1d covers bases 1..6 and 1c bases 12-1-6+2 = 7 .. 12.
const std::map<std::string, std::string> kTargets = {{"chrA", "AACCGGTTACGTTTGACCATGCAAGTCAGT"},
                                                     {"chrB", "ACGTACGTACGT"}};

// Each target block is three lines: title, length and target path. The blocks are shared by the
// reduced and original builders; chrB stays the third target, which the table's target_index 3 and
// the name target3 depend on.
const std::vector<std::string> kTargetBlocks[3] = {
    {">chrA synthetic, 30 bp", "30", "targets/chrA.fa"},
    // An unreadable target keeps the previous title and has length 0: only control lines.
    {">chrA synthetic, 30 bp", "0", "targets/missing.fa"},
    {"chrB second target", "12", "chrB.fa"}};

// The 13 header lines take indices 0 to 12, chrA's block 13 to 15 and its first record 16, so a
// test that edits index i expects an error on line i + 1; the whole file is 13 + 7 + 5 + 5 = 30
// lines.
std::vector<std::string> ReducedFile() {
  std::vector<std::string> lines = {
      std::string(63, '#'),
      "# Quorvane suite 1.1 2020                                     #",
      "# Zephline version 3.6a  (ZL 3.6a)                            #",
      "# Copyright (c) the Quorvane project                          #",
      std::string(63, '#'),
      "# Number of sequences = 3",
      "# Number of probes = 5",
      "# Probe file = probes.txt",
      "# Number of mismatches = 1",
      "# Free energy cutoff (kcal/mol) = -5.000",
      "# Strand = both",
      "# Mismatches = only results with 1 mismatches or less",
      "# Displayed sites per probe =  All",
  };
  // A record is backslash-separated: site count, probe number, probe, then for each site a
  // position with d or c, the partner and the free energy, with a trailing backslash; two sites
  // make 3 + 3·2 = 9 fields. The XCONTROL and ETRACE records at position -1 give no BED line, and
  // " 0.75" with a leading blank still reads as 0.75.
  const std::vector<std::string> records[3] = {
      {R"(1\0\GGTTACGT\5d\ACGTAACC\-7.25\)", R"(2\1\GACTTGCA\4c\TGCAAGTC\-6.10\11c\TTGACCAT\-5.02\)",
       R"(1\2\XCONTROL\-1\XCONTROL\-150\)", R"(1\3\ETRACE\-1\ETRACE\0\)"},
      {R"(1\2\XCONTROL\-1\XCONTROL\-150\)", R"(1\3\ETRACE\-1\ETRACE\0\)"},
      {R"(1\2\XCONTROL\-1\XCONTROL\-150\)", R"(2\4\ACGTAC\1d\GTACGT\ 0.75\1c\GTACGT\-5.50\)"}};
  for (int t = 0; t < 3; ++t) {
    lines.insert(lines.end(), kTargetBlocks[t].begin(), kTargetBlocks[t].end());
    lines.insert(lines.end(), records[t].begin(), records[t].end());
  }
  return lines;
}

// The same run in the original layout: a three-line header, and the probe number and probe
// before every site.
std::vector<std::string> OriginalFile() {
  // The header is target count, probe count and probe file; each site after the first repeats
  // probe number and probe, so a record of n sites has 1 + 5n fields, 11 for two.
  std::vector<std::string> lines = {"3", "5", "probes.txt"};
  const std::vector<std::string> records[3] = {
      {R"(1\0\GGTTACGT\5d\ACGTAACC\-7.25\)",
       R"(2\1\GACTTGCA\4c\TGCAAGTC\-6.10\1\GACTTGCA\11c\TTGACCAT\-5.02\)",
       R"(1\2\XCONTROL\-1\XCONTROL\-150\)", R"(1\3\ETRACE\-1\ETRACE\0\)"},
      {R"(1\2\XCONTROL\-1\XCONTROL\-150\)", R"(1\3\ETRACE\-1\ETRACE\0\)"},
      {R"(1\2\XCONTROL\-1\XCONTROL\-150\)", R"(2\4\ACGTAC\1d\GTACGT\ 0.75\4\ACGTAC\1c\GTACGT\-5.50\)"}};
  for (int t = 0; t < 3; ++t) {
    lines.insert(lines.end(), kTargetBlocks[t].begin(), kTargetBlocks[t].end());
    lines.insert(lines.end(), records[t].begin(), records[t].end());
  }
  return lines;
}

// Worked out by hand from the coordinates above.
const std::string kExpectedBed =
    "chrA\t4\t12\t0:GGTTACGT\t-7.25\t+\n"
    "chrA\t19\t27\t1:GACTTGCA\t-6.10\t-\n"
    "chrA\t12\t20\t1:GACTTGCA\t-5.02\t-\n"
    "chrB\t0\t6\t4:ACGTAC\t0.75\t+\n"
    "chrB\t6\t12\t4:ACGTAC\t-5.50\t-\n";

struct TRun {
  int status;
  std::string out;
  std::string err;
};

// Runs zlbed in process and keeps the status and both streams for the checks.
TRun RunOn(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunZlbed(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(Zlbed, BothFormatsWithEveryLineEndGiveTheSameBed) {
  TTempDir dir;
  const struct {
    const char* format;
    std::vector<std::string> lines;
  } files[] = {{"reduced", ReducedFile()}, {"original", OriginalFile()}};
  for (const auto& file : files) {
    // Each layout is joined with CR LF, LF and lone CR ends; all six files must give the same BED
    // and write nothing to standard error.
    for (const std::string lineEnd : {"\r\n", "\n", "\r"}) {
      SCOPED_TRACE(std::string(file.format) + (lineEnd == "\r\n" ? " CR LF"
                                               : lineEnd == "\n" ? " LF"
                                                                 : " CR"));
      const TRun run = RunOn({dir.Write("results.txt", JoinLines(file.lines, lineEnd))});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, kExpectedBed);
      EXPECT_EQ(run.err, "");
    }
  }
}

// A genome browser shows a "-" feature as the reverse complement of its interval: either way
// the feature must read as the probe's perfect partner, the reverse complement of the partner
// strand written in the results.
TEST(Zlbed, IntervalsHoldTheBasesThatPairWithTheProbe) {
  std::ostringstream out;
  // The converter is fed line by line without a file; Finish ends the input before the output is
  // read.
  TResultsToBed bed(out);
  for (const std::string& line : ReducedFile()) bed.AddLine(line);
  bed.Finish();
  // The partner strands as written in the results, keyed by each site's BED start, which differs
  // among the five sites.
  const std::map<std::string, std::string> partners = {
      {"4", "ACGTAACC"}, {"19", "TGCAAGTC"}, {"12", "TTGACCAT"}, {"0", "GTACGT"}, {"6", "GTACGT"}};
  int perfect = 0;
  for (const std::string& line : SplitAt(out.str(), '\n')) {
    SCOPED_TRACE(line);
    const std::vector<std::string> bedFields = SplitAt(line, '\t');
    ASSERT_EQ(bedFields.size(), 6u);
    const std::string& target = kTargets.at(bedFields[0]);
    const std::size_t start = std::stoul(bedFields[1]);
    const std::size_t end = std::stoul(bedFields[2]);
    std::string feature = target.substr(start, end - start);
    if (bedFields[5] == "-") feature = ReverseComplement(feature);
    // For chrA 4..12 the feature is GGTTACGT, and the reverse complement of its partner ACGTAACC
    // is GGTTACGT again.
    EXPECT_EQ(feature, ReverseComplement(partners.at(bedFields[1])));
    const std::string probe = bedFields[3].substr(bedFields[3].find(':') + 1);
    if (feature == probe) ++perfect;
  }
  EXPECT_EQ(perfect, 4);  // all but the site 11c, which is not a perfect match
  // Sites counts the five BED lines written, not the control records.
  EXPECT_EQ(bed.Sites(), 5);
}

TEST(Zlbed, HeaderWithoutMismatchLineAndTitlesWithoutAWord) {
  std::vector<std::string> lines = ReducedFile();
  lines.erase(lines.begin() + 11);  // a run that reports no ordinary site has no mismatch line
  lines[12] = ">";                  // an empty title: the target is named by its number
  std::ostringstream out;
  TResultsToBed bed(out);
  for (const std::string& line : lines) bed.AddLine(line);
  bed.Finish();
  // After the erase chrA's title sits at index 12; as the first target it is named target1, and
  // its first site keeps its coordinates.
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "target1\t4\t12\t0:GGTTACGT\t-7.25\t+");
}

TEST(Zlbed, BlanksInAProbeBecomeUnderscoresInTheName) {
  std::ostringstream out;
  TResultsToBed bed(out);
  for (const char* line : {"1", "8", "p.txt", "> t1 x", "8", "t1.fa", R"(1\7\AC GT\3d\ACAGT\-1.00\)"})
    bed.AddLine(line);
  bed.Finish();
  // The title "> t1 x" still gives t1, so blanks after the '>' are skipped; site 3d of the
  // 5-letter probe covers 1-based bases 3..7, BED 2..7.
  EXPECT_EQ(out.str(), "t1\t2\t7\t7:AC_GT\t-1.00\t+\n");
}

// Targets beyond 2^31 and 2^32 bases: lengths and positions are never wrapped.
TEST(Zlbed, TargetsOfMoreThanFourGigabases) {
  std::ostringstream out;
  TResultsToBed bed(out);
  // big is 2^32 + 1000 bases and mid 2^31 + 1000. Site 4294968293d ends on big's last base L, and
  // 1c of a 4-letter probe covers bases L-3..L, so both lines share one interval; mid's start
  // 2147483999 is past 2^31 - 1.
  for (const char* line : {"2", "1", "p.txt", ">big", "4294968296", "big.fa",
                           R"(2\0\ACGT\4294968293d\ACGT\-1.00\0\ACGT\1c\ACGT\-1.00\)", ">mid", "2147484648", "mid.fa",
                           R"(1\0\ACGT\2147484000d\ACGT\-1.00\)"})
    bed.AddLine(line);
  bed.Finish();
  EXPECT_EQ(out.str(),
            "big\t4294968292\t4294968296\t0:ACGT\t-1.00\t+\n"
            "big\t4294968292\t4294968296\t0:ACGT\t-1.00\t-\n"
            "mid\t2147483999\t2147484003\t0:ACGT\t-1.00\t+\n");
}

TEST(Zlbed, MalformedFilesAreReportedWithTheirLineNumber) {
  const std::vector<std::string> reduced = ReducedFile();
  auto with = [](std::vector<std::string> lines, std::size_t index, const std::string& line) {
    lines[index] = line;
    return lines;
  };
  auto cutAt = [](std::vector<std::string> lines, std::size_t count) {
    lines.resize(count);
    return lines;
  };
  const std::vector<std::string> header(reduced.begin(), reduced.begin() + 16);  // up to chrA's block
  const struct {
    const char* what;
    std::vector<std::string> lines;
    int line;
    const char* message;
  } cases[] = {
      {"empty file", {}, 1, "empty"},
      {"not a results file", {">chr1", "ACGT"}, 1, "not a zl5cmdl results file"},
      {"header cut short", cutAt(reduced, 8), 9, "inside its header"},
      {"damaged box", with(reduced, 4, "#####"), 5, "box"},
      {"sequence count", with(reduced, 5, "# Number of sequences = three"), 6, "not a number"},
      {"setting line missing", with(reduced, 10, "# Displayed sites per probe =  All"), 11, "# Strand = "},
      {"original probe count", {"1", "x", "p.txt"}, 2, "probe count"},
      {"target length", with(reduced, 14, "30 bp"), 15, "length of target 1"},
      {"ends inside a target", cutAt(reduced, 15), 16, "three lines"},
      {"site count too high", with(reduced, 16, R"(2\0\GGTTACGT\5d\ACGTAACC\-7.25\)"), 17, "needs 9 fields"},
      {"site count zero", with(reduced, 16, R"(0\0\GGTTACGT\)"), 17, "at least one site"},
      {"site count beyond reason", with(reduced, 16, R"(9223372036854775807\0\GGTTACGT\)"), 17,
       "needs more than 3 fields"},
      {"no strand letter", with(reduced, 16, R"(1\0\GGTTACGT\5\ACGTAACC\-7.25\)"), 17, "followed by d or c"},
      {"position zero", with(reduced, 16, R"(1\0\GGTTACGT\0d\ACGTAACC\-7.25\)"), 17, "followed by d or c"},
      {"energy", with(reduced, 16, R"(1\0\GGTTACGT\5d\ACGTAACC\low\)"), 17, "free energy"},
      {"partner length", with(reduced, 16, R"(1\0\GGTTACGT\5d\ACGTAAC\-7.25\)"), 17,
       "7 letters, the probe 8"},
      {"direct site past the end", with(reduced, 16, R"(1\0\GGTTACGT\24d\ACGTAACC\-7.25\)"), 17, "outside"},
      {"complementary site past the end", with(reduced, 16, R"(1\0\GGTTACGT\24c\ACGTAACC\-7.25\)"), 17,
       "outside"},
      // Numbers beyond what BED coordinates hold, and sums that would overflow with them.
      {"position beyond BED", with(reduced, 16, R"(1\0\GGTTACGT\9223372036854775808d\ACGTAACC\-7.25\)"), 17,
       "beyond the largest BED coordinate"},
      {"target length beyond BED", with(reduced, 14, "99999999999999999999"), 15,
       "length of target 1 is beyond the largest BED coordinate"},
      {"largest position on a target that long",
       with(with(reduced, 14, "9223372036854775807"), 16, R"(1\0\GGTTACGT\9223372036854775807d\ACGTAACC\-7.25\)"),
       17, "outside"},
      {"largest complementary position",
       with(reduced, 16, R"(1\0\GGTTACGT\9223372036854775807c\ACGTAACC\-7.25\)"), 17, "outside"},
      {"probe longer than its target", with(reduced, 14, "7"), 17, "outside"},
      {"nan energy", with(reduced, 16, R"(1\0\GGTTACGT\5d\ACGTAACC\nan\)"), 17, "free energy"},
      {"inf energy", with(reduced, 16, R"(1\0\GGTTACGT\5d\ACGTAACC\-inf\)"), 17, "free energy"},
      // Counts the header gives that the body breaks.
      {"probe number past the header's count", with(reduced, 16, R"(1\5\GGTTACGT\5d\ACGTAACC\-7.25\)"), 17,
       "probe number 5 is not below the 5 probe(s)"},
      {"original probe number past the header's count",
       with(OriginalFile(), 6, R"(1\7\GGTTACGT\5d\ACGTAACC\-7.25\)"), 7, "not below the 5 probe(s)"},
      {"header alone", cutAt(reduced, 13), 14, "ends after 0 of the 3 target(s) its header declares"},
      {"original header alone", {"2", "5", "probes.txt"}, 4, "ends after 0 of the 2 target(s)"},
      {"cut after a target's records", cutAt(reduced, 20), 21,
       "ends after 1 of the 3 target(s) its header declares: it was cut short; the 3 BED line(s)"},
      {"original site fields", with(OriginalFile(), 6, R"(2\0\GGTTACGT\5d\ACGTAACC\-7.25\)"), 7, "needs 11"},
      {"more targets than declared",
       [&] {
         auto lines = reduced;
         lines.insert(lines.end(), {">chrC", "5", "c.fa"});
         return lines;
       }(),
       static_cast<int>(reduced.size()) + 1, "declares 3 target(s)"},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The damaged files use CR LF ends; the line numbers count lines, not bytes.
    const std::string path = dir.Write("bad.txt", JoinLines(c.lines, "\r\n"));
    const TRun run = RunOn({path});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(path + ", line " + std::to_string(c.line) + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// A file cut between two blocks: what was read is written, and the run fails.
TEST(Zlbed, FileCutShortGivesTheSitesReadAndFails) {
  TTempDir dir;
  std::vector<std::string> original = OriginalFile();
  original.resize(13);  // the header, chrA's block and the unreadable target's
  const TRun run = RunOn({dir.Write("cut.txt", JoinLines(original, "\n"))});
  EXPECT_EQ(run.status, 1);
  // chrA's three lines are written before the failure, and the unreadable target counts as read,
  // so the message says 2 of the 3 targets.
  EXPECT_EQ(run.out, kExpectedBed.substr(0, kExpectedBed.find("chrB")));
  EXPECT_NE(run.err.find("cut.txt, line 14: the file ends after 2 of the 3 target(s)"), std::string::npos)
      << run.err;
}

// The same sites as a table (target 2, the unreadable one, has no row); probe 0 is named.
std::vector<std::string> TableFile() {
  // Rows give target index and name, probe index and name, strand d or c and a 1-based inclusive
  // start and end, so 5..12 becomes BED 4..12. A probe name of "." makes the site named n:probe as
  // in the other layouts; pA is used as given.
  return {
      "target_index\ttarget\tprobe_index\tprobe_name\tprobe\tstrand\tstart\tend\tsite\tmismatches\t"
      "mismatch_positions\tdG\tdH\tdS\tTm",
      "1\tchrA\t0\tpA\tGGTTACGT\td\t5\t12\tACGTAACC\t0\t.\t-7.25\t-50.10\t-140.00\t30.12",
      "1\tchrA\t1\t.\tGACTTGCA\tc\t20\t27\tTGCAAGTC\t0\t.\t-6.10\t-50.10\t-140.00\t30.12",
      "1\tchrA\t1\t.\tGACTTGCA\tc\t13\t20\tTTGACCAT\t1\t3\t-5.02\t-50.10\t-140.00\t.",
      "3\tchrB\t4\t.\tACGTAC\td\t1\t6\tGTACGT\t0\t.\t0.75\t-1.00\t-2.00\t.",
      "3\tchrB\t4\t.\tACGTAC\tc\t7\t12\tGTACGT\t0\t.\t-5.50\t-40.00\t-110.00\t20.00"};
}

TEST(Zlbed, TableFormatGivesTheSameBedNamedAfterItsProbes) {
  TTempDir dir;
  std::string expected = kExpectedBed;
  // The 10 characters of 0:GGTTACGT become pA, the name the table gives probe 0.
  expected.replace(expected.find("0:GGTTACGT"), 10, "pA");
  for (const std::string lineEnd : {"\n", "\r\n"}) {
    const TRun run = RunOn({dir.Write("results.tsv", JoinLines(TableFile(), lineEnd))});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
  }
  // A target without a name is numbered, as for titles without a word.
  std::vector<std::string> unnamed = {TableFile()[0], TableFile()[4]};
  // With the target name "." the row's target_index 3 gives the name target3.
  unnamed[1].replace(unnamed[1].find("chrB"), 4, ".");
  EXPECT_EQ(RunOn({dir.Write("unnamed.tsv", JoinLines(unnamed, "\n"))}).out,
            "target3\t0\t6\t4:ACGTAC\t0.75\t+\n");

  const struct {
    std::string row;
    const char* message;
  } broken[] = {
      {"1\tchrA\t0\tpA\tGGTTACGT\td\t5\t12", "15 tab-separated columns, this one 8"},
      {"1\tchrA\t0\tpA\tGGTTACGT\t+\t5\t12\tACGTAACC\t0\t.\t-7.25\t-50.10\t-140.00\t30.12", "d or c"},
      {"1\tchrA\t0\tpA\tGGTTACGT\td\t5\t14\tACGTAACC\t0\t.\t-7.25\t-50.10\t-140.00\t30.12",
       "span 10 bases, its probe 8"},
      {"1\tchrA\t0\tpA\tGGTTACGT\td\t0\t7\tACGTAACC\t0\t.\t-7.25\t-50.10\t-140.00\t30.12", "d or c"},
      {"1\tchrA\t0\tpA\tGGTTACGT\td\t5\t12\tACGTAACC\t0\t.\tx\t-50.10\t-140.00\t30.12", "dG"},
      {"one\tchrA\t0\tpA\tGGTTACGT\td\t5\t12\tACGTAACC\t0\t.\t-7.25\t-50.10\t-140.00\t30.12", "target_index"},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.message);
    const std::string path =
        dir.Write("broken.tsv", JoinLines({TableFile()[0], TableFile()[1], c.row}, "\n"));
    const TRun run = RunOn({path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "chrA\t4\t12\tpA\t-7.25\t+\n");  // the rows before it
    EXPECT_NE(run.err.find(path + ", line 3: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// The table with the free energy at the hybridization temperature and the bound share after
// Tm gives the same BED; its rows must all have those two columns.
TEST(Zlbed, TableFormatWithConditionColumns) {
  TTempDir dir;
  std::vector<std::string> table = TableFile();
  // The two condition columns bring the header to 17 columns, and every row gets values for them.
  table[0] += "\tdG_T\tbound";
  for (std::size_t i = 1; i < table.size(); ++i) table[i] += "\t-9.50\t0.9876";
  std::string expected = kExpectedBed;
  expected.replace(expected.find("0:GGTTACGT"), 10, "pA");
  const TRun run = RunOn({dir.Write("results.tsv", JoinLines(table, "\n"))});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected);
  const std::string path = dir.Write("short.tsv", JoinLines({table[0], table[1], TableFile()[2]}, "\n"));
  const TRun shortRow = RunOn({path});
  EXPECT_EQ(shortRow.status, 1);
  EXPECT_NE(shortRow.err.find(path + ", line 3: a row of the table format has 17 tab-separated columns, this one 15"),
            std::string::npos)
      << shortRow.err;
}

// The table of a run reading degenerate probe letters ends its rows with the variant used:
// the same BED, and every row must have that column.
TEST(Zlbed, TableFormatWithVariantColumn) {
  TTempDir dir;
  std::vector<std::string> table = TableFile();
  table[0] += "\tdG_T\tbound\tvariant";
  for (std::size_t i = 1; i < table.size(); ++i) table[i] += "\t-9.50\t0.9876\tACGTACGT";
  std::string expected = kExpectedBed;
  expected.replace(expected.find("0:GGTTACGT"), 10, "pA");
  const TRun run = RunOn({dir.Write("results.tsv", JoinLines(table, "\n"))});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected);
  const std::string path =
      dir.Write("short.tsv", JoinLines({table[0], table[1], table[2].substr(0, table[2].rfind('\t'))}, "\n"));
  const TRun shortRow = RunOn({path});
  EXPECT_EQ(shortRow.status, 1);
  EXPECT_NE(shortRow.err.find(path + ", line 3: a row of the table format has 18 tab-separated columns, this one 17"),
            std::string::npos)
      << shortRow.err;
  // A header with another last column is not the table's.
  table[0] = TableFile()[0] + "\tdG_T\tbound\tvariants";
  EXPECT_NE(RunOn({dir.Write("other.tsv", JoinLines(table, "\n"))}).status, 0);
}

TEST(Zlbed, ScaledScoreIsTwentyPerKcalBelowZero) {
  const struct {
    double g;
    int score;
  } cases[] = {{5.0, 0},     {0.0, 0},      {-0.02, 0},    {-0.025, 1},   {-0.03, 1},   {-5.02, 100},
               {-7.25, 145}, {-25.78, 516}, {-49.97, 999}, {-50.0, 1000}, {-80.0, 1000}};
  // The cases fit twenty points per kcal/mol below zero, rounded and held between 0 and 1000:
  // -0.025, or 0.5 points, already gives 1, -25.78 gives 515.6 and so 516, -80 stops at 1000, and
  // an energy of zero or above gives 0.
  for (const auto& c : cases) EXPECT_EQ(ScaledScore(c.g), c.score) << c.g;

  TTempDir dir;
  const std::string results = dir.Write("r.txt", JoinLines(ReducedFile(), "\r\n"));
  const std::string expected =
      "chrA\t4\t12\t0:GGTTACGT\t145\t+\n"
      "chrA\t19\t27\t1:GACTTGCA\t122\t-\n"
      "chrA\t12\t20\t1:GACTTGCA\t100\t-\n"
      "chrB\t0\t6\t4:ACGTAC\t0\t+\n"
      "chrB\t6\t12\t4:ACGTAC\t110\t-\n";
  // The option may come before or after the file, as two words or joined with =.
  EXPECT_EQ(RunOn({"--score", "scaled", results}).out, expected);
  EXPECT_EQ(RunOn({results, "--score=scaled"}).out, expected);
  // A later --score replaces an earlier one.
  EXPECT_EQ(RunOn({"--score", "scaled", "--score", "energy", results}).out, kExpectedBed);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--score"}, {"--score", "rank", results}, {"--score=", results}}) {
    const TRun run = RunOn(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--score"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(Zlbed, UsageAndUnreadableInput) {
  TTempDir dir;
  const std::string results = dir.Write("r.txt", JoinLines(ReducedFile(), "\r\n"));
  // Two input files are a usage error, status 2, with the usage text on standard error.
  TRun run = RunOn({results, results});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("Usage: zlbed"), std::string::npos);
  EXPECT_EQ(run.out, "");
  run = RunOn({"--bed12"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("unknown option --bed12"), std::string::npos);
  for (const char* option : {"--help", "-h"}) {
    // --help or -h, even after a file, prints the usage on standard output with status 0 and
    // converts nothing.
    run = RunOn({results, option});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ZlbedUsage());
  }
  run = RunOn({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "zlbed (Quorvane suite) " + std::string(kSuiteVersion) + "\n");
  // A missing file and a folder both fail with status 1; the message for the first names the path
  // after "cannot open ".
  run = RunOn({(dir.Path() / "none.txt").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot open " + (dir.Path() / "none.txt").string()), std::string::npos);
  run = RunOn({dir.Path().string()});  // a folder
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace dnasuite
