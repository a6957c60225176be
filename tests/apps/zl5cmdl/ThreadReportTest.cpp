// A run on a system that will not start all its threads (a scheduler's ulimit -v and -s): the
// threads that started do the work of the others, the run gives what a run with all of them
// gives, and standard error says so once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Program.h"
#include "common/RunCommand.h"
#include "ThreadReport.h"
#include "concurrency/ThreadStart.h"

namespace dnasuite {
namespace {

using testutil::ReadWholeFile;
using testutil::TTempDir;

std::string RandomBases(std::mt19937& rng, std::size_t n) {
  std::string s(n, 'A');
  for (char& ch : s) ch = "ACGT"[rng() % 4];
  return s;
}

TEST(ThreadReportTest, MessageSaysHowManyStartedAndWhy) {
  EXPECT_EQ(
      ThreadShortfallMessage({16, 2, "Resource temporarily unavailable"}),
      "14 of 16 threads could not be started (Resource temporarily unavailable); the run goes on with 2");
  EXPECT_EQ(ThreadShortfallMessage({2, 1, "Cannot allocate memory"}),
            "1 of 2 threads could not be started (Cannot allocate memory); the run goes on with 1");
}

// 200 short records (searched side by side, a thread each) with a longer one among them
// (searched by all the threads at once), in a list of several files (counted by the threads),
// with -THREADS 16 and none, one or two threads more than the calling one starting each time:
// the results file, block index, console and status of one thread, and one line on standard
// error. The run once waited for ever when a thread of the side-by-side search could not start.
TEST(ThreadReportTest, RunGoesOnWithTheThreadsStarted) {
  TTempDir dir;
  std::mt19937 rng(31);
  std::string database;
  std::vector<std::string> records;
  for (int r = 0; r < 200; ++r) {
    const std::string record = RandomBases(rng, r == 77 ? 40000 : 150 + rng() % 500);
    records.push_back(record);
    database += ">rec" + std::to_string(r) + "\n" + record + "\n";
  }
  const std::string db = dir.Write("db.fa", database);
  const std::string single = dir.Write("single.fa", ">single\n" + records[5] + records[9] + "\n");
  std::string probes;
  for (int k = 0; k < 40; ++k) {
    const std::string& from = records[rng() % records.size()];
    std::string probe = from.substr(rng() % (from.size() - 25), 15 + rng() % 8);
    probe[rng() % probe.size()] = "ACGT"[rng() % 4];
    probes += probe + "\n";
  }
  const std::string probeFile = dir.Write("probes.txt", probes);
  const std::string list = dir.Write("targets.txt", db + "\n" + single + "\n" + db + "\n" + single + "\n");
  const std::string results = (dir.Path() / "r.txt").string();
  const std::string index = (dir.Path() / "r.idx").string();

  struct TOutcome {
    int Status = -1;
    std::string Console;
    std::string Errors;
    std::string Results;
    std::string Index;
  };
  const auto run = [&](const char* threads, std::optional<std::size_t> limit) {
    SetThreadStartLimit(limit);
    std::ostringstream console;
    std::ostringstream errors;
    TOutcome outcome;
    outcome.Status =
        RunProgram({"-PROBEFILE", probeFile, "-TARGETLIST", list, "-OUTFILE", results, "-INDEXFILE", index,
                    "-MISMATCHES", "2", "-STRAND", "both", "-GCUTOFF", "1000", "-THREADS", threads},
                   DNASUITE_ENERGY_DIR "/", console, false, errors);
    SetThreadStartLimit(std::nullopt);
    outcome.Console = std::regex_replace(console.str(), std::regex("-THREADS +[0-9]+"), "-THREADS n");
    outcome.Errors = errors.str();
    outcome.Results = ReadWholeFile(results);
    outcome.Index = ReadWholeFile(index);
    return outcome;
  };
  const TOutcome want = run("1", std::nullopt);
  ASSERT_EQ(want.Status, kExitOk) << want.Console;
  ASSERT_GT(std::count(want.Results.begin(), want.Results.end(), '\n'), 2 * 3 * 200 + 80) << "too few sites";
  EXPECT_EQ(want.Errors, "");
  EXPECT_EQ(run("16", std::nullopt).Errors, "") << "every thread started";

  const std::regex once(
      "zl5cmdl: [0-9]+ of [0-9]+ threads could not be started \\(Resource temporarily unavailable\\); "
      "the run goes on with [0-9]+\n");
  for (const std::size_t limit : {0, 1, 2}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const TOutcome got = run("16", limit);
    EXPECT_EQ(got.Status, want.Status);
    EXPECT_TRUE(got.Results == want.Results);
    EXPECT_EQ(got.Index, want.Index);
    EXPECT_EQ(got.Console, want.Console);
    EXPECT_TRUE(std::regex_match(got.Errors, once)) << got.Errors;
  }
}

}  // namespace
}  // namespace dnasuite
