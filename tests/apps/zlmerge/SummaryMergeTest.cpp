#include "SummaryMerge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "MergeRun.h"
#include "ProbeSummary.h"
#include "Zlmerge.h"
#include "common/RunCommand.h"
#include "search/SearchTypes.h"
#include "shardindex/ShardIndex.h"

namespace dnasuite {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testutil::ReadWholeFile;
using testutil::RunCommand;
using testutil::TCommandResult;
using testutil::WriteWholeFile;

// "%.2f", written apart from the summary's own formatting.
std::string Printed(double g) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", g);
  return text;
}

// Free energies around the places where two decimals round differently, and around zero
// (-0.00 and 0.00 are one value): sites that differ only beyond the second decimal tie.
constexpr double kEnergies[] = {-10.004, -10.001, -10.0049, -9.996, -10.0, -10.01, -0.004,
                                0.004,   -0.001,  0.0,      -5.0,   -10.006, -9.994};

std::string Tabbed(const std::vector<std::string>& fields) {
  std::string text;
  for (const std::string& field : fields) text += (text.empty() ? "" : "\t") + field;
  return text;
}

// One probe's sites on targets in run order, summarised by one run and by the run split into
// contiguous target parts whose rows zlmerge merges: the merged row is the run's, and both are
// what a slow reference takes from the whole list of sites (the first of the lowest printed
// free energy, then the first of the lowest among the others).
TEST(SummaryMergeTest, TargetPartsMergeToTheRowOfOneRun) {
  const TProbes probes = {"XCONTROL", "ACGTTGCAAC"};
  const std::string facing = GetComplement(probes[1]);
  std::mt19937 random(11);
  const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t targets = 1 + pick(7);
    std::vector<std::vector<THybSite>> sites(targets);
    std::int64_t position = 0;
    for (std::vector<THybSite>& list : sites)
      for (std::size_t n = pick(4); n > 0; --n) {
        std::string sequence = facing;
        for (std::size_t m = pick(5); m > 0; --m) sequence[pick(sequence.size())] = "ACGT"[pick(4)];
        const TStrand strand = pick(2) == 0 ? TStrand::TSDIRECT : TStrand::TSCOMPLEMENTARY;
        list.push_back({++position, strand, sequence, kEnergies[pick(std::size(kEnergies))]});
      }
    const std::int32_t k = static_cast<std::int32_t>(pick(4)) - 1;
    const bool more = pick(2) == 0;
    // The temperature column names the site it was taken from.
    const TProbeSummary::TSiteTm tm = [](std::string_view, std::string_view sequence) {
      return "tm:" + std::string(sequence);
    };
    // Targets [from, to) summarised as a run (or a part of one) would.
    const auto summarise = [&](std::size_t from, std::size_t to) {
      TProbeSummary summary(probes, 0, 2, k, more);
      for (std::size_t t = from; t < to; ++t) {
        summary.OpenTarget(std::string(1, 't') += std::to_string(t), 1000);
        summary.Add(0, {}, tm);
        summary.Add(1, sites[t], tm);
      }
      std::vector<std::string> rows(2);
      summary.RowTo(0, ".", rows[0]);
      summary.RowTo(1, "name", rows[1]);
      return std::pair(summary.Header(), rows);
    };
    const auto [header, whole] = summarise(0, targets);

    // The reference, from every site in run order.
    std::optional<std::pair<std::size_t, std::size_t>> best;
    const auto shown = [](double g) { return std::strtod(Printed(g).c_str(), nullptr); };
    for (std::size_t t = 0; t < targets; ++t)
      for (std::size_t s = 0; s < sites[t].size(); ++s)
        if (!best || shown(sites[t][s].G) < shown(sites[best->first][best->second].G)) best = {t, s};
    std::optional<double> second;
    for (std::size_t t = 0; t < targets; ++t)
      for (std::size_t s = 0; s < sites[t].size(); ++s)
        if (std::pair(t, s) != best && (!second || shown(sites[t][s].G) < shown(*second))) second = sites[t][s].G;
    const std::vector<std::string> fields = [&] {
      std::vector<std::string> split;
      std::stringstream in(whole[1]);
      for (std::string field; std::getline(in, field, '\t');) split.push_back(field);
      return split;
    }();
    if (best) {
      const THybSite& site = sites[best->first][best->second];
      EXPECT_EQ(std::vector<std::string>(fields.end() - 6, fields.end()),
                (std::vector<std::string>{Printed(site.G), std::string(1, 't') += std::to_string(best->first),
                                          site.Strand == TStrand::TSDIRECT ? "d" : "c",
                                          std::to_string(site.Strand == TStrand::TSDIRECT
                                                             ? site.Position
                                                             : 1000 - site.Position - 10 + 2),
                                          "tm:" + site.Sequence, second ? Printed(*second) : "."}));
    } else {
      EXPECT_EQ(Tabbed(std::vector<std::string>(fields.end() - 6, fields.end())), ".\t.\t.\t.\t.\t.");
    }
    std::string control = "0\t.\tXCONTROL\t0";
    for (std::size_t c = 4; c < fields.size(); ++c) control += "\t.";
    EXPECT_EQ(whole[0], control);

    // The same targets in contiguous parts.
    std::vector<std::size_t> cuts = {0};
    for (std::size_t t = 1; t < targets; ++t)
      if (pick(2) == 0) cuts.push_back(t);
    cuts.push_back(targets);
    std::vector<std::vector<std::string>> parts;
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
      auto [partHeader, rows] = summarise(cuts[c], cuts[c + 1]);
      ASSERT_EQ(partHeader, header);
      parts.push_back(rows);
    }
    TSummaryMerge merge(header + "\n");
    for (std::size_t p = 0; p < 2; ++p) {
      std::vector<std::string_view> rows;
      for (const std::vector<std::string>& part : parts) rows.push_back(part[p]);
      std::string merged;
      merge.Merge(rows, static_cast<std::int64_t>(p), merged);
      EXPECT_EQ(merged, whole[p]);
    }
  }
}

// Rows that cannot be merged are refused, naming the part at fault and the probe.
// Under -IUPAC yes a degenerate probe's sites are counted by the mismatches of its sets: R (A
// or G) facing a T is a match there, and a mismatch without the reading.
TEST(SummaryMergeTest, DegenerateProbeCountsFollowTheIupacReading) {
  const TProbes probes = {"ACGRTCATGGCA"};
  const TProbeSummary::TSiteTm tm = [](std::string_view, std::string_view) { return std::string("tm"); };
  const std::vector<THybSite> sites = {{7, TStrand::TSDIRECT, "TGCCATGATCGC", -12.64}};
  const auto row = [&](bool iupac) {
    TProbeSummary summary(probes, 0, 1, 2, false, iupac);
    summary.OpenTarget("t", 1000);
    summary.Add(0, sites, tm);
    std::string text;
    summary.RowTo(0, ".", text);
    std::vector<std::string> split;
    std::stringstream in(text);
    for (std::string field; std::getline(in, field, '\t');) split.push_back(field);
    return std::vector<std::string>(split.begin() + 5, split.begin() + 8);  // m0, m1, m2
  };
  EXPECT_EQ(row(true), (std::vector<std::string>{"0", "1", "0"}));
  EXPECT_EQ(row(false), (std::vector<std::string>{"0", "0", "1"}));
}

TEST(SummaryMergeTest, RowsThatDoNotMerge) {
  const std::string header = "probe_index\tprobe_name\tprobe\tsites\ttargets\tm0\tm1\tbest_dG\tbest_target\t"
                             "best_strand\tbest_start\tbest_Tm\tsecond_dG\n";
  ASSERT_TRUE(IsSummaryHeader(header));
  EXPECT_FALSE(IsSummaryHeader("probe_index\tprobe_name\tprobe\tsites\ttargets\tm0\n"));
  EXPECT_FALSE(IsSummaryHeader("target_index\ttarget\tprobe_index\n"));
  const std::string good = "4\tp4\tACGT\t2\t1\t1\t1\t-9.50\tchr1\td\t7\t40.00\t-9.00";
  const struct {
    std::string other;  // the row of the second part, after good
    const char* message;
  } cases[] = {
      {"4\tp4\tACGT\t2\t1\t1\t1\t-9.50\tchr1\td\t7\t40.00", "has 12 columns where the header has 13"},
      {"5\tp4\tACGT\t0\t0\t0\t0\t.\t.\t.\t.\t.\t.", "the row of probe 4 is missing (the row of probe 5 is there)"},
      {"4\tp4\tACGA\t0\t0\t0\t0\t.\t.\t.\t.\t.\t.", "names another probe than in the first target part"},
      {"4\tp4\tACGT\t0\t0\tx\t0\t.\t.\t.\t.\t.\t.", "has a count that is not a whole number: \"x\""},
      {"4\tp4\tACGT\t1\t1\t1\t0\t.\t.\t.\t.\t.\t.", "a most stable site without sites, or sites without one"},
      {"4\tp4\tACGT\t1\t1\t1\t0\tlow\tchr1\td\t7\t40.00\t.", "has a best_dG that is not a free energy: \"low\""},
      {"4\tp4\tACGT\t0\t.\t.\t.\t.\t.\t.\t.\t.\t.", "is a control probe's in one part and not in another"},
  };
  TSummaryMerge merge(header);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::vector<std::string_view> rows = {good, c.other};
    std::string merged;
    try {
      merge.Merge(rows, 4, merged);
      ADD_FAILURE() << "merged: " << merged;
    } catch (const TSummaryRowError& error) {
      EXPECT_EQ(error.Part(), 1u);
      EXPECT_THAT(error.what(), HasSubstr(c.message));
      EXPECT_THAT(error.what(), HasSubstr("probe 4"));
    }
  }
}

// A run on a genome of repeats (three 200-base families copied with substitutions on either
// strand, over six records in two files), split into parts by probes, by targets and by both:
// the merged parts are the bytes of the run, -SITESFILTERING more included. A part with a
// damaged row, or a part of another format, is refused.
class SummaryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(5);
    const auto bases = [&](std::size_t length) {
      std::string text(length, 'A');
      for (char& c : text) c = "ACGT"[random() % 4];
      return text;
    };
    std::vector<std::string> families = {bases(200), bases(200), bases(200)};
    std::string files[2];
    for (int r = 0; r < 6; ++r) {
      std::string record;
      for (int copy = 0; copy < 8; ++copy) {
        std::string repeat = families[random() % 3];
        for (unsigned n = random() % 4; n > 0; --n) repeat[random() % repeat.size()] = "ACGT"[random() % 4];
        record += bases(100 + random() % 300) + (random() % 2 == 0 ? repeat : GetComplement(repeat));
      }
      files[r / 3] += ">rec" + std::to_string(r) + "\n" + record + "\n";
    }
    WriteWholeFile(dir.Path() / "a.fa", files[0]);
    WriteWholeFile(dir.Path() / "b.fa", files[1]);
    WriteWholeFile(dir.Path() / "targets.txt", "a.fa\nb.fa\n");
    std::string probes;
    for (const std::string& family : families)
      for (std::size_t at = 0; at < 180; at += 45) probes += family.substr(at, 20) + "\n";
    probes += "XCONTROL\n" + bases(20) + "\n" + GetComplement(families[0].substr(60, 22)) + "\n";
    WriteWholeFile(dir.Path() / "probes.txt", probes);
  }

  std::string Run(const std::string& out, const std::vector<std::string>& settings,
                  const std::vector<std::string>& part = {}) {
    std::vector<std::string> args = {ZL5CMDL_EXE, "-PROBEFILE", "probes.txt", "-TARGETLIST", "targets.txt",
                                     "-OUTFILE",  out,          "-STRAND",    "both",        "-GCUTOFF",
                                     "-8"};
    args.insert(args.end(), settings.begin(), settings.end());
    args.insert(args.end(), part.begin(), part.end());
    const TCommandResult result = RunCommand(args, dir.Path());
    EXPECT_EQ(result.ExitStatus, 0) << result.Output;
    return (dir.Path() / out).string();
  }
  std::vector<std::string> Grid(const std::string& name, const std::vector<std::string>& settings, int probeParts,
                                int targetParts) {
    std::vector<std::string> shards;
    for (int t = targetParts; t >= 1; --t)
      for (int p = 1; p <= probeParts; ++p) {
        const std::string file = name + "-" + std::to_string(p) + "-" + std::to_string(t) + ".txt";
        shards.push_back(Run(file, settings,
                             {"-PROBESHARD", std::to_string(p) + "/" + std::to_string(probeParts), "-TARGETSHARD",
                              std::to_string(t) + "/" + std::to_string(targetParts), "-INDEXFILE", file + ".idx"}));
      }
    return shards;
  }
  int Merge(const std::string& output, const std::vector<std::string>& shards) {
    const testutil::TMergeRun run = testutil::MergeParts(output, shards);
    Err = run.Err;
    return run.Status;
  }

  testutil::TTempDir dir{"summary_merge"};
  std::string Err;
};

TEST_F(SummaryRunTest, PartsMergeToTheBytesOfOneRun) {
  const std::vector<std::vector<std::string>> settings = {
      {"-RESULTSFORMAT", "summary", "-MISMATCHES", "2"},
      {"-RESULTSFORMAT", "Summary", "-MISMATCHES", "1", "-SITESFILTERING", "more", "-THREADS", "2"}};
  for (std::size_t s = 0; s < settings.size(); ++s) {
    const std::string whole = ReadWholeFile(Run("whole.txt", settings[s]));
    // Probes with several sites, spread over several targets.
    EXPECT_THAT(whole, ::testing::ContainsRegex("\t[1-9][0-9]+\t[2-6]\t"));
    for (const auto& [probeParts, targetParts] : {std::pair(3, 1), {1, 3}, {2, 3}, {4, 7}}) {
      std::string name = std::string(1, 'g') += std::to_string(s);
      name += '-' + std::to_string(probeParts) + 'x' + std::to_string(targetParts);
      SCOPED_TRACE(name);
      ASSERT_EQ(Merge((dir.Path() / (name + ".merged")).string(), Grid(name, settings[s], probeParts, targetParts)), 0)
          << Err;
      EXPECT_EQ(ReadWholeFile(dir.Path() / (name + ".merged")), whole);
    }
  }
}

TEST_F(SummaryRunTest, RefusesPartsThatDoNotMerge) {
  const std::vector<std::string> summary = {"-RESULTSFORMAT", "summary", "-MISMATCHES", "2"};
  const std::vector<std::string> grid = Grid("g", summary, 1, 2);  // target part 2, then 1
  const std::string output = (dir.Path() / "merged.txt").string();
  // A count changed in place: the file keeps its size.
  std::string text = ReadWholeFile(grid[0]);
  const std::size_t row = text.find("\n3\t");
  ASSERT_NE(row, std::string::npos);
  std::size_t sites = row;
  for (int tab = 0; tab < 3; ++tab) sites = text.find('\t', sites + 1);
  text[sites + 1] = 'x';
  WriteWholeFile(dir.Path() / "edited.txt", text);
  fs::copy_file(grid[0] + ".idx", dir.Path() / "edited.txt.idx");
  EXPECT_EQ(Merge(output, {grid[1], (dir.Path() / "edited.txt").string()}), 1);
  EXPECT_THAT(Err, HasSubstr("zlmerge: " + (dir.Path() / "edited.txt").string() +
                             ": the row of probe 3 has a count that is not a whole number"));
  // The first target part of a table run.
  const std::vector<std::string> table = Grid("t", {"-RESULTSFORMAT", "table", "-MISMATCHES", "2"}, 1, 2);
  EXPECT_EQ(Merge(output, {grid[0], table[1]}), 1);
  EXPECT_THAT(Err, HasSubstr("-RESULTSFORMAT is summary in " + grid[0] + " and table in " + table[1]));
  EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace dnasuite
