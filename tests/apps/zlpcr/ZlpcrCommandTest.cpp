// zlpcr's command line, its pairs file, its outputs and its exit statuses, in-process and
// through the built program (with zlbed reading what it writes).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Assays.h"
#include "common/FileText.h"
#include "common/RunCommand.h"
#include "common/TempDir.h"
#include "ZlpcrRun.h"

namespace dnasuite {
namespace {

using testutil::ReadWholeFile;
using testutil::RunCommand;
using testutil::RunZlpcrInProcess;
using testutil::SplitLines;
using testutil::TTempDir;

// A target with two FR products of pair "p": forward ACGTTGCAAGGCTTAC at 11 and the reverse
// primer's site ending at 80 (on the top strand), and the same amplicon reverse-complemented
// further on, from 121 to 190. The probe sits between the primers in both. The two forward
// primer sites, facing each other, make an FF product from 11 to 190.
const std::string kForward = "ACGTTGCAAGGCTTAC";
const std::string kReverse = "TTGACCGATAGCATGG";
const std::string kProbe = "GGATCCATGCTAGCTAGGCAT";

std::string Complemented(const std::string& seq) {
  std::string out(seq.rbegin(), seq.rend());
  for (char& c : out) c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : c;
  return out;
}

std::string Filler(std::size_t length, unsigned seed) {
  std::string s;
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    s += "ACGT"[(seed >> 16) & 3];
  }
  return s;
}

// 16 + 12 + 21 + 5 + 16 = 70 bases from the forward primer to the reverse primer's 5' end.
const std::string kAmplicon =
    kForward + "CGATCGTTAGCA" + kProbe + "AATTC" + Complemented(kReverse);
// Filler of 10 around, so the first product runs 11..80 and the second 121..190.
const std::string kTarget = Filler(10, 1) + kAmplicon + Filler(40, 2) + Complemented(kAmplicon) + Filler(10, 3);

struct TWorkspace {
  TTempDir Dir{"zlpcr_command"};
  std::string Pairs;
  std::string Target;
  TWorkspace() {
    Pairs = Dir.Write("pairs.tsv", "p\t" + kForward + "\t" + kReverse + "\t" + kProbe + "\nnone\tACGTACGTACGTACGTACGT\tTTTTTTTTTTGGGGGGGGGG\n");
    Target = Dir.Write("target.fa", ">chrT test target\n" + kTarget + "\n");
  }
};

TEST(ZlpcrPairsFile, FaultsNameTheFileAndLineAndWriteNothing) {
  struct TCase {
    const char* Name;
    std::string Text;  // empty: no file at all
    int Status;
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {"two fields", "# assays\na\tACGTACGT\n", 2, "pairs.tsv, line 2: 2 fields where an assay has 3 or 4"},
      {"five fields", "a\tACGT\tACGT\tACGT\tACGT\n", 2, "line 1: 5 fields"},
      {"spaces, not tabs", "a ACGTACGT TTGGCCAA\n", 2, "line 1: 1 field where"},
      {"empty forward", "a\t\tACGTACGT\n", 2, "line 1: the forward primer is empty"},
      {"blank reverse", "\n\na\tACGTACGT\t  \n", 2, "line 3: the reverse primer is empty"},
      {"no name", "\tACGTACGT\tACGTACGT\n", 2, "line 1: the assay has no name"},
      {"bad letter", "a\tACGTXCGT\tACGTACGT\n", 2, "line 1: the forward primer holds 'X' at position 5"},
      {"U is no DNA letter", "a\tACGT\tACGU\n", 2, "the reverse primer holds 'U' at position 4"},
      {"blank inside", "a\tACGT\tAC GT\n", 2, "the reverse primer holds a blank at position 3"},
      {"bad probe letter", "a\tACGT\tACGT\tAC-GT\n", 2, "line 1: the probe holds '-' at position 3"},
      {"control byte", "a\tACGT\tACGT\tAC\x01GT\n", 2, "the probe holds the byte 0x01 at position 3"},
      {"comments only", "# nothing\n\n", 2, "holds no assay"},
      {"missing file", "", 1, "cannot read the pairs file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkspace work;
    const std::string pairs = (work.Dir.Path() / "pairs.tsv").string();
    if (c.Text.empty())
      std::filesystem::remove(pairs);
    else
      work.Dir.Write("pairs.tsv", c.Text);
    const std::string output = (work.Dir.Path() / "out.tsv").string();
    const auto run = RunZlpcrInProcess({"--output", output, pairs, work.Target});
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_TRUE(run.Out.empty());
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

TEST(ZlpcrPairsFile, ReadsWhatSpreadsheetsAndEditorsLeave) {
  const std::vector<TAssay> assays = ParseAssays(
      "# name\tforward\treverse\tprobe\r\n"
      "  \r\n"
      "one\tacgtRYswkmBDHVn\t TTGGCCAA \t\r\n"
      "two\tACGT\tTTGG\tccaaGG\n"
      "three\tACGT\tTTGG",
      "pairs.tsv");
  ASSERT_EQ(assays.size(), 3u);
  EXPECT_EQ(assays[0].Name, "one");
  EXPECT_EQ(assays[0].Forward, "ACGTRYSWKMBDHVN");
  EXPECT_EQ(assays[0].Reverse, "TTGGCCAA");
  EXPECT_EQ(assays[0].Probe, "");  // an empty probe field: no probe
  EXPECT_EQ(assays[1].Probe, "CCAAGG");
  EXPECT_EQ(assays[2].Reverse, "TTGG");
}

TEST(ZlpcrCommandLine, UsageErrorsExitTwoWithTheUsageAndWriteNothing) {
  TWorkspace work;
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {{}, "no pairs file given"},
      {{work.Pairs}, "no target given"},
      {{"--frobnicate", work.Pairs, work.Target}, "unknown option --frobnicate"},
      {{"--mismatches", "two", work.Pairs, work.Target}, "--mismatches takes a whole number from 0"},
      {{"--mismatches=-1", work.Pairs, work.Target}, "--mismatches takes a whole number"},
      {{"--end3", "3.5", work.Pairs, work.Target}, "--end3 takes a whole number"},
      {{"--min-length", "0", work.Pairs, work.Target}, "--min-length takes a whole number from 1"},
      {{"--min-length", "300", "--max-length", "200", work.Pairs, work.Target}, "--min-length 300 exceeds"},
      {{"--threads", "0", work.Pairs, work.Target}, "--threads takes a whole number from 1"},
      {{"--na", "-0.1", work.Pairs, work.Target}, "--na takes a concentration in mol/L, 0 or more"},
      {{"--na", "0", work.Pairs, work.Target}, "--na and --mg are both 0"},
      {{"--mg=0", "--na=0", work.Pairs, work.Target}, "--na and --mg are both 0"},
      {{"--mg", "-1e-3", work.Pairs, work.Target}, "--mg takes a concentration in mol/L, 0 or more, such as"},
      {{"--mg", "0,003", work.Pairs, work.Target}, "--mg takes a concentration"},
      {{"--dntp", "inf", work.Pairs, work.Target}, "--dntp takes a concentration in mol/L, 0 or more"},
      {{"--conc", "nan", work.Pairs, work.Target}, "--conc takes a concentration in mol/L above 0"},
      {{"--conc", "0", work.Pairs, work.Target}, "--conc takes a concentration in mol/L above 0, such as"},
      {{"--target-conc", "-1e-9", work.Pairs, work.Target},
       "--target-conc takes a concentration in mol/L, 0 or"},
      {{"--target-conc", "1e999", work.Pairs, work.Target}, "--target-conc takes a concentration"},
      {{"--formamide", "100.5", work.Pairs, work.Target}, "--formamide takes a percentage from 0 to 100"},
      {{"--formamide", "", work.Pairs, work.Target}, "--formamide takes a percentage"},
      {{"--dmso", "-1", work.Pairs, work.Target}, "--dmso takes a percentage from 0 to 100 (% v/v)"},
      {{"--dmso", "5%", work.Pairs, work.Target}, "--dmso takes a percentage"},
      {{work.Pairs, work.Target, "--dntp"}, "--dntp needs a value"},
      {{"--temp", "42", work.Pairs, work.Target}, "unknown option --temp"},
      {{"--format", "bed", work.Pairs, work.Target}, "--format takes table or fasta, not \"bed\""},
      {{work.Pairs, work.Target, "--probe-mismatches"}, "--probe-mismatches needs a value"},
      {{"--output=", work.Pairs, work.Target}, "--output needs the name of a file"},
  };
  for (const TCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.Args) shown += arg + ' ';
    SCOPED_TRACE(shown);
    const auto run = RunZlpcrInProcess(c.Args, false);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err.rfind("zlpcr: " + c.Message, 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find("Usage: zlpcr"), std::string::npos);
    EXPECT_TRUE(run.Out.empty());
  }
}

TEST(ZlpcrCommandLine, HelpAndVersionAnswerWhateverElseIsGiven) {
  const auto help = RunZlpcrInProcess({"--frobnicate", "--help"}, false);
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Out.rfind("Usage: zlpcr", 0), 0u);
  for (const char* option : {"--mismatches", "--end3", "--min-length", "--max-length", "--probe-mismatches",
                             "--na", "--mg", "--dntp", "--conc", "--target-conc", "--formamide", "--dmso",
                             "--threads", "--targets", "--output", "--format", "--energy-dir"})
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  const auto version = RunZlpcrInProcess({"--version"}, false);
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, "zlpcr (Quorvane suite) 1.0\n");
  EXPECT_TRUE(version.Err.empty());
}

TEST(ZlpcrRun, BothOrientationsWithTheirProbeAndThePairsWithoutProductNamed) {
  TWorkspace work;
  const auto run = RunZlpcrInProcess({work.Pairs, work.Target});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<std::string> lines = SplitLines(run.Out);
  ASSERT_EQ(lines.size(), 4u) << run.Out;
  EXPECT_EQ(lines[0].rfind("pair\ttarget\tstart\tend\tlength\tkind\tforward_strand\t", 0), 0u);
  // The probe starts 16 + 12 bases into the amplicon: at 39 on the top strand in the first
  // product; in the second, the amplicon reverse-complemented, it ends 28 bases before 190.
  EXPECT_EQ(lines[1].rfind("p\tchrT\t11\t80\t70\tFR\td\t11\t0\t.\t", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("\tc\t65\t0\t.\t"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("\td\t39\t0\t.\t"), std::string::npos) << lines[1];
  // The forward primer alone: its top-strand site first, the probe nearest it.
  EXPECT_EQ(lines[2].rfind("p\tchrT\t11\t190\t180\tFF\td\t11\t0\t.\t", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("\tc\t175\t0\t.\t"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("\td\t39\t0\t.\t"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind("p\tchrT\t121\t190\t70\tFR\tc\t175\t0\t.\t", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find("\td\t121\t0\t.\t"), std::string::npos) << lines[3];
  EXPECT_NE(lines[3].find("\tc\t142\t0\t.\t"), std::string::npos) << lines[3];
  EXPECT_EQ(run.Err, "zlpcr: no product: none\n");
}

// Splits a row at its tabs.
std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t tab; (tab = row.find('\t', from)) != std::string::npos; from = tab + 1)
    fields.push_back(row.substr(from, tab - from));
  fields.push_back(row.substr(from));
  return fields;
}

// Each condition, changed alone from a base, moves every melting temperature of a product and
// nothing else: the dNTPs only where there is magnesium for them to hold.
TEST(ZlpcrRun, EachConditionChangesTheTemperaturesOnly) {
  TWorkspace work;
  struct TCase {
    std::vector<std::string> Base;
    std::vector<std::string> Changed;
  };
  const std::vector<TCase> cases = {
      {{}, {"--na", "0.05"}},
      {{}, {"--conc", "1e-6"}},
      {{}, {"--mg", "0.002"}},
      {{"--mg", "0.003"}, {"--mg", "0.003", "--dntp", "0.0025"}},
      {{}, {"--na", "0", "--mg", "0.003"}},
      {{}, {"--target-conc", "1e-6"}},
      {{}, {"--formamide", "20"}},
      {{}, {"--dmso", "7.5"}},
  };
  for (const TCase& c : cases) {
    std::string shown;
    for (const std::string& arg : c.Changed) shown += arg + ' ';
    SCOPED_TRACE(shown);
    std::vector<std::string> baseArgs = c.Base;
    std::vector<std::string> changedArgs = c.Changed;
    for (const std::string& file : {work.Pairs, work.Target}) {
      baseArgs.push_back(file);
      changedArgs.push_back(file);
    }
    const auto first = RunZlpcrInProcess(baseArgs);
    const auto second = RunZlpcrInProcess(changedArgs);
    ASSERT_EQ(first.Status, 0) << first.Err;
    ASSERT_EQ(second.Status, 0) << second.Err;
    const std::vector<std::string> firstRows = SplitLines(first.Out);
    const std::vector<std::string> secondRows = SplitLines(second.Out);
    ASSERT_EQ(firstRows.size(), 4u);
    ASSERT_EQ(secondRows.size(), 4u);
    for (std::size_t r = 1; r < firstRows.size(); ++r) {
      const auto a = Fields(firstRows[r]);
      const auto b = Fields(secondRows[r]);
      ASSERT_EQ(a.size(), 24u);
      ASSERT_EQ(b.size(), 24u);
      for (std::size_t f = 0; f < a.size(); ++f) {
        if (f == 11 || f == 17 || f == 23)
          EXPECT_NE(a[f], b[f]) << "row " << r << ", column " << f;  // Tm
        else
          EXPECT_EQ(a[f], b[f]) << "row " << r << ", column " << f;
      }
    }
  }
}

TEST(ZlpcrRun, FastaHoldsEachProductReadFromItsForwardPrimer) {
  TWorkspace work;
  const auto run = RunZlpcrInProcess({"--format", "fasta", work.Pairs, work.Target});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, ">p chrT:11-80 + FR\n" + kAmplicon + "\n>p chrT:11-190 + FF\n" + kTarget.substr(10, 180) +
                         "\n>p chrT:121-190 - FR\n" + kAmplicon + "\n");
}

// Degenerate primers of the 16S V4 kind on 16S-like targets, each written with one variant of
// them. Read as their sets of bases the primers pair fully with s1 and s2 and make their
// products at no mismatch, each duplex's dG and Tm those of the variant the target holds;
// s3 holds at one degenerate position of each primer a base outside its letter's set, and so
// takes one mismatch there.
TEST(ZlpcrRun, DegeneratePrimersPairWithEveryBaseOfTheirLetters) {
  const std::string forward = "GTGYCAGCMGCCGCGGTAA";
  const std::string reverse = "GGACTACNVGGGTWTCTAAT";
  struct TTargetCase {
    std::string Name;
    std::string Forward;  // the variant the target holds, and the reverse primer's
    std::string Reverse;
  };
  const std::vector<TTargetCase> targets = {
      {"s1", "GTGTCAGCAGCCGCGGTAA", "GGACTACACGGGTATCTAAT"},
      {"s2", "GTGCCAGCCGCCGCGGTAA", "GGACTACTGGGGTTTCTAAT"},
      // G at 9 outside M's A and C; T at 9 outside V's A, C and G.
      {"s3", "GTGCCAGCGGCCGCGGTAA", "GGACTACGTGGGTATCTAAT"},
  };
  TTempDir dir("zlpcr_degenerate");
  std::string fasta;
  std::string variants;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    const TTargetCase& target = targets[t];
    // 30 + 19 + 234 + 20 + 30: the product runs from 31 to 303, 273 bases.
    fasta += ">" + target.Name + " 16S-like\n" + Filler(30, 11 + static_cast<unsigned>(t)) + target.Forward +
             Filler(234, 21 + static_cast<unsigned>(t)) + Complemented(target.Reverse) +
             Filler(30, 31 + static_cast<unsigned>(t)) + "\n";
    variants += "v" + target.Name + "\t" + target.Forward + "\t" + target.Reverse + "\n";
  }
  const std::string targetPath = dir.Write("16s.fa", fasta);
  const std::string pairs = dir.Write("v4.tsv", "v4\t" + forward + "\t" + reverse + "\n");
  const std::string variantPairs = dir.Write("variants.tsv", variants);

  const auto exact = RunZlpcrInProcess({"--mismatches", "0", pairs, targetPath});
  ASSERT_EQ(exact.Status, 0) << exact.Err;
  const std::vector<std::string> rows = SplitLines(exact.Out);
  ASSERT_EQ(rows.size(), 3u) << exact.Out;
  const auto plain = RunZlpcrInProcess({"--mismatches", "0", variantPairs, targetPath});
  ASSERT_EQ(plain.Status, 0) << plain.Err;
  const std::vector<std::string> plainRows = SplitLines(plain.Out);
  ASSERT_EQ(plainRows.size(), 4u) << plain.Out;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto f = Fields(rows[r]);
    const auto v = Fields(plainRows[r]);
    ASSERT_EQ(f.size(), 24u);
    EXPECT_EQ(f[1], targets[r - 1].Name);
    EXPECT_EQ(rows[r].rfind("v4\t" + f[1] + "\t31\t303\t273\tFR\td\t31\t0\t.\t", 0), 0u) << rows[r];
    EXPECT_EQ(f[12] + f[13] + f[14] + f[15], "c2840.") << rows[r];
    // The same row as the variant's own, but for the pair's name.
    EXPECT_EQ(std::vector<std::string>(f.begin() + 1, f.end()), std::vector<std::string>(v.begin() + 1, v.end()))
        << rows[r] << "\n" << plainRows[r];
  }
  // Each variant its own temperatures.
  EXPECT_NE(Fields(rows[1])[11], Fields(rows[2])[11]);

  // One mismatch allowed: s3 too, at position 9 of each primer, counted from its 5' end.
  const auto one = RunZlpcrInProcess({"--mismatches", "1", pairs, targetPath});
  ASSERT_EQ(one.Status, 0) << one.Err;
  const std::vector<std::string> oneRows = SplitLines(one.Out);
  ASSERT_EQ(oneRows.size(), 4u) << one.Out;
  EXPECT_EQ(oneRows[1], rows[1]);
  EXPECT_EQ(oneRows[2], rows[2]);
  const auto s3 = Fields(oneRows[3]);
  EXPECT_EQ(s3[1], "s3");
  EXPECT_EQ(s3[8] + " " + s3[9] + " " + s3[14] + " " + s3[15], "1 9 1 9") << oneRows[3];
  // The 3' end rule counts degenerate positions as any other: position 9 of the 19-mer lies
  // among its last 11 bases, not its last 10.
  const auto end3 = RunZlpcrInProcess({"--mismatches", "1", "--end3", "10", pairs, targetPath});
  ASSERT_EQ(end3.Status, 0) << end3.Err;
  EXPECT_EQ(SplitLines(end3.Out).size(), 4u) << end3.Out;
  const auto end3Far = RunZlpcrInProcess({"--mismatches", "1", "--end3", "11", pairs, targetPath});
  ASSERT_EQ(end3Far.Status, 0) << end3Far.Err;
  EXPECT_EQ(SplitLines(end3Far.Out).size(), 3u) << end3Far.Out;
}

TEST(ZlpcrRun, AnUnreadableTargetIsSaidAndTheOthersStillSearched) {
  TWorkspace work;
  const std::string missing = (work.Dir.Path() / "missing.fa").string();
  const std::string list = work.Dir.Write("targets.list", "# targets\n" + missing + "\n\n  " + work.Target + "  \n");
  const auto run = RunZlpcrInProcess({"--targets", list, work.Pairs});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("zlpcr: cannot read the target file " + missing), std::string::npos) << run.Err;
  EXPECT_EQ(SplitLines(run.Out).size(), 4u) << run.Out;

  const auto noList = RunZlpcrInProcess({"--targets", missing, work.Pairs});
  EXPECT_EQ(noList.Status, 1);
  EXPECT_NE(noList.Err.find("cannot read the target list " + missing), std::string::npos) << noList.Err;
  EXPECT_TRUE(noList.Out.empty());
}

TEST(ZlpcrRun, AnOutputThatNamesAnInputIsRefused) {
  TWorkspace work;
  const std::string before = ReadWholeFile(work.Target);
  const std::string link = (work.Dir.Path() / "link.fa").string();
  std::filesystem::create_symlink(work.Target, link);
  for (const std::string& output : {work.Target, link, work.Pairs}) {
    SCOPED_TRACE(output);
    const auto run = RunZlpcrInProcess({"--output", output, work.Pairs, work.Target});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("is the input"), std::string::npos) << run.Err;
  }
  EXPECT_EQ(ReadWholeFile(work.Target), before);
}

TEST(ZlpcrRun, EnergyFilesMissingOrDamagedStopTheRun) {
  TWorkspace work;
  const auto missing = RunZlpcrInProcess({work.Pairs, work.Target}, false);
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("cannot read the energy file /nonexistent-zlpcr-folder/NNdata2.thm"), std::string::npos)
      << missing.Err;
  EXPECT_TRUE(missing.Out.empty());

  TTempDir energy("zlpcr_energy");
  energy.Write("NNdata2.thm", ReadWholeFile(std::filesystem::path(DNASUITE_ENERGY_DIR) / "NNdata2.thm"));
  energy.Write("InitialVal.thm", "GC\tnot a number\n");
  const auto damaged = RunZlpcrInProcess({"--energy-dir", energy.Path().string(), work.Pairs, work.Target}, false);
  EXPECT_EQ(damaged.Status, 1);
  EXPECT_NE(damaged.Err.find("InitialVal.thm"), std::string::npos) << damaged.Err;
  EXPECT_TRUE(damaged.Out.empty());
}

TEST(ZlpcrProgram, WritesItsOutputFileBesideItsEnergyFilesAndZlbedReadsIt) {
  TWorkspace work;
  const std::string output = (work.Dir.Path() / "products.tsv").string();
  const auto run = RunCommand({ZLPCR_EXE, "--threads", "2", "--output", output, work.Pairs, work.Target},
                              work.Dir.Path());
  ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
  EXPECT_TRUE(run.Output.empty());
  EXPECT_EQ(run.Errors, "zlpcr: no product: none\n");
  const auto bed = RunCommand({ZLBED_EXE, output});
  ASSERT_EQ(bed.ExitStatus, 0) << bed.Errors;
  const std::vector<std::string> lines = SplitLines(bed.Output);
  ASSERT_EQ(lines.size(), 3u) << bed.Output;
  // The score is the weaker primer's free energy: the higher of the two dG.
  const std::vector<std::string> rows = SplitLines(ReadWholeFile(output));
  const auto field = [](const std::string& row, int n) {
    std::size_t from = 0;
    for (int k = 0; k < n; ++k) from = row.find('\t', from) + 1;
    return row.substr(from, row.find('\t', from) - from);
  };
  const std::string weaker =
      std::stod(field(rows[1], 10)) >= std::stod(field(rows[1], 16)) ? field(rows[1], 10) : field(rows[1], 16);
  EXPECT_EQ(lines[0], "chrT\t10\t80\tp\t" + weaker + "\t+");
  EXPECT_EQ(lines[1].rfind("chrT\t10\t190\tp\t", 0), 0u);
  EXPECT_EQ(lines[1].back(), '.');  // one primer alone
  EXPECT_EQ(lines[2].rfind("chrT\t120\t190\tp\t", 0), 0u);
  EXPECT_EQ(lines[2].back(), '-');

  const auto version = RunCommand({ZLPCR_EXE, "--version"});
  EXPECT_EQ(version.ExitStatus, 0);
  EXPECT_EQ(version.Output, "zlpcr (Quorvane suite) 1.0\n");
  const auto usage = RunCommand({ZLPCR_EXE, "--mismatches"});
  EXPECT_EQ(usage.ExitStatus, 2);
  EXPECT_TRUE(usage.Output.empty());
}

// Every primer and probe site of zlpcr's table has the mismatches, free energy and melting
// temperature that zl5cmdl's table gives the same oligo at the same site under the same
// conditions.
TEST(ZlpcrProgram, SitesAgreeWithZl5cmdlTable) {
  TWorkspace work;
  struct TOligos {
    std::string Forward, Reverse, Probe;
    bool Iupac = false;  // zl5cmdl's -IUPAC
  };
  // Primers and a probe with mismatches (none at the primers' 3' ends), so that the mismatch
  // model's stacks count.
  TOligos mismatched{kForward, kReverse, kProbe};
  mismatched.Forward[4] = 'A';
  mismatched.Reverse[1] = 'C';
  mismatched.Reverse[9] = 'T';
  mismatched.Probe[10] = 'A';
  // IUPAC letters, some standing for the base they face and some not (the mismatches): each
  // duplex's dG and Tm are those of its variant, as zl5cmdl -IUPAC yes gives them.
  TOligos degenerate{kForward, kReverse, kProbe, true};
  degenerate.Forward[2] = 'K';  // G
  degenerate.Forward[4] = 'M';  // not T
  degenerate.Forward[7] = 'N';
  degenerate.Reverse[1] = 'W';  // T
  degenerate.Reverse[5] = 'Y';  // C
  degenerate.Reverse[9] = 'B';  // not A
  degenerate.Probe[3] = 'H';  // T
  degenerate.Probe[10] = 'S';  // not T
  for (const TOligos& set : {mismatched, degenerate}) {
    SCOPED_TRACE(set.Forward + " " + set.Reverse + " " + set.Probe);
    const std::string& forward = set.Forward;
    const std::string& reverse = set.Reverse;
    const std::string& probe = set.Probe;
    const std::string pairs =
        work.Dir.Write("pairs_q.tsv", "q\t" + forward + "\t" + reverse + "\t" + probe + "\n");

    const std::string probes = work.Dir.Write("probes.txt", forward + "\n" + reverse + "\n" + probe + "\n");
    const std::string list = work.Dir.Write("targets.txt", work.Target + "\n");
    const std::string table = (work.Dir.Path() / "sites.tsv").string();

    // The conditions as each program names them: zlpcr's option, zl5cmdl's parameter, value.
    struct TCondition {
      const char* Zlpcr;
      const char* Zl5cmdl;
      const char* Value;
    };
    const std::vector<std::vector<TCondition>> cases = {
        {{"--na", "-NA", "0.05"}, {"--conc", "-CONC", "1e-6"}},
        // Magnesium alone, part of it held by the dNTPs, the target in excess, co-solvents.
        {{"--na", "-NA", "0"},
         {"--mg", "-MG", "0.003"},
         {"--dntp", "-DNTP", "0.0008"},
         {"--conc", "-CONC", "5e-7"},
         {"--target-conc", "-TARGETCONC", "2e-6"},
         {"--formamide", "-FORMAMIDE", "10"},
         {"--dmso", "-DMSO", "5"}},
        // Both kinds of cation, the target less concentrated than the oligo.
        {{"--na", "-NA", "0.02"}, {"--mg", "-MG", "0.0015"}, {"--target-conc", "-TARGETCONC", "1e-7"}},
    };
    for (const std::vector<TCondition>& conditions : cases) {
      std::vector<std::string> pcrArgs;
      std::vector<std::string> zlArgs = {
          ZL5CMDL_EXE, "-PROBEFILE",  probes, "-TARGETLIST", list,   "-OUTFILE", table, "-RESULTSFORMAT",
          "table",     "-MISMATCHES", "2",    "-STRAND",     "both", "-GCUTOFF", "1000"};
      if (set.Iupac) zlArgs.insert(zlArgs.end(), {"-IUPAC", "yes"});
      std::string shown;
      for (const TCondition& condition : conditions) {
        pcrArgs.insert(pcrArgs.end(), {condition.Zlpcr, condition.Value});
        zlArgs.insert(zlArgs.end(), {condition.Zl5cmdl, condition.Value});
        shown += std::string(condition.Zlpcr) + ' ' + condition.Value + ' ';
      }
      SCOPED_TRACE(shown);
      pcrArgs.insert(pcrArgs.end(), {pairs, work.Target});
      const auto run = RunZlpcrInProcess(pcrArgs);
      ASSERT_EQ(run.Status, 0) << run.Err;
      const auto zl = RunCommand(zlArgs, work.Dir.Path());
      ASSERT_EQ(zl.ExitStatus, 0) << zl.Output << zl.Errors;

      // zl5cmdl's rows by oligo, strand and start: mismatches, positions, dG and Tm.
      std::map<std::string, std::string> sites;
      const std::vector<std::string> zlRows = SplitLines(ReadWholeFile(table));
      ASSERT_FALSE(zlRows.empty());
      const auto header = Fields(zlRows[0]);
      ASSERT_EQ(header.size(), set.Iupac ? 18u : 17u);  // -IUPAC adds the variant's column
      ASSERT_EQ(header[11], "dG");
      ASSERT_EQ(header[14], "Tm");
      for (std::size_t k = 1; k < zlRows.size(); ++k) {
        const auto f = Fields(zlRows[k]);
        ASSERT_EQ(f.size(), header.size());
        sites[f[4] + " " + f[5] + " " + f[6]] = f[9] + " " + f[10] + " " + f[11] + " " + f[14];
      }
      const std::vector<std::string> rows = SplitLines(run.Out);
      ASSERT_EQ(rows.size(), 4u) << run.Out;
      int compared = 0;
      for (std::size_t k = 1; k < rows.size(); ++k) {
        const auto f = Fields(rows[k]);
        ASSERT_EQ(f.size(), 24u);
        const bool firstIsForward = f[5] != "RR";
        const bool secondIsReverse = f[5] != "FF";
        const std::string oligos[] = {firstIsForward ? forward : reverse, secondIsReverse ? reverse : forward,
                                      probe};
        for (int group = 0; group < 3; ++group) {
          const std::size_t at = 6 + 6 * static_cast<std::size_t>(group);
          if (f[at] == ".") continue;
          const std::string key = oligos[group] + " " + f[at] + " " + f[at + 1];
          ASSERT_TRUE(sites.count(key)) << key;
          EXPECT_EQ(f[at + 2] + " " + f[at + 3] + " " + f[at + 4] + " " + f[at + 5], sites[key]) << key;
          EXPECT_NE(f[at + 5], ".") << key;  // a temperature to compare
          ++compared;
        }
      }
      EXPECT_EQ(compared, 9);
    }
  }
}

TEST(ZlpcrProgram, ZlbedRefusesAProductRowThatDoesNotAddUp) {
  TTempDir dir("zlpcr_bed");
  const std::string good =
      "p\tchrT\t11\t80\t70\tFR\td\t11\t0\t.\t-21.85\t52.09\tc\t65\t0\t.\t-21.10\t50.26\t.\t.\t.\t.\t.\t.\n";
  const std::string columns =
      "pair\ttarget\tstart\tend\tlength\tkind\t"
      "forward_strand\tforward_start\tforward_mismatches\tforward_mismatch_positions\tforward_dG\tforward_Tm\t"
      "reverse_strand\treverse_start\treverse_mismatches\treverse_mismatch_positions\treverse_dG\treverse_Tm\t"
      "probe_strand\tprobe_start\tprobe_mismatches\tprobe_mismatch_positions\tprobe_dG\tprobe_Tm\n";
  const auto ok = RunCommand({ZLBED_EXE, dir.Write("ok.tsv", columns + good)});
  EXPECT_EQ(ok.ExitStatus, 0) << ok.Errors;
  EXPECT_EQ(ok.Output, "chrT\t10\t80\tp\t-21.10\t+\n");
  const std::vector<std::string> bad = {
      "p\tchrT\t11\t80\t71\tFR\td\t11\t0\t.\t-21.85\t52.09\tc\t65\t0\t.\t-21.10\t50.26\t.\t.\t.\t.\t.\t.\n",
      "p\tchrT\t11\t80\t70\tXX\td\t11\t0\t.\t-21.85\t52.09\tc\t65\t0\t.\t-21.10\t50.26\t.\t.\t.\t.\t.\t.\n",
      "p\tchrT\t11\t80\t70\tFR\td\t11\t0\t.\t-21.85\n",
      "p\tchrT\t11\t80\t70\tFR\td\t11\t0\t.\tnan\t52.09\tc\t65\t0\t.\t-21.10\t50.26\t.\t.\t.\t.\t.\t.\n",
  };
  for (const std::string& row : bad) {
    SCOPED_TRACE(row);
    const auto run = RunCommand({ZLBED_EXE, dir.Write("bad.tsv", columns + good + row)});
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_NE(run.Errors.find("line 3"), std::string::npos) << run.Errors;
  }
}

}  // namespace
}  // namespace dnasuite
