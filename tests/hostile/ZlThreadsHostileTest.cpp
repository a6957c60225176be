// zl5cmdl with threads the system will not start: a database of short records searched with
// -THREADS 16 under the limits a cluster's scheduler sets (a large ulimit -s, so that each
// thread's stack is large, under ulimit -v), and with starts refused by the test hook. The run
// must end in time with the results of -THREADS 1 and say once on standard error that it went
// on with fewer threads. It once waited for ever.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ZlBench.h"

namespace dnasuite::hostile {
namespace {

// 200 short records with probes taken from them, and the body of the run with -THREADS 1 on
// them (run by Setup, kept for CheckBody).
struct TShortRecords {
  std::vector<std::string> Reference;

  void Write(const TZlBench& bench) {
    std::mt19937 rng(200);
    const auto bases = [&rng](std::size_t n) {
      std::string s(n, 'A');
      for (char& c : s) c = "ACGT"[rng() % 4];
      return s;
    };
    std::vector<std::string> records;
    std::string database;
    for (int r = 0; r < 200; ++r) {
      records.push_back(bases(100 + rng() % 300));
      database += ">rec" + std::to_string(r) + "\n" + records.back() + "\n";
    }
    std::string probes;
    for (int k = 0; k < 30; ++k) {
      const std::string& from = records[rng() % records.size()];
      probes += from.substr(rng() % (from.size() - 22), 16 + rng() % 6) + "\n";
    }
    bench.Write("db.fa", database);
    bench.Write("targets.txt", "db.fa\n");
    bench.Write("probes.txt", probes);
    const TCommandResult one =
        RunCommand({bench.Exe().string(), "-PROBEFILE", "probes.txt", "-TARGETLIST", "targets.txt",
                    "-OUTFILE", "one.txt", "-MISMATCHES", "2", "-THREADS", "1"},
                   bench.Work());
    ASSERT_EQ(one.ExitStatus, 0) << one.Output << one.Errors;
    Reference = Body(ReadWholeFile(bench.Work() / "one.txt"));
    ASSERT_GE(Reference.size(), 3 * 200 + 30) << "a block per record and a site per probe at least";
  }
};

const std::string kFewerThreads =
    "threads could not be started (Resource temporarily unavailable); the run goes on with ";

TCase ShortRecordsCase(const char* name, std::vector<std::string> environment, std::uint64_t addressSpace,
                       std::uint64_t stackSize) {
  const auto records = std::make_shared<TShortRecords>();
  return {
      .Name = name,
      .Setup = [records](const TZlBench& b) { records->Write(b); },
      .Args = {"-MISMATCHES", "2", "-THREADS", "16"},
      .Status = 0,
      .Messages = {"200 target sequences to read", "Finished!"},
      .CheckBody = [records](const std::vector<std::string>& body) { EXPECT_EQ(body, records->Reference); },
      .Warnings = {kFewerThreads},
      .Environment = std::move(environment),
      .AddressSpace = addressSpace,
      .StackSize = stackSize};
}

std::vector<TCase> ThreadCases() {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  return {
      // Room for the program and one thread of 1 GiB besides: the second start fails.
      ShortRecordsCase("ulimit -s 1 GiB, ulimit -v 2 GiB", {}, 2 * kGiB, kGiB),
      ShortRecordsCase("no thread starts", {"ZL5CMDL_TEST_THREAD_STARTS=0"}, 0, 0),
      ShortRecordsCase("one thread starts at each start", {"ZL5CMDL_TEST_THREAD_STARTS=1"}, 0, 0),
  };
}

INSTANTIATE_TEST_SUITE_P(Threads, ZlHostile, ::testing::ValuesIn(ThreadCases()), TCaseName());

}  // namespace
}  // namespace dnasuite::hostile
