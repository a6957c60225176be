#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "Parameters.h"
#include "Program.h"
#include "RunCommand.h"
#include "textutil/Suite.h"

namespace dnasuite {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testutil::RunCommand;
using testutil::TCommandResult;
using testutil::TTempDir;

std::string HelpText() {
  std::ostringstream out;
  params::ShowHelp(out);
  return out.str();
}

// Checks the six banner lines and returns what follows them.
std::string AfterBanner(const std::string& output) {
  const std::vector<std::string> lines = testutil::SplitLines(output);
  EXPECT_GE(lines.size(), 6u);
  if (lines.size() < 6) return output;
  EXPECT_EQ(lines[0], kSuiteTitleLine);
  EXPECT_EQ(lines[1], "zl5cmdl: Zephline v5.2a standalone");
  for (int i = 2; i < 5; ++i)
    EXPECT_FALSE(lines[static_cast<std::size_t>(i)].empty()) << "credit line " << i + 1;
  EXPECT_EQ(lines[5], "");
  std::size_t offset = 0;
  for (int i = 0; i < 6; ++i) offset = output.find('\n', offset) + 1;
  return output.substr(offset);
}

// A copy of the program in <tmp>/bin, with or without its energy files, run from <tmp>/work,
// where both energy files always lie (the program must not take them from there).
class ProgramRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(BinDir());
    fs::create_directories(WorkDir());
    fs::copy_file(ZL5CMDL_EXE, Exe());
    for (const char* name : {"NNdata2.thm", "InitialVal.thm"})
      fs::copy_file(EnergySource(name), WorkDir() / name);
  }
  static fs::path EnergySource(const char* name) { return fs::path(DNASUITE_ENERGY_DIR) / name; }
  fs::path BinDir() const { return dir.Path() / "bin"; }
  fs::path WorkDir() const { return dir.Path() / "work"; }
  fs::path Exe() const { return BinDir() / "zl5cmdl"; }
  void PlaceEnergyFiles(bool nnData = true, bool initialVal = true) const {
    if (nnData) fs::copy_file(EnergySource("NNdata2.thm"), BinDir() / "NNdata2.thm");
    if (initialVal) fs::copy_file(EnergySource("InitialVal.thm"), BinDir() / "InitialVal.thm");
  }
  TCommandResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), Exe().string());
    return RunCommand(args, WorkDir());
  }
  // Writes a file into the working folder; the program sees it by its relative name.
  void WriteWork(const std::string& name, const std::string& bytes) const {
    std::ofstream(WorkDir() / name, std::ios::binary) << bytes;
  }
  TTempDir dir;
};

TEST_F(ProgramRunTest, NoArgumentsGivesHelpAndUsageStatus) {
  PlaceEnergyFiles();
  const TCommandResult result = Run({});
  EXPECT_EQ(result.ExitStatus, kExitUsage);
  EXPECT_EQ(AfterBanner(result.Output), "Error: No parameters given.\n" + HelpText() + "Finished! ... \n");
}

TEST_F(ProgramRunTest, EnergyFileMissingBesideTheProgram) {
  const struct {
    const char* name;
    bool nnData, initialVal;
  } cases[] = {
      {"no InitialVal.thm", true, false}, {"no NNdata2.thm", false, true}, {"neither", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(BinDir() / "NNdata2.thm");
    fs::remove(BinDir() / "InitialVal.thm");
    PlaceEnergyFiles(c.nnData, c.initialVal);
    const TCommandResult result = Run({"-PROBEFILE", "p", "-TARGETLIST", "t", "-OUTFILE", "o"});
    EXPECT_EQ(result.ExitStatus, kExitFileError);
    EXPECT_EQ(AfterBanner(result.Output), "Energy files are missing...\n" + HelpText() + "Finished! ... \n");
  }
  const TCommandResult bare = Run({});
  EXPECT_EQ(bare.ExitStatus, kExitFileError);
  EXPECT_EQ(AfterBanner(bare.Output),
            "Energy files are missing...\nError: No parameters given.\n" + HelpText() + "Finished! ... \n");
}

TEST_F(ProgramRunTest, FindsEnergyFilesBesideTheRealProgramThroughALink) {
  PlaceEnergyFiles();
  const fs::path link = WorkDir() / "zl5";
  fs::create_symlink(Exe(), link);
  fs::remove(WorkDir() / "NNdata2.thm");
  const TCommandResult result = RunCommand({link.string()}, WorkDir());
  EXPECT_EQ(result.ExitStatus, kExitUsage);
  EXPECT_THAT(result.Output, Not(HasSubstr("Energy files are missing")));
}

TEST_F(ProgramRunTest, MissingRequiredParameterStopsWithItsMessage) {
  PlaceEnergyFiles();
  const struct {
    std::vector<std::string> args;
    std::string echoAndMessage;
  } cases[] = {
      {{"-TARGETLIST", "t", "-OUTFILE", "o"},
       "-TARGETLIST t ... OK\n-OUTFILE o ... OK\nError: Probe file name missing...\n"},
      {{"-probefile", "p", "-outfile", "o"},
       "-probefile p ... OK\n-outfile o ... OK\nError: File containing target list missing ...\n"},
      {{"-ProbeFile", "p", "-TargetList", "t", "-STRAND", "both"},
       "-ProbeFile p ... OK\n-TargetList t ... OK\n-STRAND both ... OK\nError: Results file name missing "
       "...\n"},
      {{"-GCUTOFF", "-3"}, "-GCUTOFF -3 ... OK\nError: Probe file name missing...\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.echoAndMessage);
    const TCommandResult result = Run(c.args);
    EXPECT_EQ(result.ExitStatus, kExitUsage);
    EXPECT_EQ(AfterBanner(result.Output), c.echoAndMessage + HelpText());
  }
}

TEST_F(ProgramRunTest, UnknownNameOrBadValueStopsBeforeReadingAnything) {
  PlaceEnergyFiles();
  WriteWork("p", "ACGT\n");
  WriteWork("t", "a.fa\n");
  const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"-PROBEFILE", "p", "-TARGET", "t", "-OUTFILE", "o", "-TARGETLIST", "t"},
       "-PROBEFILE p ... OK\n-TARGET...error\n-OUTFILE o ... OK\n-TARGETLIST t ... OK\n" + HelpText()},
      {{"-PROBEFILE", "p", "-TARGETLIST", "t", "-OUTFILE", "o", "-GCUTOFF", "-1,5", "-STRAND", "both"},
       "-PROBEFILE p ... OK\n-TARGETLIST t ... OK\n-OUTFILE o ... OK\n-GCUTOFF -1,5 ... OK\n"
       "Error: The value -1,5 of -GCUTOFF is not a number (write it like -12.5, with a point).\n" +
           HelpText()},
      {{"-PROBEFILE", "p", "-TARGETLIST", "t", "-OUTFILE", "o", "-MISMATCHES", "99999999999"},
       "-PROBEFILE p ... OK\n-TARGETLIST t ... OK\n-OUTFILE o ... OK\n-MISMATCHES 99999999999 ... OK\n"
       "Error: The value 99999999999 of -MISMATCHES is out of range (-2147483648 to 2147483647).\n" +
           HelpText()},
      {{"-PROBEFILE", "p", "-TARGETLIST", "t", "-OUTFILE"},
       "-PROBEFILE p ... OK\n-TARGETLIST t ... OK\n-OUTFILE...error\nError: No value given for -OUTFILE.\n" +
           HelpText()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const TCommandResult result = Run(c.args);
    EXPECT_EQ(result.ExitStatus, kExitUsage);
    EXPECT_EQ(AfterBanner(result.Output), c.expected);
    EXPECT_FALSE(fs::exists(WorkDir() / "o"));
  }
}

TEST_F(ProgramRunTest, ReadsBothListsAndCountsThem) {
  PlaceEnergyFiles();
  WriteWork("probes.txt", "ACGTACGT\r\n\r\nXAAAA\r\nTTTTGGGG\r\n");
  WriteWork("targets.txt", "a.fa\nb.fa\n\na.fa\n");
  WriteWork("a.fa", ">a\nACGT\n");
  WriteWork("b.fa", ">b\nTTTT\n");
  // Names in any case; a quoted argument holding a blank is split into two tokens.
  const TCommandResult result = Run({"-probefile", "probes.txt -TargetList", "targets.txt", "-OUTFILE",
                                     "results.txt", "-mismatches", "+1"});
  EXPECT_EQ(result.ExitStatus, kExitOk);
  EXPECT_EQ(AfterBanner(result.Output),
            "-probefile probes.txt ... OK\n-TargetList targets.txt ... OK\n-OUTFILE results.txt ... OK\n"
            "-mismatches +1 ... OK\n"
            "3 target sequences to read...\n3 probes read ...\n"
            "Processing target 1 ...  OK \nProcessing target 2 ...  OK \nProcessing target 3 ...  OK \n"
            "Finished! ... \n");
  EXPECT_TRUE(fs::exists(WorkDir() / "results.txt"));
}

TEST_F(ProgramRunTest, UnreadableInputsAreReportedAndTheRunGoesOn) {
  PlaceEnergyFiles();
  WriteWork("probes.txt", "ACGT\n");
  WriteWork("targets.txt", "a.fa\n");
  WriteWork("a.fa", ">a\nACGT\n");
  const struct {
    const char* probes;
    const char* targets;
    std::string lines;
  } cases[] = {
      {"nope.txt", "targets.txt",
       "1 target sequences to read...\nCannot open file nope.txt\n0 probes read ...\n"},
      {"probes.txt", "none.txt",
       "Cannot open file none.txt\n0 target sequences to read...\n1 probes read ...\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const TCommandResult result = Run({"-PROBEFILE", c.probes, "-TARGETLIST", c.targets, "-OUTFILE", "r"});
    EXPECT_EQ(result.ExitStatus, kExitFileError);
    const std::string after = AfterBanner(result.Output);
    EXPECT_THAT(after, HasSubstr("... OK\n" + c.lines));
    EXPECT_THAT(after, testing::EndsWith("Finished! ... \n"));
  }
}

// In-process: the count lines agree whatever line ends the two lists use.
TEST(RunProgramTest, CountLinesAgreeForEveryLineEnd) {
  const std::string workPath = std::string(DNASUITE_ENERGY_DIR) + "/";
  for (const std::string eol : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(eol));
    TTempDir dir;
    const std::string probes =
        dir.Write("p", eol + "ACGT" + eol + eol + "GGCC " + eol + "\x1a" + "TTTT" + eol);
    const std::string x = dir.Write("x.fa", ">x\nACGT\n");
    const std::string y = dir.Write("y.fa", ">y\nACGT\n");
    const std::string targets = dir.Write("t", x + eol + eol + eol + y + eol + x);
    const std::string results = (dir.Path() / "r.txt").string();
    std::ostringstream out;
    const int status =
        RunProgram({"-PROBEFILE", probes, "-TARGETLIST", targets, "-OUTFILE", results}, workPath, out);
    EXPECT_EQ(status, kExitOk);
    EXPECT_THAT(out.str(),
                HasSubstr("\n3 target sequences to read...\n2 probes read ...\nProcessing target 1 "));
    EXPECT_THAT(out.str(), HasSubstr("Processing target 3 ...  OK \nFinished! ... \n"));
  }
}

// The conventional options answer alone, energy files or not; only where a name stands.
TEST_F(ProgramRunTest, HelpAndVersionOptionsExitZero) {
  const std::string version = "zl5cmdl (Quorvane suite) " + std::string(kSuiteVersion) + "\n";
  const struct {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"--help"}, HelpText()},
      {{"-h"}, HelpText()},
      {{"--version"}, version},
      {{"-PROBEFILE", "p", "--version", "x"}, version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const TCommandResult result = Run(c.args);
    EXPECT_EQ(result.ExitStatus, kExitOk);
    EXPECT_EQ(result.Output, c.output);
  }
  // A value is never taken for an option: "-h" here is the probe file's name.
  PlaceEnergyFiles();
  const TCommandResult value = Run({"-PROBEFILE", "-h"});
  EXPECT_EQ(value.ExitStatus, kExitUsage);
  EXPECT_THAT(value.Output, HasSubstr("-PROBEFILE -h ... OK\nError: File containing target list missing"));
}

// Warnings go to the warnings stream only; the run's console text (apart from the echo of
// the value), its results file and its exit status are those of the value it was taken as.
TEST(RunProgramTest, WarningsChangeNothingButStandardError) {
  const std::string workPath = std::string(DNASUITE_ENERGY_DIR) + "/";
  TTempDir dir;
  const std::string probes = dir.Write("p", "GATCCTAGGCTTACGGATCA\nTTGACCGGTAACGCATGCAA\n");
  const std::string targets =
      dir.Write("t", (fs::path(DNASUITE_EXAMPLES_DIR) / "targets" / "fragment_a.fa").string() + "\n");
  struct TOutcome {
    int Status;
    std::string Out, Err, Results;
  };
  const auto run = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"-PROBEFILE", probes,     "-TARGETLIST",
                                     targets,      "-OUTFILE", (dir.Path() / "r").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunProgram(args, workPath, out, false, err);
    return TOutcome{status, out.str(), err.str(), testutil::ReadWholeFile(dir.Path() / "r")};
  };
  const struct {
    std::vector<std::string> given, takenAs;  // takenAs empty: no documented equivalent
    std::string warning;
  } cases[] = {
      {{"-STRAND", "bot"},
       {"-STRAND", "both"},
       "Warning: -STRAND bot is not one of direct, comple, both; taken as both"},
      {{"-SITESAMBIG", "most"},
       {"-SITESAMBIG", "all"},
       "Warning: -SITESAMBIG most is not one of all, moststable; taken as all."},
      {{"-SITESAMBIG", "moststable", "-SITESAMBIG", "x"},
       {"-SITESAMBIG", "moststable", "-SITESAMBIG", "moststable"},
       "taken as moststable."},
      {{"-RESULTSFORMAT", "orignal"},
       {"-RESULTSFORMAT", "reduced"},
       "Warning: -RESULTSFORMAT orignal is not one of reduced, original, table; taken as reduced."},
      {{"-RESULTSFORMAT", "table", "-RESULTSFORMAT", "tabel"},
       {"-RESULTSFORMAT", "table", "-RESULTSFORMAT", "table"},
       "taken as table."},
      {{"-SITESFILTERING", "atmots"},
       {},
       "Warning: -SITESFILTERING atmots is not one of allowed, atmost, more; taken as a filter that reports "
       "no site"},
      {{"-MISMATCHES", "-2"}, {}, "Warning: -MISMATCHES -2 is negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    const TOutcome given = run(c.given);
    EXPECT_THAT(given.Err, HasSubstr(c.warning));
    EXPECT_EQ(std::count(given.Err.begin(), given.Err.end(), '\n'), 1);
    EXPECT_THAT(given.Out, Not(HasSubstr("Warning")));
    EXPECT_EQ(given.Status, kExitOk);
    if (c.takenAs.empty()) continue;
    const TOutcome takenAs = run(c.takenAs);
    EXPECT_EQ(takenAs.Err, "");
    EXPECT_EQ(given.Results, takenAs.Results);
    EXPECT_EQ(given.Out.substr(given.Out.find("target sequences to read")),
              takenAs.Out.substr(takenAs.Out.find("target sequences to read")));
  }
  // Every documented word, in any case, and a plain run: no warning at all.
  EXPECT_EQ(run({"-STRAND", "Comple", "-SITESFILTERING", "MORE", "-SITESAMBIG", "MostStable",
                 "-RESULTSFORMAT", "Original", "-MISMATCHES", "0"})
                .Err,
            "");
  EXPECT_EQ(run({"-STRAND", "direct", "-SITESFILTERING", "allowed", "-SITESAMBIG", "all", "-RESULTSFORMAT",
                 "table"})
                .Err,
            "");

  // Inputs: a target list holding a title line, probes with letters that pair with nothing.
  const std::string titled = dir.Write("titled", ">chr1 sequence\nACGT\n");
  const std::string lower = dir.Write("lower", "acgtacgtacgt\n");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunProgram({"-PROBEFILE", lower, "-TARGETLIST", titled, "-OUTFILE", (dir.Path() / "r").string()},
                       workPath, out, false, err),
            kExitFileError);  // the "paths" cannot be opened, as before
  const std::vector<std::string> warnings = testutil::SplitLines(err.str());
  ASSERT_EQ(warnings.size(), 4u) << err.str();
  EXPECT_THAT(warnings[0], HasSubstr("the target list " + titled + " reads like the title line"));
  EXPECT_THAT(warnings[1], HasSubstr("Warning: 1 probe holds"));
  // The "paths" that cannot be opened are errors, said there too.
  EXPECT_EQ(warnings[2], "zl5cmdl: Cannot open file '>chr1 sequence': No such file or directory");
  EXPECT_EQ(warnings[3], "zl5cmdl: Cannot open file 'ACGT': No such file or directory");
  EXPECT_THAT(out.str(), Not(HasSubstr("Warning")));
}

TEST(RunProgramTest, CommandLineIsEachArgumentAndABlank) {
  EXPECT_EQ(GetCommandLine({}), "");
  EXPECT_EQ(GetCommandLine({"a", "b"}), "a b ");
  EXPECT_EQ(GetCommandLine({"x y"}), "x y ");
}

}  // namespace
}  // namespace dnasuite
