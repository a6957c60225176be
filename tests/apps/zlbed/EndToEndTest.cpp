// zl5cmdl's own results through zlbed, and zl5cmdl reading compressed inputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "ZlbedTestFiles.h"

namespace dnasuite {
namespace {

using testing_zlbed::Gzip;
using testing_zlbed::ReverseComplement;
using testing_zlbed::SplitAt;
using testutil::ReadWholeFile;
using testutil::RunCommand;
using testutil::TCommandResult;
using testutil::TTempDir;

// Examples folder fixed at build time; ExampleRun runs zl5cmdl with it as the working directory,
// so the example's list and probe file resolve against it.
const std::filesystem::path kExamples = DNASUITE_EXAMPLES_DIR;

// zlbed reads standard input when given no file or "-", and tells a gzip stream from plain text by
// its content, not its name, whether it comes from a file or a pipe.
TEST(ZlbedProgram, ReadsStandardInputPlainOrCompressed) {
  TTempDir dir;
  // An original-layout results file with CR LF ends: one target, one probe, probe file p.txt, then
  // target t1 of 8 bases and one record with one complementary site at 2c scoring -3.10.
  const std::string results = "1\r\n1\r\np.txt\r\n>t1 x\r\n8\r\nt1.fa\r\n1\\0\\ACGT\\2c\\ACGT\\-3.10\\\r\n";
  dir.Write("r.txt", results);
  dir.Write("r.gz", Gzip(results));
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    std::string Stdin;
  } cases[] = {{"< r.txt", {ZLBED_EXE}, results},
               {"- < r.txt", {ZLBED_EXE, "-"}, results},
               {"r.gz", {ZLBED_EXE, "r.gz"}, ""},
               {"< r.gz", {ZLBED_EXE}, Gzip(results)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case runs zlbed in the temporary folder with its own arguments and standard input; the
    // r.gz case gets an empty Stdin, so the named file is its only input.
    const TCommandResult run = RunCommand(c.Args, {.WorkDir = dir.Path(), .Stdin = c.Stdin});
    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_EQ(run.Output, "t1\t3\t7\t0:ACGT\t-3.10\t-\n");  // bases 8-2-4+2 = 4 .. 8-2+1 = 7, 1-based
  }
  // The first 20 bytes of the gzip stream end inside the compressed data: status 1, and the
  // message names standard input, not a file.
  const TCommandResult run = RunCommand({ZLBED_EXE}, {.WorkDir = dir.Path(), .Stdin = Gzip(results).substr(0, 20)});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_NE(run.Errors.find("cannot read standard input: compressed data ends early"), std::string::npos)
      << run.Errors;
}

#ifdef ZL5CMDL_EXE

// The upper-cased sequence of a single-record FASTA file, keyed by the first word of its title.
std::map<std::string, std::string> ReadTargets(const std::vector<std::filesystem::path>& files) {
  std::map<std::string, std::string> targets;
  for (const auto& file : files) {
    const std::vector<std::string> lines = SplitAt(ReadWholeFile(file), '\n');
    std::string sequence;
    for (std::size_t i = 1; i < lines.size(); ++i)
      for (char c : lines[i])
        if (c != '\r') sequence += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The key runs from after the '>' to the first blank, so ">fragment_a x" gives fragment_a;
    // with no blank, find gives npos and npos - 1 still takes the rest of the line. A later file
    // with the same key replaces the earlier sequence.
    targets[lines[0].substr(1, lines[0].find(' ') - 1)] = sequence;
  }
  return targets;
}

class ExampleRun : public ::testing::Test {
 protected:
  // Runs zl5cmdl on the bundled example from examples/ (its list names files relative to it)
  // and converts the results file with zlbed.
  TCommandResult Run(const std::string& format) {
    // The results go to the test's own folder under an absolute path, because zl5cmdl runs in
    // kExamples and a relative name would land there.
    const std::string results = (dir.Path() / ("results_" + format + ".txt")).string();
    const TCommandResult search =
        RunCommand({ZL5CMDL_EXE, "-PROBEFILE", "probes.txt", "-TARGETLIST", "targets.txt", "-OUTFILE", results,
                    "-MISMATCHES", "1", "-GCUTOFF", "-8", "-STRAND", "both", "-RESULTSFORMAT", format},
                   kExamples);
    // A failed search is recorded but zlbed still runs, so both outputs are reported.
    EXPECT_EQ(search.ExitStatus, 0) << search.Output;
    return RunCommand({ZLBED_EXE, results}, dir.Path());
  }
  TTempDir dir;
};

TEST_F(ExampleRun, BothFormatsGiveSitesWhoseIntervalsMatchTheProbes) {
  const TCommandResult reduced = Run("reduced");
  const TCommandResult original = Run("original");
  ASSERT_EQ(reduced.ExitStatus, 0) << reduced.Errors;
  ASSERT_EQ(original.ExitStatus, 0) << original.Errors;
  // The reduced and original layouts hold the same sites, so zlbed must give identical BED text
  // from both.
  EXPECT_EQ(reduced.Output, original.Output);
  // The table names no probe here: its lines are the same too.
  const TCommandResult table = Run("table");
  ASSERT_EQ(table.ExitStatus, 0) << table.Errors;
  EXPECT_EQ(reduced.Output, table.Output);

  const auto targets =
      ReadTargets({kExamples / "targets" / "fragment_a.fa", kExamples / "targets" / "fragment_b.fa"});
  // Tuples of target, start, end, name and strand in a set, so the comparison with the expected
  // sites ignores the order of the BED lines.
  std::set<std::tuple<std::string, long, long, std::string, std::string>> sites;
  std::set<std::string> strands;
  for (const std::string& line : SplitAt(reduced.Output, '\n')) {
    SCOPED_TRACE(line);
    const std::vector<std::string> f = SplitAt(line, '\t');
    ASSERT_EQ(f.size(), 6u);
    const std::string& target = targets.at(f[0]);
    const long start = std::stol(f[1]);
    const long end = std::stol(f[2]);
    ASSERT_LE(end, static_cast<long>(target.size()));
    // As a genome browser reads the feature: reverse-complemented on "-".
    std::string feature =
        target.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    if (f[5] == "-") feature = ReverseComplement(feature);
    // The name column is the probe number, a colon and the probe, as in 0:GATCCTAGGCTTACGGATCA.
    const std::string probe = f[3].substr(f[3].find(':') + 1);
    ASSERT_EQ(feature.size(), probe.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < probe.size(); ++i) mismatches += feature[i] != probe[i];
    EXPECT_LE(mismatches, 1);
    // With the default score the fifth column is the free energy, which must lie below the -8
    // cutoff given to the search.
    EXPECT_LT(std::stod(f[4]), -8.0);
    sites.emplace(f[0], start, end, f[3], f[5]);
    strands.insert(f[5]);
  }
  // The sites the example's targets were built with, on both strands (probe 2 with one mismatch).
  const std::set<std::tuple<std::string, long, long, std::string, std::string>> expected = {
      {"fragment_a", 50, 70, "0:GATCCTAGGCTTACGGATCA", "+"},
      {"fragment_a", 180, 200, "1:TTGACCGGTAACGCATGCAA", "-"},
      {"fragment_a", 300, 318, "2:CCGTAGTTCAGGACTTAG", "+"},
      {"fragment_a", 370, 382, "3:ACGGTCATGGCA", "+"},
      {"fragment_b", 20, 40, "0:GATCCTAGGCTTACGGATCA", "-"},
      {"fragment_b", 120, 132, "3:ACGGTCATGGCA", "+"},
      {"fragment_b", 200, 212, "3:ACGGTCATGGCA", "+"}};
  EXPECT_EQ(sites, expected);
}

// A summary lists no sites: zlbed refuses it at once, naming it, as a file it does not take
// (status 2), read from a file or from standard input, plain or compressed.
TEST_F(ExampleRun, SummaryIsRefused) {
  // Run expects zl5cmdl to succeed; only zlbed refuses the summary it wrote.
  const TCommandResult run = Run("summary");
  const std::string results = (dir.Path() / "results_summary.txt").string();
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors, "zlbed: " + results +
                            " is a per-probe summary (zl5cmdl -RESULTSFORMAT summary), which lists no sites: write "
                            "the results in the reduced, original or table format for BED\n");
  // The same summary compressed and piped: zlbed detects it after decompressing and names standard
  // input instead of a path.
  const TCommandResult piped = RunCommand({ZLBED_EXE}, {.WorkDir = dir.Path(), .Stdin = Gzip(ReadWholeFile(results))});
  EXPECT_EQ(piped.ExitStatus, 2);
  EXPECT_THAT(piped.Errors, ::testing::StartsWith("zlbed: standard input is a per-probe summary"));
}

TEST_F(ExampleRun, CompressedInputsGiveTheSameResults) {
  // Every input compressed, under names that do not say so.
  for (const char* name : {"fragment_a.fa", "fragment_b.fa"})
    dir.Write(name, Gzip(ReadWholeFile(kExamples / "targets" / name)));
  dir.Write("probes.txt", Gzip(ReadWholeFile(kExamples / "probes.txt")));
  // The target list itself is compressed and has CR LF ends.
  dir.Write("targets.txt", Gzip("fragment_a.fa\r\nfragment_b.fa\r\n"));
  const TCommandResult search =
      RunCommand({ZL5CMDL_EXE, "-PROBEFILE", "probes.txt", "-TARGETLIST", "targets.txt", "-OUTFILE", "gz_results.txt",
                  "-MISMATCHES", "1", "-GCUTOFF", "-8", "-STRAND", "both"},
                 dir.Path());
  ASSERT_EQ(search.ExitStatus, 0) << search.Output;
  // The console counts show that both compressed targets and all six probes were read.
  EXPECT_NE(search.Output.find("2 target sequences to read..."), std::string::npos);
  EXPECT_NE(search.Output.find("6 probes read ..."), std::string::npos);
  // The plain reference: the example run from kExamples in the reduced format, whose results land
  // in this folder as results_reduced.txt.
  const TCommandResult plain = Run("reduced");
  const TCommandResult compressed = RunCommand({ZLBED_EXE, "gz_results.txt"}, dir.Path());
  EXPECT_EQ(compressed.ExitStatus, 0) << compressed.Errors;
  EXPECT_EQ(compressed.Output, plain.Output);
  // Apart from the target paths, which differ, the results files are the same.
  std::vector<std::string> plainLines = SplitAt(ReadWholeFile(dir.Path() / "results_reduced.txt"), '\n');
  std::vector<std::string> gzLines = SplitAt(ReadWholeFile(dir.Path() / "gz_results.txt"), '\n');
  ASSERT_EQ(plainLines.size(), gzLines.size());
  for (std::size_t i = 0; i < gzLines.size(); ++i)
    if (gzLines[i].find("fragment_") != 0) {
      EXPECT_EQ(gzLines[i], plainLines[i]) << "line " << i + 1;
    }
}

TEST_F(ExampleRun, DamagedCompressedInputsAreUnreadableInputs) {
  const std::string target = Gzip(ReadWholeFile(kExamples / "targets" / "fragment_a.fa"));
  // Dropping the last 5 bytes leaves a gzip stream cut short; good.fa, listed after it, holds the
  // whole stream.
  dir.Write("cut.fa", target.substr(0, target.size() - 5));
  dir.Write("good.fa", target);
  dir.Write("targets.txt", "cut.fa\ngood.fa\n");
  std::string probes = Gzip(ReadWholeFile(kExamples / "probes.txt"));
  // XOR with 0x55 changes one byte in the middle of the compressed probe file, so decompressing it
  // fails.
  probes[probes.size() / 2] = static_cast<char>(probes[probes.size() / 2] ^ 0x55);
  dir.Write("bad_probes.txt", probes);
  // A plain probe file holding only the example's probe 0, so the first run fails on the cut
  // target alone.
  dir.Write("probes.txt", "GATCCTAGGCTTACGGATCA\n");

  TCommandResult run = RunCommand(
      {ZL5CMDL_EXE, "-PROBEFILE", "probes.txt", "-TARGETLIST", "targets.txt", "-OUTFILE", "r.txt"}, dir.Path());
  // One unreadable target fails the run, yet the search still goes on to good.fa.
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_NE(run.Output.find("Cannot open file cut.fa\n"), std::string::npos) << run.Output;
  EXPECT_EQ(run.Output.find("Cannot open file good.fa"), std::string::npos) << run.Output;
  // The cut target's block says length 0; the good one still reports the probe.
  const std::string results = ReadWholeFile(dir.Path() / "r.txt");
  EXPECT_NE(results.find("\r\n0\r\ncut.fa\r\n"), std::string::npos);
  // good.fa is fragment_a, 420 bases, with the probe direct at 1-based position 51: the same site
  // as the example's expected BED 50..70.
  EXPECT_NE(results.find("\r\n420\r\ngood.fa\r\n1\\0\\GATCCTAGGCTTACGGATCA\\51d\\"), std::string::npos);

  // A damaged compressed probe file is reported like one that cannot be opened, with status 1.
  run = RunCommand({ZL5CMDL_EXE, "-PROBEFILE", "bad_probes.txt", "-TARGETLIST", "targets.txt", "-OUTFILE", "r.txt"},
                   dir.Path());
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_NE(run.Output.find("Cannot open file bad_probes.txt\n"), std::string::npos) << run.Output;
}

#endif  // ZL5CMDL_EXE

}  // namespace
}  // namespace dnasuite
