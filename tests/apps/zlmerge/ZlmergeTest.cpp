#include "Zlmerge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "apps/zl5cmdl/RunCommand.h"
#include "shardindex/ShardIndex.h"

namespace dnasuite {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testutil::ReadWholeFile;
using testutil::RunCommand;
using testutil::TCommandResult;

// The workflow's fixtures (named probes, a multi-record target file, title lines that read like
// records and end with a backslash) copied to a scratch folder, where zl5cmdl runs with relative
// paths as a user would.
class ZlmergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(DNASUITE_TEST_DATA) / "workflow", Dir(), fs::copy_options::recursive);
  }
  fs::path Dir() const { return dir.Path(); }

  TCommandResult Zl5cmdl(const std::string& outFile, const std::vector<std::string>& extra,
                         const std::string& probes = "probes_named.fa") const {
    std::vector<std::string> args = {ZL5CMDL_EXE, "-PROBEFILE", probes,        "-TARGETLIST", "targets.txt",
                                     "-OUTFILE",  outFile,     "-MISMATCHES", "2",           "-STRAND",
                                     "both",      "-GCUTOFF",  "-5"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCommand(args, Dir());
  }
  // Part p of probeParts, t of targetParts, as <name>-p<p>-t<t>.txt with its index beside it.
  std::string Shard(const std::string& name, int p, int probeParts, int t, int targetParts,
                    std::vector<std::string> extra = {}) const {
    const std::string file = name + "-p" + std::to_string(p) + "-t" + std::to_string(t) + ".txt";
    extra.insert(extra.end(), {"-PROBESHARD", std::to_string(p) + "/" + std::to_string(probeParts), "-TARGETSHARD",
                               std::to_string(t) + "/" + std::to_string(targetParts), "-INDEXFILE", file + ".idx"});
    const TCommandResult result = Zl5cmdl(file, extra);
    EXPECT_EQ(result.ExitStatus, 0) << result.Output;
    return (Dir() / file).string();
  }
  std::vector<std::string> Grid(const std::string& name, int probeParts, int targetParts,
                                const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> shards;
    for (int p = 1; p <= probeParts; ++p)
      for (int t = 1; t <= targetParts; ++t) shards.push_back(Shard(name, p, probeParts, t, targetParts, extra));
    return shards;
  }
  // zlmerge in-process: its status, with its messages in Err.
  int Merge(const std::string& output, const std::vector<std::string>& shards) {
    std::vector<std::string> args = {"-o", output};
    args.insert(args.end(), shards.begin(), shards.end());
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunZlmerge(args, out, err);
    Err = err.str();
    Out = out.str();
    return status;
  }
  // Files in the scratch folder whose names start with prefix.
  std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir()))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename().string());
    return names;
  }

  testutil::TTempDir dir;
  std::string Err;
  std::string Out;
};

// Any grid of parts, in any order on the command line, merges to the bytes of one run: more parts
// than targets or probes leave some parts empty.
TEST_F(ZlmergeTest, PartsMergeToTheBytesOfOneRun) {
  std::mt19937 shuffle(7);
  for (const char* format : {"reduced", "original", "table"}) {
    const TCommandResult whole = Zl5cmdl("whole.txt", {"-RESULTSFORMAT", format});
    ASSERT_EQ(whole.ExitStatus, 0) << whole.Output;
    const std::string expected = ReadWholeFile(Dir() / "whole.txt");
    std::vector<std::pair<int, int>> grids = {{3, 2}, {2, 6}};
    if (std::string(format) == "reduced") grids.insert(grids.end(), {{1, 1}, {25, 1}});
    for (const auto& [probeParts, targetParts] : grids) {
      const std::string grid = std::string(format) + "-" + std::to_string(probeParts) + "x" + std::to_string(targetParts);
      SCOPED_TRACE(grid);
      std::vector<std::string> shards = Grid(grid, probeParts, targetParts, {"-RESULTSFORMAT", format});
      std::shuffle(shards.begin(), shards.end(), shuffle);
      ASSERT_EQ(Merge((Dir() / (grid + ".merged")).string(), shards), 0) << Err;
      EXPECT_EQ(ReadWholeFile(Dir() / (grid + ".merged")), expected);
    }
  }
  // The plain probe file too, and a part's console numbers targets as the whole run does.
  ASSERT_EQ(Zl5cmdl("plain.txt", {}, "probes.txt").ExitStatus, 0);
  std::vector<std::string> shards;
  for (int t = 1; t <= 2; ++t)
    for (int p = 1; p <= 3; ++p) {
      const std::string file = "plain-" + std::to_string(p) + std::to_string(t) + ".txt";
      const TCommandResult part = Zl5cmdl(file,
                                          {"-PROBESHARD", std::to_string(p) + "/3", "-TARGETSHARD",
                                           std::to_string(t) + "/2", "-INDEXFILE", file + ".idx"},
                                          "probes.txt");
      ASSERT_EQ(part.ExitStatus, 0) << part.Output;
      EXPECT_THAT(part.Output, HasSubstr(t == 1 ? "Processing target 1 " : "Processing target 3 "));
      EXPECT_THAT(part.Output, ::testing::Not(HasSubstr(t == 1 ? "Processing target 3 " : "Processing target 1 ")));
      shards.push_back((Dir() / file).string());
    }
  ASSERT_EQ(Merge((Dir() / "plain.merged").string(), shards), 0) << Err;
  EXPECT_EQ(ReadWholeFile(Dir() / "plain.merged"), ReadWholeFile(Dir() / "plain.txt"));
}

// Parts that do not make up one run are refused with a message naming the fault; no merged file
// appears, an existing one is left as it was, and no temporary file stays behind.
TEST_F(ZlmergeTest, RefusesPartsThatDoNotMakeOneRun) {
  const std::vector<std::string> grid = Grid("g", 2, 2);  // p1t1, p1t2, p2t1, p2t2
  const std::string otherSettings = Shard("other", 1, 2, 2, 2, {"-MISMATCHES", "1"});
  const std::string otherGrid = Shard("three", 1, 3, 1, 2);
  const std::string changed = Shard("changed", 2, 2, 2, 2);
  std::ofstream(changed, std::ios::app) << "x";
  const std::string noIndex = Shard("noindex", 2, 2, 2, 2);
  fs::remove(noIndex + ".idx");
  const std::string damaged = Shard("damaged", 2, 2, 2, 2);
  std::ofstream(damaged + ".idx", std::ios::trunc) << "zl5cmdl shard index 1\nprobes 18 part 2 2\n";

  const std::string output = (Dir() / "merged.txt").string();
  const struct {
    std::vector<std::string> shards;
    std::string message;
  } cases[] = {
      {{grid[0], grid[1], grid[3]}, "no shard given for probe part 2 of 2, target part 1 of 2"},
      {{grid[0], grid[1], grid[2], grid[3], grid[2]}, "are both probe part 2 of 2, target part 1 of 2"},
      {{grid[0], otherSettings, grid[2], grid[3]}, "differs from that of"},
      {{grid[0], grid[1], grid[2], otherGrid}, "is a part of another run"},
      {{grid[0], grid[1], grid[2], changed}, "bytes where its index says"},
      {{grid[0], grid[1], grid[2], noIndex}, "cannot open the index " + noIndex + ".idx"},
      {{grid[0], grid[1], grid[2], damaged}, damaged + ".idx, line 2: the index ends before its \"targets\" line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::ofstream(output, std::ios::trunc) << "an earlier merge";
    EXPECT_EQ(Merge(output, c.shards), 1);
    EXPECT_THAT(Err, StartsWith("zlmerge: "));
    EXPECT_THAT(Err, HasSubstr(c.message));
    EXPECT_EQ(ReadWholeFile(output), "an earlier merge");
    EXPECT_THAT(FilesStartingWith(".merged.txt"), ::testing::IsEmpty());
  }
  // The full grid does merge over the earlier file.
  EXPECT_EQ(Merge(output, grid), 0) << Err;
  EXPECT_THAT(ReadWholeFile(output), StartsWith("#####"));
}

TEST_F(ZlmergeTest, UsageErrors) {
  const std::vector<std::string> grid = Grid("g", 1, 1);
  const std::string before = ReadWholeFile(grid[0]);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{grid[0]}, "no merged file named"},
      {{"-o", "m.txt"}, "no shard results files given"},
      {{"-o"}, "-o needs the name of the merged file"},
      {{"-o", "a", "-o", "b", grid[0]}, "-o given twice"},
      {{"-x", "-o", "m.txt", grid[0]}, "unknown option -x"},
      {{"-o", grid[0], grid[0]}, "is the input"},
      {{"-o", grid[0] + ".idx", grid[0]}, "is the input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunZlmerge(c.args, out, err), 2);
    EXPECT_THAT(err.str(), HasSubstr(c.message));
    EXPECT_THAT(err.str(), HasSubstr("Usage: zlmerge -o MERGED SHARD..."));
  }
  EXPECT_EQ(ReadWholeFile(grid[0]), before);
  // Help and version go to standard output of the built program.
  const TCommandResult help = RunCommand({ZLMERGE_EXE, "--help"});
  EXPECT_EQ(help.ExitStatus, 0);
  EXPECT_THAT(help.Output, StartsWith("Usage: zlmerge -o MERGED SHARD..."));
  const TCommandResult version = RunCommand({ZLMERGE_EXE, "--version"});
  EXPECT_EQ(version.ExitStatus, 0);
  EXPECT_THAT(version.Output, StartsWith("zlmerge (Quorvane suite) "));
}

// The merged file goes where its name leads without replacing what is there: a link to
// standard output writes there and stays a link, a device is written (and its refusal
// reported) and stays a device, a hard-linked file keeps its other names. An existing file
// that may not be written is refused, as an output that is opened is.
TEST_F(ZlmergeTest, OutputsThatAreNotPlainFilesAreWrittenInPlace) {
  const std::vector<std::string> grid = Grid("g", 1, 1);
  const std::string whole = ReadWholeFile(grid[0]);

  fs::create_symlink("/dev/stdout", Dir() / "to-stdout");
  const TCommandResult piped = RunCommand({ZLMERGE_EXE, "-o", "to-stdout", grid[0]}, Dir());
  EXPECT_EQ(piped.ExitStatus, 0);
  EXPECT_EQ(piped.Output, whole);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Dir() / "to-stdout")));

  std::ofstream(Dir() / "hard.txt") << "an earlier merge";
  fs::create_hard_link(Dir() / "hard.txt", Dir() / "other-name.txt");
  ASSERT_EQ(Merge((Dir() / "hard.txt").string(), grid), 0) << Err;
  EXPECT_EQ(ReadWholeFile(Dir() / "other-name.txt"), whole);
  EXPECT_EQ(fs::hard_link_count(Dir() / "hard.txt"), 2u);

  // A copy of /dev/full, where the system lets this user make one.
  const std::string full = (Dir() / "full").string();
  if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    EXPECT_EQ(Merge(full, grid), 1);
    EXPECT_THAT(Err, HasSubstr("zlmerge: cannot write " + full + ": No space left on device"));
    EXPECT_TRUE(fs::is_character_file(full));
  }
  const std::string locked = (Dir() / "locked.txt").string();
  std::ofstream(locked) << "an earlier merge";
  fs::permissions(locked, fs::perms(0444));
  if (::access(locked.c_str(), W_OK) != 0) {  // permissions bind this user
    EXPECT_EQ(Merge(locked, grid), 1);
    EXPECT_THAT(Err, HasSubstr("zlmerge: cannot write " + locked + ": Permission denied"));
    EXPECT_EQ(ReadWholeFile(locked), "an earlier merge");
  }
  EXPECT_THAT(FilesStartingWith("."), ::testing::IsEmpty());
}

// An interrupted merge ends by its signal (status 143 to a shell) and leaves no temporary file;
// an earlier merged file stays as it was. The part's last block is stretched by a hole of 4 GiB
// (read as NULs, copied as they are), so the merge is still writing when the signal comes.
TEST_F(ZlmergeTest, InterruptedMergeLeavesNoTemporaryFile) {
  const std::string shard = Shard("big", 1, 1, 1, 1);
  TShardIndex index = ParseShardIndex(ReadWholeFile(shard + ".idx"));
  constexpr std::uint64_t kHole = std::uint64_t{4} << 30;
  fs::resize_file(shard, index.FileSize + kHole);
  index.Blocks.back().BlockEnd += kHole;
  index.FileSize += kHole;
  std::ofstream(shard + ".idx", std::ios::binary | std::ios::trunc) << FormatShardIndex(index);
  std::ofstream(Dir() / "merged.txt") << "an earlier merge";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, Dir().c_str());
  // SIGTERM acts as it does on a terminal, whatever the test runner ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> argv = {ZLMERGE_EXE, "-o", "merged.txt", shard};
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  // The temporary file appears once the parts are checked; two minutes at most.
  bool begun = false;
  for (int k = 0; k < 120'000 && !begun; ++k) {
    begun = !FilesStartingWith(".merged.txt.zlmerge-").empty();
    siginfo_t info{};
    if (!begun && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0)
      break;
    if (!begun) ::usleep(1000);
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(begun) << "the merge ended before its temporary file was seen";
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_THAT(FilesStartingWith(".merged.txt"), ::testing::IsEmpty());
  EXPECT_EQ(ReadWholeFile(Dir() / "merged.txt"), "an earlier merge");
}

// zl5cmdl refuses an index file that would overwrite one of its inputs or its results file, and
// stops with status 1 when it cannot write it.
TEST_F(ZlmergeTest, IndexFileOfZl5cmdl) {
  const std::string probes = ReadWholeFile(Dir() / "probes_named.fa");
  for (const char* index : {"probes_named.fa", "r.txt", "./r.txt", "targets/chr_a.fa"}) {
    SCOPED_TRACE(index);
    const TCommandResult result = Zl5cmdl("r.txt", {"-INDEXFILE", index});
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_THAT(result.Output, HasSubstr(std::string("Error: The index file ") + index + " is the file "));
  }
  EXPECT_EQ(ReadWholeFile(Dir() / "probes_named.fa"), probes);
  const TCommandResult result = Zl5cmdl("r.txt", {"-INDEXFILE", "no/such/folder/r.idx"});
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_THAT(result.Output, HasSubstr("Error: Cannot create index file no/such/folder/r.idx: "));
  // A run without a part writes the index of the whole file.
  ASSERT_EQ(Zl5cmdl("r.txt", {"-INDEXFILE", "r.idx"}).ExitStatus, 0);
  EXPECT_THAT(ReadWholeFile(Dir() / "r.idx"), StartsWith("zl5cmdl shard index 1\nprobes "));
}

}  // namespace
}  // namespace dnasuite
