// zl5cmdl's results file end to end: where it goes (standard output, links, hard links, a file
// or folder that may not be written), and what a run interrupted by a signal leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "ZlBench.h"

namespace dnasuite::hostile {
namespace {

using ::testing::HasSubstr;

std::vector<TCase> OutputCases() {
  return {
      // Standard output that is a regular file (a log) is written through the descriptor, after
      // the console lines, instead of being opened again and emptied from its start. (The
      // console and the results share it as they come: a block may fall inside a console line.)
      {.Name = "results file on standard output, a regular file",
       .Args = {"-OUTFILE", "/dev/stdout"},
       .Status = 0,
       .Messages = {"1 target sequences to read...\n1 probes read ...\n", "Processing target 1 ... ",
                    "# Number of probes = 1\r\n", kExactRecord + "\r\n", "Finished! ... \n"},
       .ResultsFile = ""},
      {.Name = "results file that may not be written: refused, unchanged",
       .Setup =
           [](const TZlBench& b) {
             b.Write("results.txt", "earlier results\n");
             fs::permissions(b.Work() / "results.txt", fs::perms(0444));
           },
       .Status = 1,
       .Messages = {"Error: Cannot create results file results.txt: Permission denied\n"},
       .ResultsFile = "",
       .NeedsPermissions = true},
      {.Name = "results file in a folder that may not be written",
       .Setup =
           [](const TZlBench& b) {
             fs::create_directory(b.Work() / "closed");
             fs::permissions(b.Work() / "closed", fs::perms(0555));
           },
       .Args = {"-OUTFILE", "closed/results.txt"},
       .Status = 1,
       .Messages = {"Error: Cannot create results file closed/results.txt: Permission denied\n"},
       .ResultsFile = "",
       .NeedsPermissions = true},
  };
}

INSTANTIATE_TEST_SUITE_P(Output, ZlHostile, ::testing::ValuesIn(OutputCases()), TCaseName());

// Waits until a file whose name starts with prefix is in folder; false when the run ends
// first, or after two minutes.
bool AppearsWhileRunning(const fs::path& folder, const std::string& prefix,
                         const testutil::TStartedCommand& run) {
  for (int k = 0; k < 120'000; ++k) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    if (!run.Running()) return false;
    ::usleep(1000);
  }
  return false;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A run stopped by SIGTERM or SIGINT after its results file was begun ends by that signal
// (status 143 or 130), leaves no temporary file, and leaves no results file that looks
// complete: an earlier one stays as it was, else there is none. (A table file has no count a
// reader could check: cut short, it read as a whole run.) The run is held at its second target,
// a pipe nobody writes, after the first target's block.
TEST(ZlOutputHostile, InterruptedRunLeavesNoResultsThatLookComplete) {
  const struct {
    const char* Name;
    int Signal;
    const char* Format;
    const char* Earlier;  // an earlier results file, or none
  } cases[] = {
      {"SIGTERM, table format, an earlier results file", SIGTERM, "table", "earlier results\n"},
      {"SIGINT, reduced format, no earlier results file", SIGINT, "reduced", nullptr},
      {"SIGTERM, original format, no earlier results file", SIGTERM, "original", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TZlBench bench;
    ASSERT_EQ(::mkfifo((bench.Work() / "pipe.fa").c_str(), 0600), 0);
    bench.Write("targets.txt", "a.fa\npipe.fa\n");
    if (c.Earlier != nullptr) bench.Write("results.txt", c.Earlier);
    const std::set<std::string> before = Names(bench.Work());
    testutil::TStartedCommand held({bench.Exe().string(), "-PROBEFILE", "probes.txt", "-TARGETLIST",
                                    "targets.txt", "-OUTFILE", "results.txt", "-RESULTSFORMAT", c.Format},
                                   {.WorkDir = bench.Work()});
    const bool begun = AppearsWhileRunning(bench.Work(), ".results.txt.zl5cmdl-", held);
    ::kill(held.Pid(), c.Signal);
    const TCommandResult run = held.Finish();
    ASSERT_TRUE(begun) << "no temporary results file while the run went on: " << run.Output;
    EXPECT_EQ(run.ExitStatus, 128 + c.Signal);
    EXPECT_EQ(Names(bench.Work()), before);
    if (c.Earlier != nullptr) {
      EXPECT_EQ(ReadWholeFile(bench.Work() / "results.txt"), c.Earlier);
    }
  }
}

// A results file reached through links is replaced where the links lead, the links staying
// links; one with another hard link is written in place, so both names show the new results.
TEST(ZlOutputHostile, ResultsFileThroughLinksAndHardLinks) {
  TZlBench bench;
  fs::create_directory(bench.Work() / "out");
  bench.Write("out/real.txt", "earlier\n");
  fs::create_symlink("out/real.txt", bench.Work() / "link.txt");
  bench.Write("hard.txt", "earlier\n");
  fs::create_hard_link(bench.Work() / "hard.txt", bench.Work() / "out" / "other-name.txt");
  fs::permissions(bench.Work() / "out" / "real.txt", fs::perms(0640));
  for (const auto& [name, shown] : {std::pair<std::string, std::string>{"link.txt", "out/real.txt"},
                                    {"hard.txt", "out/other-name.txt"}}) {
    SCOPED_TRACE(name);
    const TCommandResult run = RunCommand(
        {bench.Exe().string(), "-PROBEFILE", "probes.txt", "-TARGETLIST", "targets.txt", "-OUTFILE", name},
        bench.Work());
    EXPECT_EQ(run.ExitStatus, 0) << run.Output;
    const std::vector<std::string> body = Body(ReadWholeFile(bench.Work() / shown));
    EXPECT_EQ(body, FragmentBlock({kExactRecord}));
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(bench.Work() / "link.txt")));
  EXPECT_EQ(fs::status(bench.Work() / "out" / "real.txt").permissions(), fs::perms(0640));
  EXPECT_EQ(fs::hard_link_count(bench.Work() / "hard.txt"), 2u);
  EXPECT_EQ(Names(bench.Work()),
            (std::set<std::string>{"a.fa", "probes.txt", "targets.txt", "out", "link.txt", "hard.txt"}));
  EXPECT_EQ(Names(bench.Work() / "out"), (std::set<std::string>{"real.txt", "other-name.txt"}));
}

}  // namespace
}  // namespace dnasuite::hostile
