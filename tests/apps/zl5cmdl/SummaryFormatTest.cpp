#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/RunCommand.h"
#include "bases/Bases.h"

namespace dnasuite {
namespace {

namespace fs = std::filesystem;
using testutil::ReadWholeFile;
using testutil::RunCommand;
using testutil::SplitLines;
using testutil::TCommandResult;
using testutil::TTempDir;
using testutil::WriteWholeFile;

std::vector<std::string> Tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = line.find('\t', start)) != std::string::npos; start = end + 1)
    fields.push_back(line.substr(start, end - start));
  fields.push_back(line.substr(start));
  return fields;
}

double Number(const std::string& text) {
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A genome of repeats: four 200-base families, each copied about 20 times on either strand
// with up to four substitutions (some copies exact, so that sites tie), between random
// stretches; about 50 kb over five records in two files, one record without a title word. The probes are 20-mers of the
// families (many sites each), some with lower-case letters or a change of their own, random
// 20-mers (no site), control probes, and a probe with no name.
class SummaryFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(20261213);
    const auto bases = [&](std::size_t length) {
      std::string text(length, 'A');
      for (char& c : text) c = "ACGT"[random() % 4];
      return text;
    };
    std::vector<std::string> families;
    for (int f = 0; f < 4; ++f) families.push_back(bases(200));
    std::vector<std::string> records(5);
    for (std::string& record : records) {
      for (int copy = 0; copy < 18; ++copy) {
        record += bases(150 + random() % 400);
        std::string repeat = families[random() % families.size()];
        for (unsigned n = random() % 5; n > 0; --n) repeat[random() % repeat.size()] = "ACGT"[random() % 4];
        record += random() % 2 == 0 ? repeat : bases::ReverseComplement(repeat);
      }
      record += bases(200);
    }
    const auto fasta = [](const std::string& title, const std::string& record) {
      std::string text = ">" + title + "\n";
      for (std::size_t at = 0; at < record.size(); at += 60) text += record.substr(at, 60) + "\n";
      return text;
    };
    WriteWholeFile(dir.Path() / "one.fa", fasta("chrOne repeats", records[0]));
    WriteWholeFile(dir.Path() / "many.fa", fasta("recA", records[1]) + fasta("recB x", records[2]) +
                                               fasta("", records[3]) + fasta("recD", records[4]));
    WriteWholeFile(dir.Path() / "targets.txt", "one.fa\nmany.fa\n");

    std::string probes;
    int number = 0;
    const auto add = [&](const std::string& probe, bool named = true) {
      probes += (named ? ">pr" + std::to_string(number) + " a probe\n" : ">\n") + probe + "\n";
      ++number;
    };
    for (const std::string& family : families)
      for (std::size_t at : {0U, 57U, 130U}) add(family.substr(at, 20));
    std::string lower = families[1].substr(90, 20);
    for (std::size_t k = 0; k < 8; ++k) lower[k] = static_cast<char>(lower[k] - 'A' + 'a');
    add(lower);
    std::string changed = families[2].substr(40, 20);
    changed[10] = changed[10] == 'A' ? 'C' : 'A';
    add(changed, false);
    add(bases(20));
    add("XCONTROLPROBE");
    add(bases(20));
    add("EMARKER");
    add(bases::ReverseComplement(families[3].substr(170, 20)));
    WriteWholeFile(dir.Path() / "probes.fa", probes);
  }

  std::string Run(const std::string& format, const std::vector<std::string>& extra) {
    const std::string out = "r-" + format + ".txt";
    std::vector<std::string> args = {ZL5CMDL_EXE,  "-PROBEFILE", "probes.fa", "-TARGETLIST", "targets.txt",
                                     "-OUTFILE",   out,          "-STRAND",   "both",        "-GCUTOFF",
                                     "-8",         "-RESULTSFORMAT", format};
    args.insert(args.end(), extra.begin(), extra.end());
    const TCommandResult result = RunCommand(args, dir.Path());
    EXPECT_EQ(result.ExitStatus, 0) << result.Output;
    return ReadWholeFile(dir.Path() / out);
  }

  // The summary the table of a run implies, worked out from its rows: K the run's
  // -MISMATCHES (no column past the probes' length), more whether a column counts the sites
  // beyond it.
  static std::vector<std::string> SummaryOfTable(const std::string& table, const std::string& probeFile, int k,
                                                 bool more) {
    struct TSite {
      std::vector<std::string> Row;
      double G;
    };
    std::map<int, std::vector<TSite>> sites;
    const std::vector<std::string> lines = SplitLines(table);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::vector<std::string> row = Tabs(lines[i]);
      const double g = Number(row[11]);
      sites[std::stoi(row[2])].push_back({std::move(row), g});
    }
    // The probes as named in the file.
    std::vector<std::pair<std::string, std::string>> probes;
    const std::vector<std::string> fileLines = SplitLines(probeFile);
    for (std::size_t i = 0; i + 1 < fileLines.size(); i += 2) {
      const std::string title = fileLines[i].substr(1);
      probes.emplace_back(title.empty() ? "." : title.substr(0, title.find(' ')), fileLines[i + 1]);
    }
    std::size_t longest = 0;
    for (const auto& probe : probes) longest = std::max(longest, probe.second.size());
    const int columns = std::min(k, static_cast<int>(longest)) + 1 + (more ? 1 : 0);

    std::string header = "probe_index\tprobe_name\tprobe\tsites\ttargets";
    for (int m = 0; m <= std::min(k, static_cast<int>(longest)); ++m) header += "\tm" + std::to_string(m);
    if (more) header += "\tmore";
    std::vector<std::string> rows = {header + "\tbest_dG\tbest_target\tbest_strand\tbest_start\tbest_Tm\tsecond_dG"};
    for (std::size_t p = 0; p < probes.size(); ++p) {
      std::string row = std::to_string(p) + "\t" + probes[p].first + "\t" + probes[p].second;
      const char first = probes[p].second[0];
      if (first == 'X' || first == 'E') {
        row += "\t0";
        for (int c = 0; c < 1 + columns + 6; ++c) row += "\t.";
        rows.push_back(row);
        continue;
      }
      const std::vector<TSite>& list = sites[static_cast<int>(p)];
      std::set<std::string> targets;
      std::vector<long> counts(static_cast<std::size_t>(columns), 0);
      std::optional<std::size_t> best;
      for (std::size_t s = 0; s < list.size(); ++s) {
        targets.insert(list[s].Row[0]);
        const int mismatches = std::stoi(list[s].Row[9]);
        ++counts[static_cast<std::size_t>(std::min(mismatches, columns - 1))];
        if (!best || list[s].G < list[*best].G) best = s;
      }
      row += "\t" + std::to_string(list.size()) + "\t" + std::to_string(targets.size());
      for (const long count : counts) row += "\t" + std::to_string(count);
      if (!best) {
        rows.push_back(row + "\t.\t.\t.\t.\t.\t.");
        continue;
      }
      const std::vector<std::string>& b = list[*best].Row;
      row += "\t" + b[11] + "\t" + b[1] + "\t" + b[5] + "\t" + b[6] + "\t" + b[14];
      std::optional<std::size_t> second;
      for (std::size_t s = 0; s < list.size(); ++s)
        if (s != *best && (!second || list[s].G < list[*second].G)) second = s;
      row += "\t" + (second ? list[*second].Row[11] : std::string("."));
      rows.push_back(row);
    }
    return rows;
  }

  TTempDir dir{"summary"};
};

// Every row of the summary is what the table of the same run lists for its probe: the sites,
// their targets and mismatches counted, the most stable site (the first of equals) with the
// table's coordinates and Tm, and the next free energy. The thread count changes nothing.
TEST_F(SummaryFormatTest, RowsAreTheTableCounted) {
  const std::string probes = ReadWholeFile(dir.Path() / "probes.fa");
  const struct {
    int k;
    std::vector<std::string> extra;
    bool more = false;
  } runs[] = {
      {0, {}},
      {1, {}},
      {2, {}},
      {3, {}},
      {1, {"-SITESFILTERING", "more"}, true},
      {2, {"-SITESFILTERING", "allowed"}},
      {3, {"-SITESAMBIG", "moststable"}},
      {-1, {"-SITESFILTERING", "more", "-GCUTOFF", "-20"}, true},
      {40, {"-GCUTOFF", "-20"}},
  };
  bool tied = false;
  bool second = false;
  for (const auto& run : runs) {
    std::vector<std::string> extra = run.extra;
    extra.insert(extra.begin(), {"-MISMATCHES", std::to_string(run.k)});
    SCOPED_TRACE(testing::PrintToString(extra));
    extra.insert(extra.end(), {"-THREADS", "1"});
    const std::string table = Run("table", extra);
    const std::string summary = Run("summary", extra);
    const std::vector<std::string> expected = SummaryOfTable(table, probes, run.k, run.more);
    EXPECT_EQ(SplitLines(summary), expected);
    EXPECT_EQ(summary.find('\r'), std::string::npos);
    extra.back() = "2";
    EXPECT_EQ(Run("summary", extra), summary);
    for (const std::string& row : expected) {
      const std::vector<std::string> fields = Tabs(row);
      second = second || fields.back() != ".";
      tied = tied || (fields.back() != "." && fields.back() == fields[fields.size() - 6]);
    }
  }
  // The fixture shows what it is made for: sites that tie, and probes with many sites.
  EXPECT_TRUE(tied);
  EXPECT_TRUE(second);
}

}  // namespace
}  // namespace dnasuite
