// zl5cmdl on a database of records of very different sizes, plain and gzip-compressed: the
// compressed file, decompressed on a thread of its own when there are threads to spare, gives
// the results of the plain one at one thread, at any thread count; compressed data cut short or
// damaged fails with the same message and status at any thread count.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ZlBench.h"

namespace dnasuite::hostile {
namespace {

// Records from empty to longer than one thread searches whole (a mebibase), most of them
// short, and probes taken from them; the body of the run on the plain file at -THREADS 1 (run
// by Setup, kept for CheckBody), its path lines naming the file the case reads.
struct TMixedRecords {
  std::vector<std::string> Reference;

  void Write(const TZlBench& bench, const std::string& listed) {
    std::mt19937 rng(31);
    const auto bases = [&rng](std::size_t n) {
      std::string s(n, 'A');
      for (char& c : s) c = "ACGT"[rng() % 4];
      return s;
    };
    std::vector<std::string> records;
    std::string database;
    for (int r = 0; r < 150; ++r) {
      const std::size_t length = r == 40 ? (std::size_t{1} << 20) + 5000 : r % 25 == 3 ? 0 : 30 + rng() % 2500;
      records.push_back(bases(length));
      database += ">rec" + std::to_string(r) + "\n";
      for (std::size_t at = 0; at < length; at += 70) database += records.back().substr(at, 70) + "\n";
    }
    std::string probes;
    for (int k = 0; k < 25; ++k) {
      const std::string* from = &records[rng() % records.size()];
      while (from->size() < 40) from = &records[rng() % records.size()];
      probes += from->substr(rng() % (from->size() - 22), 16 + rng() % 6) + "\n";
    }
    bench.Write("db.fa", database);
    bench.Write("db.fa.gz", testutil::Gzip(database));
    bench.Write("plain.txt", "db.fa\n");
    bench.Write("targets.txt", listed + "\n");
    bench.Write("probes.txt", probes);
    const TCommandResult one =
        RunCommand({bench.Exe().string(), "-PROBEFILE", "probes.txt", "-TARGETLIST", "plain.txt", "-OUTFILE",
                    "one.txt", "-MISMATCHES", "2", "-THREADS", "1"},
                   bench.Work());
    ASSERT_EQ(one.ExitStatus, 0) << one.Output << one.Errors;
    Reference = Body(ReadWholeFile(bench.Work() / "one.txt"));
    ASSERT_GE(Reference.size(), 3 * records.size() + 25) << "a block per record and a site per probe at least";
    for (std::string& line : Reference)
      if (line == "db.fa") line = listed;
  }
};

TCase MixedCase(const char* name, const char* listed, const char* threads) {
  const auto records = std::make_shared<TMixedRecords>();
  return {.Name = name,
          .Setup = [records, listed](const TZlBench& b) { records->Write(b, listed); },
          .Args = {"-MISMATCHES", "2", "-THREADS", threads},
          .Messages = {"150 target sequences to read", "Finished!"},
          .CheckBody = [records](const std::vector<std::string>& body) { EXPECT_EQ(body, records->Reference); }};
}

// The fragment's text as gzip, cut short or with bytes overwritten in its middle: not even
// the file's records can be counted, and it is one target that cannot be read.
TCase DamagedCase(const char* name, bool cut, const char* threads) {
  return {.Name = name,
          .Setup =
              [cut](const TZlBench& b) {
                std::mt19937 random(4);
                std::string text = ">damaged\n";
                for (int i = 0; i < 1200000; ++i) text += "ACGT"[random() % 4];
                if (cut) {
                  b.Write("a.fa", HalfOfGzip(text));
                } else {
                  std::string bytes = testutil::Gzip(text);
                  bytes.replace(bytes.size() / 2, 3000, std::string(3000, '\x55'));
                  b.Write("a.fa", bytes);
                }
              },
          .Args = {"-MISMATCHES", "5", "-GCUTOFF", "100", "-THREADS", threads},
          .Status = 1,
          .Messages = {"Cannot open file a.fa\n"},
          .CheckBody =
              [](const std::vector<std::string>& body) {
                ASSERT_EQ(body.size(), 3u) << "no record";
                EXPECT_EQ(body[1], "0");
                EXPECT_EQ(body[2], "a.fa");
              },
          .Warnings = {cut ? "zl5cmdl: Cannot read file 'a.fa': compressed data ends early (truncated file)\n"
                           : "zl5cmdl: Cannot read file 'a.fa': damaged compressed data"}};
}

std::vector<TCase> CompressedCases() {
  return {
      MixedCase("plain database, 2 threads", "db.fa", "2"),
      MixedCase("plain database, 3 threads", "db.fa", "3"),
      MixedCase("gzip database, 1 thread", "db.fa.gz", "1"),
      MixedCase("gzip database, 2 threads", "db.fa.gz", "2"),
      MixedCase("gzip database, 3 threads", "db.fa.gz", "3"),
      DamagedCase("gzip cut short, 1 thread", true, "1"),
      DamagedCase("gzip cut short, 2 threads", true, "2"),
      DamagedCase("gzip cut short, 3 threads", true, "3"),
      DamagedCase("gzip damaged, 1 thread", false, "1"),
      DamagedCase("gzip damaged, 3 threads", false, "3"),
  };
}

INSTANTIATE_TEST_SUITE_P(Compressed, ZlHostile, ::testing::ValuesIn(CompressedCases()), TCaseName());

}  // namespace
}  // namespace dnasuite::hostile
