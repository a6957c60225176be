// The loading of target files by the run, in-process: the counts handed to RunZL stand for
// what ScanTargets found, so a test can make a file change between its count and its load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "InputLists.h"
#include "common/RunCommand.h"
#include "RunZL.h"
#include "common/GzipText.h"

namespace dnasuite {
namespace {

namespace fs = std::filesystem;
using testutil::ReadWholeFile;
using testutil::TTempDir;

constexpr const char* kP = "GATCCTAGGCTTACGGATCA";
// The record of kP found exactly at position on the direct strand.
std::string Site(int position) {
  return std::string("1\\0\\") + kP + "\\" + std::to_string(position) + "d\\TGATCCGTAAGCCTAGGATC\\-25.78\\";
}

struct TOutcome {
  bool AllRead = false;
  std::string Console;
  std::string Errors;
  std::vector<std::string> Body;  // the results file's lines after its header
};

// Runs RunZL on targets (paths and the counts they are taken to have) with the probe kP.
TOutcome RunTargets(const TTempDir& dir, const std::vector<TTargetFile>& targets, std::int32_t threads,
             std::int32_t part = 1, std::int32_t parts = 1) {
  TZLparameters parameters;
  parameters.NNFile = std::string(DNASUITE_ENERGY_DIR) + "/NNdata2.thm";
  parameters.NNInitFile = std::string(DNASUITE_ENERGY_DIR) + "/InitialVal.thm";
  parameters.ProbeFile = "probes.txt";
  parameters.ProbesCount = 1;
  parameters.ResultsFile = (dir.Path() / "r.txt").string();
  parameters.Threads = threads;
  parameters.TargetShard = part;
  parameters.TargetShards = parts;
  for (const TTargetFile& target : targets) parameters.DNAFileList.push_back(target.Path);
  std::ostringstream out;
  std::ostringstream errors;
  TOutcome outcome;
  outcome.AllRead = RunZL({kP}, parameters, targets, out, nullptr, errors);
  outcome.Console = out.str();
  outcome.Errors = errors.str();
  for (std::string& line : testutil::SplitLines(ReadWholeFile(parameters.ResultsFile))) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.starts_with('#')) outcome.Body.push_back(line);
  }
  return outcome;
}

struct TFile {
  std::string Name;
  std::string Bytes;
  std::int64_t Counted;  // the records it is taken to hold
};

struct TChangeCase {
  const char* Label;
  std::vector<TFile> Files;  // in list order
  // Expected with the file paths written as {name}: the console's lines, standard error, and
  // the results' lines after the header.
  std::vector<std::string> Console;
  std::vector<std::string> Errors;
  std::vector<std::string> Body;
};

// {name} in text replaced by the path of name in dir.
std::string WithPaths(std::string text, const TTempDir& dir, const std::vector<TFile>& files) {
  for (const TFile& file : files) {
    const std::string mark = "{" + file.Name + "}";
    const std::string path = (dir.Path() / file.Name).string();
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), path);
  }
  return text;
}

// body with the title of every empty block masked: a block of a target that cannot be read
// takes the title the model holds, which in a part may be another than in the whole run (the
// files of the run before the part are not read).
std::vector<std::string> EmptyTitlesMasked(std::vector<std::string> body) {
  for (std::size_t k = 0; k + 1 < body.size(); ++k)
    if ((body[k].empty() || body[k][0] == '>') && body[k + 1] == "0") body[k] = "(title of an empty block)";
  return body;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A file that holds another number of records at its load than at its count keeps the count:
// the records it lost are written as targets that cannot be read, those it gained are not
// searched, every later file is searched under the number the header gave it, each change is
// reported on the console and on standard error, and the run says that not all was read. The
// same holds at any thread count (short records searched side by side) and in every part of a
// run split by targets, whose blocks put together are those of the whole run.
TEST(RunZLTargetsTest, FileChangedBetweenCountAndLoadKeepsTheCount) {
  const std::string p = kP;
  std::mt19937 random(7);
  std::string noise = ">broken\n";
  for (int i = 0; i < 400000; ++i) noise += "ACGT"[random() % 4];
  const std::string broken = testutil::Gzip(noise);
  const std::vector<TChangeCase> cases = {
      {"lost a record, gained two",
       {{"two.fa", ">two1\nTTTT" + p + "\n>two2\nGG\n", 3},
        {"after.fa", ">after\nAA" + p + "\n", 1},
        {"three.fa", ">three1\nCC" + p + "\n>three2\n" + p + "\n>three3\nA\n", 1},
        {"last.fa", ">last\nTTT" + p + "\n", 1}},
       {"Processing target 1 ...  OK ", "Processing target 2 ...  OK ",
        "Target file {two.fa} changed during the run: 3 records counted, 2 read; the missing 1 written as "
        "unreadable targets",
        "Processing target 3 ...  OK ", "Processing target 4 ...  OK ", "Processing target 5 ...  OK ",
        "Target file {three.fa} changed during the run: 1 record counted, more found; those after record 1 not "
        "searched",
        "Processing target 6 ...  OK "},
       {"zl5cmdl: Target file changed during the run '{two.fa}': 3 records counted, 2 read",
        "zl5cmdl: Target file changed during the run '{three.fa}': 1 record counted, more found"},
       {">two1", "24", "{two.fa}", Site(5), ">two2", "2", "{two.fa}",
        // The missing record: the title left from the previous target, length 0.
        ">two2", "0", "{two.fa}", ">after", "22", "{after.fa}", Site(3), ">three1", "22", "{three.fa}", Site(3),
        ">last", "23", "{last.fa}", Site(4)}},
      {"lost every record but one",
       {{"one.fa", ">one\n" + p + "\n", 4}, {"last.fa", ">last\nTTT" + p + "\n", 1}},
       {"Processing target 1 ...  OK ",
        "Target file {one.fa} changed during the run: 4 records counted, 1 read; the missing 3 written as "
        "unreadable targets",
        "Processing target 2 ...  OK ", "Processing target 3 ...  OK ", "Processing target 4 ...  OK ",
        "Processing target 5 ...  OK "},
       {"zl5cmdl: Target file changed during the run '{one.fa}': 4 records counted, 1 read"},
       {">one", "20", "{one.fa}", Site(1), ">one", "0", "{one.fa}", ">one", "0", "{one.fa}", ">one", "0",
        "{one.fa}", ">last", "23", "{last.fa}", Site(4)}},
      {"gone since its count",
       {{"first.fa", ">first\nA\n", 1}, {"gone.fa", "", 2}, {"last.fa", ">last\nTTT" + p + "\n", 1}},
       {"Processing target 1 ...  OK ", "Cannot open file {gone.fa}", "Processing target 2 ...  OK ",
        "Processing target 3 ...  OK ", "Processing target 4 ...  OK "},
       {"zl5cmdl: Cannot open file '{gone.fa}': No such file or directory"},
       {">first", "1", "{first.fa}", ">first", "0", "{gone.fa}", ">first", "0", "{gone.fa}", ">last", "23",
        "{last.fa}", Site(4)}},
      {"damaged since its count",
       {{"broken.fa", broken.substr(0, broken.size() / 2), 3}, {"last.fa", ">last\nTTT" + p + "\n", 1}},
       {"Cannot open file {broken.fa}", "Processing target 1 ...  OK ", "Processing target 2 ...  OK ",
        "Processing target 3 ...  OK ", "Processing target 4 ...  OK "},
       {"zl5cmdl: Cannot read file '{broken.fa}': compressed data ends early (truncated file)"},
       // Not even the title could be read, and no target came before.
       {"", "0", "{broken.fa}", "", "0", "{broken.fa}", "", "0", "{broken.fa}", ">last", "23", "{last.fa}",
        Site(4)}},
      {"FASTQ since its count",
       {{"first.fa", ">first\nA\n", 1},
        {"reads.fq", "@r1\n" + p + "\n+\nIIIIIIIIIIIIIIIIIIII\n@r2\nACGT\n+\n>>>>\n", 2},
        {"last.fa", ">last\nTTT" + p + "\n", 1}},
       {"Processing target 1 ...  OK ",
        "Target file {reads.fq}: FASTQ (its first line begins with @ and its third with +), not FASTA; not "
        "searched",
        "Processing target 2 ...  OK ", "Processing target 3 ...  OK ", "Processing target 4 ...  OK "},
       {"zl5cmdl: Target file not searched '{reads.fq}': FASTQ (its first line begins with @ and its third with "
        "+), not FASTA"},
       {">first", "1", "{first.fa}", ">first", "0", "{reads.fq}", ">first", "0", "{reads.fq}", ">last", "23",
        "{last.fa}", Site(4)}},
  };
  for (const TChangeCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTempDir dir;
    std::vector<TTargetFile> targets;
    for (const TFile& file : c.Files) {
      TTargetFile target;
      target.Path = (dir.Path() / file.Name).string();
      target.Records = file.Counted;
      targets.push_back(target);
      if (!file.Bytes.empty()) dir.Write(file.Name, file.Bytes);
    }
    std::vector<std::string> body;
    for (const std::string& line : c.Body) body.push_back(WithPaths(line, dir, c.Files));
    const std::string console = WithPaths(Joined(c.Console), dir, c.Files);
    const std::string errors = WithPaths(Joined(c.Errors), dir, c.Files);
    for (const std::int32_t threads : {1, 3}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const TOutcome whole = RunTargets(dir, targets, threads);
      EXPECT_FALSE(whole.AllRead);
      EXPECT_EQ(whole.Console, console);
      EXPECT_EQ(whole.Errors, errors);
      EXPECT_EQ(whole.Body, body);
      for (const std::int32_t parts : {2, 3, 4}) {
        std::vector<std::string> joined;
        for (std::int32_t part = 1; part <= parts; ++part) {
          const TOutcome piece = RunTargets(dir, targets, threads, part, parts);
          joined.insert(joined.end(), piece.Body.begin(), piece.Body.end());
        }
        EXPECT_EQ(EmptyTitlesMasked(joined), EmptyTitlesMasked(body)) << parts << " parts";
      }
    }
  }
}

// Counted as it is read, every file reads as the run goes: nothing is reported.
TEST(RunZLTargetsTest, FileReadAsCountedIsNotReported) {
  TTempDir dir;
  dir.Write("two.fa", std::string(">a\nTT") + kP + "\n>b\nGG\n");
  TTargetFile target;
  target.Path = (dir.Path() / "two.fa").string();
  target.Records = 2;
  for (const std::int32_t threads : {1, 3}) {
    const TOutcome outcome = RunTargets(dir, {target, target}, threads);
    EXPECT_TRUE(outcome.AllRead);
    EXPECT_EQ(outcome.Errors, "");
    EXPECT_EQ(outcome.Console, "Processing target 1 ...  OK \nProcessing target 2 ...  OK \n"
                               "Processing target 3 ...  OK \nProcessing target 4 ...  OK \n");
    EXPECT_EQ(outcome.Body.size(), 2u * (3 + 1 + 3));
  }
}

}  // namespace
}  // namespace dnasuite
