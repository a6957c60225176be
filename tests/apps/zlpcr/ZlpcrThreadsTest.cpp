// zlpcr on any number of threads writes the same bytes: targets of many short records (each
// searched whole by one thread beside the others), a long record among them (searched by all
// the threads at once), the last target's text written as it is made after what the others
// left held, and text long enough to go out in several writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/FileText.h"
#include "common/TempDir.h"
#include "ZlpcrRun.h"
#include "bases/Bases.h"

namespace dnasuite {
namespace {

using testutil::ReadWholeFile;
using testutil::RunZlpcrInProcess;
using testutil::TTempDir;

class TMaker {
 public:
  explicit TMaker(unsigned seed) : FRandom(seed) {}
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(FRandom); }
  std::string Random(std::size_t length) {
    std::string s(length, 'A');
    for (char& c : s) c = "ACGT"[Uniform(0, 3)];
    return s;
  }
  // Up to most bases changed, none among the last three (so the site still makes products).
  std::string Mutated(std::string oligo, int most) {
    for (int k = Uniform(0, most); k > 0; --k) {
      const auto at = static_cast<std::size_t>(Uniform(0, static_cast<int>(oligo.size()) - 4));
      oligo[at] = "ACGT"[(std::string("ACGT").find(oligo[at]) + static_cast<std::size_t>(Uniform(1, 3))) % 4];
    }
    return oligo;
  }

 private:
  std::mt19937 FRandom;
};

// Longer than a record searched whole by one thread.
constexpr std::size_t kLongRecord = (std::size_t{1} << 20) + 200000;
// A tandem repeat in the long record: one pair of primers in it makes over ten thousand
// products, megabytes of text.
const std::string kUnit = "GATTACAGCTTGCCAGTAACGTTCAGGCATCGATCCAAGT";
constexpr int kUnitCopies = 300;

struct TRecord {
  std::string Name;
  std::string Bases;
};

// Where the long record goes, and how the records are spread over files.
struct TLayout {
  std::string Name;
  std::size_t ShortBefore;  // short records before the long one
  std::size_t ShortAfter;   // and after it (without a long one: all the records)
  bool WithLong;
  std::size_t Files;  // the records dealt out in order over this many files
};

std::vector<TLayout> Layouts() {
  return {
      {"ManyShortRecords", 300, 0, false, 1},
      {"LongAmongShort", 120, 120, true, 1},
      {"LongLast", 150, 0, true, 1},
      {"LongFirst", 0, 150, true, 1},
      {"SeveralFiles", 100, 80, true, 3},
  };
}

struct TWorkload {
  TTempDir Dir{"zlpcr_threads"};
  std::string Pairs;
  std::vector<std::string> Files;
  std::size_t Records = 0;
};

// Short records of 150 to 2,500 bases, the long one where the layout puts it; pairs sampled
// from them and from a stretch many of them hold (mutated within the mismatches allowed, some with a probe), one pair on the
// repeat, one whose two primers are one sequence, one that finds nothing.
void Build(const TLayout& layout, TWorkload& work) {
  TMaker make(static_cast<unsigned>(layout.ShortBefore * 7 + layout.ShortAfter * 13 + layout.Files));
  // A stretch that every fifth short record and the long one hold: the pairs sampled from it
  // have products on many targets.
  const std::string shared = make.Random(400);
  std::vector<TRecord> records;
  auto shortRecord = [&] {
    std::string bases = make.Random(static_cast<std::size_t>(make.Uniform(150, 2500)));
    if (records.size() % 5 == 0) bases = make.Random(static_cast<std::size_t>(make.Uniform(0, 300))) + shared + bases;
    records.push_back({"short" + std::to_string(records.size() + 1) + " a short record", bases});
  };
  for (std::size_t k = 0; k < layout.ShortBefore; ++k) shortRecord();
  if (layout.WithLong) {
    std::string bases = make.Random(kLongRecord / 4) + shared + make.Random(kLongRecord / 4);
    for (int k = 0; k < kUnitCopies; ++k) bases += kUnit;
    bases += make.Random(kLongRecord - bases.size());
    records.push_back({"long" + std::to_string(records.size() + 1), bases});
  }
  for (std::size_t k = 0; k < layout.ShortAfter; ++k) shortRecord();
  work.Records = records.size();

  std::string pairs;
  for (int a = 0; a < 90; ++a) {
    const std::string& source =
        a < 3 ? shared : records[static_cast<std::size_t>(make.Uniform(0, static_cast<int>(records.size()) - 1))].Bases;
    const auto length = static_cast<std::size_t>(std::min<int>(make.Uniform(80, 600), static_cast<int>(source.size())));
    const auto at = static_cast<std::size_t>(make.Uniform(0, static_cast<int>(source.size() - length)));
    const std::string amplicon = source.substr(at, length);
    std::string forward = make.Mutated(amplicon.substr(0, 20), 2);
    std::string reverse = make.Mutated(bases::ReverseComplement(amplicon.substr(length - 18)), 2);
    if (a % 2 == 1) std::swap(forward, reverse);  // the product on the other strand
    if (a == 7) reverse = forward;
    pairs += "pair" + std::to_string(a + 1) + "\t" + forward + "\t" + reverse;
    if (a % 3 == 0) {
      pairs += '\t';
      pairs += make.Mutated(amplicon.substr(length / 2 - 10, 20), 1);
    }
    pairs += "\n";
  }
  if (layout.WithLong) pairs += "repeat\t" + kUnit.substr(0, 20) + "\t" + bases::ReverseComplement(kUnit.substr(15, 20)) + "\n";
  pairs += "nothing\tACGTACGTACGTACGTACGT\tTTTTTTTTTTGGGGGGGGGG\n";
  work.Pairs = work.Dir.Write("pairs.tsv", pairs);

  const std::size_t perFile = (records.size() + layout.Files - 1) / layout.Files;
  for (std::size_t f = 0; f < layout.Files; ++f) {
    std::string fasta;
    for (std::size_t r = f * perFile; r < std::min(records.size(), (f + 1) * perFile); ++r) {
      fasta += ">" + records[r].Name + "\n";
      for (std::size_t i = 0; i < records[r].Bases.size(); i += 70) fasta += records[r].Bases.substr(i, 70) + "\n";
    }
    work.Files.push_back(work.Dir.Write("targets" + std::to_string(f + 1) + ".fa", fasta));
  }
}

std::vector<std::string> Args(const TWorkload& work, const std::string& format, int threads) {
  std::vector<std::string> args = {"--format", format, "--threads", std::to_string(threads), work.Pairs};
  args.insert(args.end(), work.Files.begin(), work.Files.end());
  return args;
}

// The output's entries (a table row, a FASTA record's two lines) by pair, in order.
std::map<std::string, std::vector<std::string>> ByPair(const std::string& text, const std::string& format,
                                                       std::vector<std::string>& order) {
  std::map<std::string, std::vector<std::string>> entries;
  std::size_t from = 0;
  bool header = format == "table";
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (format == "fasta") end = text.find('\n', end + 1);
    const std::string entry = text.substr(from, end + 1 - from);
    from = end + 1;
    if (std::exchange(header, false)) continue;
    const std::size_t nameFrom = format == "fasta" ? 1 : 0;
    const std::string pair = entry.substr(nameFrom, entry.find_first_of(" \t") - nameFrom);
    if (order.empty() || order.back() != pair) order.push_back(pair);
    entries[pair].push_back(entry);
  }
  return entries;
}

// An entry's target (its record number in the run, from the names Build gives) and start.
std::pair<int, long> TargetAndStart(const std::string& entry) {
  const std::size_t from = entry.find_first_of(" \t") + 1;
  const std::size_t end = entry.find_first_of(" \t:", from);
  const std::string name = entry.substr(from, end - from);
  const std::size_t digits = name.find_first_of("0123456789");
  return {std::stoi(name.substr(digits)), std::stol(entry.substr(end + 1))};
}

class ZlpcrThreads : public ::testing::TestWithParam<TLayout> {};

TEST_P(ZlpcrThreads, SameBytesOnAnyNumberOfThreads) {
  TWorkload work;
  Build(GetParam(), work);
  for (const std::string format : {"table", "fasta"}) {
    const auto one = RunZlpcrInProcess(Args(work, format, 1));
    ASSERT_EQ(one.Status, 0) << one.Err;
    EXPECT_TRUE(one.Err.starts_with("zlpcr: no product: ") && one.Err.ends_with(" nothing\n")) << one.Err;
    // The workload means something: products on many records, of most pairs.
    std::vector<std::string> order;
    const auto entries = ByPair(one.Out, format, order);
    EXPECT_GE(entries.size(), 80U) << format;
    std::set<int> targets;
    for (const auto& [pair, rows] : entries)
      for (const std::string& row : rows) targets.insert(TargetAndStart(row).first);
    EXPECT_GE(targets.size(), std::min<std::size_t>(work.Records, 40)) << format;
    if (GetParam().WithLong) {
      ASSERT_EQ(entries.count("repeat"), 1U);
      EXPECT_GT(entries.at("repeat").size(), 8000U);
    }
    for (const int threads : {2, 3}) {
      const auto many = RunZlpcrInProcess(Args(work, format, threads));
      EXPECT_EQ(many.Status, 0) << many.Err;
      EXPECT_EQ(many.Err, one.Err) << format << " on " << threads << " threads";
      EXPECT_TRUE(many.Out == one.Out) << format << " on " << threads << " threads: " << many.Out.size()
                                       << " bytes, " << one.Out.size() << " on one";
    }
  }
}

// Held texts and the last target's: each pair's entries come in the order of the pairs
// file, then of the targets, then of their starts; and the run on several files gives each
// pair its entries of the first file, then of the second, and so on, as the runs on each
// file alone give them.
TEST_P(ZlpcrThreads, EachPairsEntriesInTargetOrder) {
  TWorkload work;
  Build(GetParam(), work);
  for (const std::string format : {"table", "fasta"}) {
    std::vector<std::string> pairOrder;
    const auto whole = RunZlpcrInProcess(Args(work, format, 2));
    ASSERT_EQ(whole.Status, 0) << whole.Err;
    const auto got = ByPair(whole.Out, format, pairOrder);
    std::vector<std::string> sorted = pairOrder;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
      const auto number = [](const std::string& name) {
        return name.rfind("pair", 0) == 0 ? std::stoi(name.substr(4)) : 1000;
      };
      return number(a) < number(b);
    });
    EXPECT_EQ(pairOrder, sorted) << format;
    EXPECT_EQ(pairOrder.size(), got.size()) << format << ": a pair's entries apart";
    for (const auto& [pair, rows] : got)
      for (std::size_t k = 1; k < rows.size(); ++k)
        EXPECT_LE(TargetAndStart(rows[k - 1]), TargetAndStart(rows[k])) << format << ": " << rows[k];
    if (work.Files.size() == 1) continue;
    std::map<std::string, std::vector<std::string>> expected;
    for (const std::string& file : work.Files) {
      std::vector<std::string> unused;
      const auto alone = RunZlpcrInProcess({"--format", format, "--threads", "2", work.Pairs, file});
      for (const auto& [pair, rows] : ByPair(alone.Out, format, unused))
        expected[pair].insert(expected[pair].end(), rows.begin(), rows.end());
    }
    EXPECT_TRUE(got == expected) << format;
  }
}

// The file of --output takes the same bytes as standard output, megabytes of them included.
TEST_P(ZlpcrThreads, OutputFileAsStandardOutput) {
  TWorkload work;
  Build(GetParam(), work);
  const auto printed = RunZlpcrInProcess(Args(work, "table", 2));
  ASSERT_EQ(printed.Status, 0) << printed.Err;
  const std::string path = (work.Dir.Path() / "products.tsv").string();
  std::vector<std::string> args = Args(work, "table", 2);
  args.insert(args.begin(), {"--output", path});
  const auto written = RunZlpcrInProcess(args);
  ASSERT_EQ(written.Status, 0) << written.Err;
  EXPECT_EQ(written.Out, "");
  EXPECT_TRUE(ReadWholeFile(path) == printed.Out);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ZlpcrThreads, ::testing::ValuesIn(Layouts()),
                         [](const ::testing::TestParamInfo<TLayout>& layout) { return layout.param.Name; });

}  // namespace
}  // namespace dnasuite
