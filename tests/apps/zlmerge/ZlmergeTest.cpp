#include "MergeRun.h"
#include "Zlmerge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/RunCommand.h"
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
    const testutil::TMergeRun run = testutil::MergeParts(output, shards);
    Err = run.Err;
    Out = run.Out;
    return run.Status;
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
  const std::string damagedIndex = ReadWholeFile(damaged + ".idx");
  std::ofstream(damaged + ".idx", std::ios::trunc) << damagedIndex.substr(0, damagedIndex.find("\ntargets ") + 1);
  // An index as an earlier zl5cmdl wrote it, before the run's settings were recorded.
  const std::string older = Shard("older", 2, 2, 2, 2);
  const std::string olderIndex = ReadWholeFile(older + ".idx");
  std::ofstream(older + ".idx", std::ios::trunc) << "zl5cmdl shard index 1\n"
                                                 << olderIndex.substr(olderIndex.find("\nprobes ") + 1);

  const std::string output = (Dir() / "merged.txt").string();
  const struct {
    std::vector<std::string> shards;
    std::string message;
  } cases[] = {
      {{grid[0], grid[1], grid[3]}, "no shard given for probe part 2 of 2, target part 1 of 2"},
      {{grid[0], grid[1], grid[2], grid[3], grid[2]}, "are both probe part 2 of 2, target part 1 of 2"},
      {{grid[0], otherSettings, grid[2], grid[3]},
       "-MISMATCHES is 2 in " + grid[0] + " and 1 in " + otherSettings + ": they are not parts of one run"},
      {{grid[0], grid[1], grid[2], otherGrid}, "is a part of another run"},
      {{grid[0], grid[1], grid[2], changed}, "bytes where its index says"},
      {{grid[0], grid[1], grid[2], noIndex}, "cannot open the index " + noIndex + ".idx"},
      {{grid[0], grid[1], grid[2], damaged}, "the index ends before its \"targets\" line"},
      {{grid[0], grid[1], grid[2], older},
       older + ".idx, line 1: an index of version 1, written by an earlier zl5cmdl, which does not record the "
               "run's settings and inputs: run this part again with this zl5cmdl"},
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

  testutil::TStartedCommand merge({ZLMERGE_EXE, "-o", "merged.txt", shard}, {.WorkDir = Dir()});

  // The temporary file appears once the parts are checked; two minutes at most.
  bool begun = false;
  for (int k = 0; k < 120'000 && !begun; ++k) {
    begun = !FilesStartingWith(".merged.txt.zlmerge-").empty();
    if (!begun && !merge.Running()) break;
    if (!begun) ::usleep(1000);
  }
  ::kill(merge.Pid(), SIGTERM);
  const TCommandResult result = merge.Finish();
  ASSERT_TRUE(begun) << "the merge ended before its temporary file was seen";
  EXPECT_EQ(result.Signal, SIGTERM) << "exit status " << result.ExitStatus;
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
  EXPECT_THAT(ReadWholeFile(Dir() / "r.idx"),
              StartsWith("zl5cmdl shard index 2\nstatus 0\nsetting PROBEFILE probes_named.fa\n"));
}

// Two probe parts of runs that differ in one setting or input: whatever the results format
// shows of it (the table and original formats show no setting, no format shows an input edited
// between the parts), zlmerge refuses them, naming what differs, its two values and the two
// parts, and writes nothing.
TEST_F(ZlmergeTest, RefusesPartsOfDifferentRuns) {
  // A copy of zl5cmdl whose energy files differ in one free energy.
  const fs::path otherEnergy = Dir() / "other-energy";
  fs::create_directories(otherEnergy);
  fs::copy_file(ZL5CMDL_EXE, otherEnergy / "zl5cmdl");
  fs::copy_file(fs::path(DNASUITE_ENERGY_DIR) / "NNdata2.thm", otherEnergy / "NNdata2.thm");
  std::string init = ReadWholeFile(fs::path(DNASUITE_ENERGY_DIR) / "InitialVal.thm");
  ASSERT_NE(init.find("\t0.98"), std::string::npos);
  init.replace(init.find("\t0.98"), 5, "\t0.99");
  std::ofstream(otherEnergy / "InitialVal.thm", std::ios::binary) << init;

  // Edits made between the two parts, keeping every count.
  const auto replaceIn = [](const std::string& file, std::string from, std::string to) {
    return [file, from, to](const fs::path& folder) {
      std::string text = ReadWholeFile(folder / file);
      ASSERT_NE(text.find(from), std::string::npos) << file;
      text.replace(text.find(from), from.size(), to);
      const auto before = fs::last_write_time(folder / file);
      std::ofstream(folder / file, std::ios::binary | std::ios::trunc) << text;
      // A later time than the file had, whatever the clock's resolution.
      fs::last_write_time(folder / file, before + std::chrono::seconds(5));
    };
  };
  const auto copyTo = [](const std::string& from, const std::string& to) {
    return [from, to](const fs::path& folder) { fs::copy_file(folder / from, folder / to); };
  };
  const std::function<void(const fs::path&)> nothing = [](const fs::path&) {};
  const auto editProbe = replaceIn("probes_named.fa", "TTTATCTCACTCACCACCTG", "TTTATCTCACTCACCACCTA");
  const std::string digestOfProbes = "the digest of the probes read from the probe file is ";

  const struct {
    const char* format;
    std::vector<std::string> second;  // parameters of the second part
    std::function<void(const fs::path&)> between;
    std::string message;
    std::string exe = ZL5CMDL_EXE;
  } cases[] = {
      {"original", {"-MISMATCHES", "0"}, nothing, "-MISMATCHES is 2 in "},
      {"table", {"-MISMATCHES", "0"}, nothing, "-MISMATCHES is 2 in "},
      {"table", {"-STRAND", "direct"}, nothing, "-STRAND is both in "},
      {"table", {"-GCUTOFF", "-7.5"}, nothing, "-GCUTOFF is -5 in "},
      {"table", {"-SITESFILTERING", "more"}, nothing, "-SITESFILTERING is atmost in "},
      {"table", {"-SITESAMBIG", "moststable"}, nothing, "-SITESAMBIG is all in "},
      {"table", {"-NA", "0.05"}, nothing, "-NA is 0.115 in "},
      {"table", {"-CONC", "1e-6"}, nothing, "-CONC is 2.5e-07 in "},
      {"table", {"-MG", "0.003"}, nothing, "-MG is 0 in "},
      {"table", {"-DNTP", "8e-4"}, nothing, "-DNTP is 0 in "},
      {"table", {"-TARGETCONC", "1e-9"}, nothing, "-TARGETCONC is 0 in "},
      {"table", {"-FORMAMIDE", "50"}, nothing, "-FORMAMIDE is 0 in "},
      {"table", {"-DMSO", "5"}, nothing, "-DMSO is 0 in "},
      {"table", {"-TEMP", "42"}, nothing, "-TEMP is 37 in "},
      {"table", {"-RESULTSFORMAT", "original"}, nothing, "-RESULTSFORMAT is table in "},
      {"table", {"-PROBEFILE", "copy.fa"}, copyTo("probes_named.fa", "copy.fa"), "-PROBEFILE is probes_named.fa in "},
      {"table", {"-TARGETLIST", "list.txt"}, copyTo("targets.txt", "list.txt"), "-TARGETLIST is targets.txt in "},
      {"reduced", {}, editProbe, digestOfProbes},
      {"original", {}, editProbe, digestOfProbes},
      {"table", {}, editProbe, digestOfProbes},
      {"table",
       {},
       replaceIn("targets.txt", "targets/chr_a.fa\ntargets/multi.fa\ntargets/chr_b.fa",
                 "targets/chr_b.fa\ntargets/multi.fa\ntargets/chr_a.fa"),
       "the digest of the entries of the target list is "},
      {"table", {}, replaceIn("targets/chr_b.fa", "GTCAGACGCTAG", "GTCAGACGCTAA"),
       "the target file targets/chr_b.fa is 2071 bytes, modified "},
      {"table", {}, nothing, "the digest of the energy files is ", (otherEnergy / "zl5cmdl").string()},
  };
  int number = 0;
  for (const auto& c : cases) {
    const std::string name = "case" + std::to_string(++number);
    SCOPED_TRACE(name + ": " + c.message);
    const fs::path folder = Dir() / name;
    fs::copy(fs::path(DNASUITE_TEST_DATA) / "workflow", folder, fs::copy_options::recursive);
    const auto part = [&](const std::string& file, const char* shard, const std::string& exe,
                          const std::vector<std::string>& extra) {
      std::vector<std::string> args = {exe,      "-PROBEFILE", "probes_named.fa", "-TARGETLIST", "targets.txt",
                                       "-MISMATCHES", "2",     "-STRAND",         "both",        "-GCUTOFF",
                                       "-5",     "-RESULTSFORMAT", c.format,      "-PROBESHARD", shard,
                                       "-OUTFILE", file,       "-INDEXFILE",      file + ".idx"};
      args.insert(args.end(), extra.begin(), extra.end());
      const TCommandResult result = RunCommand(args, folder);
      EXPECT_EQ(result.ExitStatus, 0) << result.Output;
      return (folder / file).string();
    };
    const std::string first = part("p1.txt", "1/2", ZL5CMDL_EXE, {});
    c.between(folder);
    const std::string second = part("p2.txt", "2/2", c.exe, c.second);
    const std::string merged = (folder / "merged.txt").string();
    EXPECT_EQ(Merge(merged, {first, second}), 1);
    EXPECT_THAT(Err, StartsWith("zlmerge: " + c.message));
    EXPECT_THAT(Err, HasSubstr(" in " + first + " and "));
    EXPECT_THAT(Err, HasSubstr(" in " + second + ": they are not parts of one run\n"));
    EXPECT_FALSE(fs::exists(merged));
    // Given the other way round, the values are named the other way round.
    EXPECT_EQ(Merge(merged, {second, first}), 1);
    EXPECT_THAT(Err, HasSubstr(" in " + second + " and "));
    EXPECT_FALSE(fs::exists(merged));
  }
}

// What only names how or where a part runs, and other spellings of the same settings, leave the
// parts one run.
TEST_F(ZlmergeTest, SpellingsOfOneSettingAreOneRun) {
  ASSERT_EQ(Zl5cmdl("whole.txt", {"-RESULTSFORMAT", "table"}).ExitStatus, 0);
  const std::string first = Shard("s", 1, 2, 1, 1, {"-RESULTSFORMAT", "table", "-THREADS", "1"});
  const std::string second =
      Shard("s", 2, 2, 1, 1,
            {"-RESULTSFORMAT", "TABLE", "-THREADS", "2", "-MISMATCHES", "+2", "-STRAND", "Both", "-GCUTOFF", "-5.000",
             "-SITESFILTERING", "atmost", "-SITESAMBIG", "ALL", "-NA", "0.1150", "-CONC", "2.50e-7",
             "-MG", "0.0", "-DNTP", "+0", "-TARGETCONC", "0e-3", "-FORMAMIDE", "0.00", "-DMSO", "0",
             "-TEMP", "37.0"});
  ASSERT_EQ(Merge((Dir() / "merged.txt").string(), {first, second}), 0) << Err;
  EXPECT_EQ(ReadWholeFile(Dir() / "merged.txt"), ReadWholeFile(Dir() / "whole.txt"));
}

// A part whose run ended with status 1 (a target or the target list it could not read) merges
// into what the whole run writes; the merge then ends with status 1 as that run does, naming
// the parts that failed.
TEST_F(ZlmergeTest, APartThatFailedFailsTheMerge) {
  std::ofstream(Dir() / "with-missing.txt") << ReadWholeFile(Dir() / "targets.txt") << "targets/missing.fa\n";
  const struct {
    const char* list;
    int probeParts;
    int targetParts;
    std::vector<int> failing;  // the parts (in grid order, from 0) whose run ends with status 1
  } cases[] = {
      // The missing file is target 6 of 6: only the second target part reads it.
      {"with-missing.txt", 1, 2, {1}},
      // No target list: every part fails before its search.
      {"no-such-list.txt", 2, 1, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const std::string name = std::string(c.list).substr(0, 4);
    const auto run = [&](const std::string& out, std::vector<std::string> extra) {
      std::vector<std::string> args = {ZL5CMDL_EXE, "-PROBEFILE", "probes_named.fa", "-TARGETLIST", c.list,
                                       "-OUTFILE",  out};
      args.insert(args.end(), extra.begin(), extra.end());
      return RunCommand(args, Dir());
    };
    ASSERT_EQ(run(name + "-whole.txt", {}).ExitStatus, 1);
    std::vector<std::string> shards;
    for (int p = 1; p <= c.probeParts; ++p)
      for (int t = 1; t <= c.targetParts; ++t) {
        const std::string file = name + "-" + std::to_string(p) + std::to_string(t) + ".txt";
        const TCommandResult result =
            run(file, {"-PROBESHARD", std::to_string(p) + "/" + std::to_string(c.probeParts), "-TARGETSHARD",
                       std::to_string(t) + "/" + std::to_string(c.targetParts), "-INDEXFILE", file + ".idx"});
        const bool fails = std::count(c.failing.begin(), c.failing.end(), static_cast<int>(shards.size())) > 0;
        EXPECT_EQ(result.ExitStatus, fails ? 1 : 0) << file;
        EXPECT_THAT(ReadWholeFile(Dir() / (file + ".idx")), HasSubstr(fails ? "\nstatus 1\n" : "\nstatus 0\n"));
        shards.push_back((Dir() / file).string());
      }
    const std::string merged = (Dir() / (name + "-merged.txt")).string();
    EXPECT_EQ(Merge(merged, shards), 1);
    EXPECT_EQ(ReadWholeFile(merged), ReadWholeFile(Dir() / (name + "-whole.txt")));
    for (std::size_t k = 0; k < shards.size(); ++k) {
      const std::string named = "zlmerge: the run of " + shards[k] + " ended with status 1";
      if (std::count(c.failing.begin(), c.failing.end(), static_cast<int>(k)) > 0) {
        EXPECT_THAT(Err, HasSubstr(named));
      } else {
        EXPECT_THAT(Err, ::testing::Not(HasSubstr(named)));
      }
    }
    EXPECT_THAT(Err, HasSubstr("zlmerge: " + merged + " is written; the merge ends with status 1"));
  }
}

}  // namespace
}  // namespace dnasuite
