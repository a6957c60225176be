/*
 * End-to-end tests of the program. ProgramRunTest copies the built executable into a temporary bin
 * folder and runs it as a child process from a sibling work folder. It compares the exit status
 * and the console text that follows the six banner lines. RunProgramTest calls RunProgram
 * in-process, passing an energy folder prefix and separate console and error streams. Together
 * they cover the lookup of energy files, help and version, required parameters, usage errors
 * before any file is read, list counting, warnings and error lines on standard error, and
 * lower-case probes across every search method.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>
#include <sstream>

#include "ErrorReport.h"
#include "Parameters.h"
#include "Program.h"
#include "common/RunCommand.h"
#include "search/Method.h"
#include "textutil/Suite.h"

namespace dnasuite {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testutil::RunCommand;
using testutil::TCommandResult;
using testutil::TTempDir;

// Expected help text comes from ShowHelp itself, so these tests follow any change to the help
// wording.
std::string HelpText() {
  std::ostringstream out;
  params::ShowHelp(out);
  return out.str();
}

// Checks the six banner lines and returns what follows them.
std::string AfterBanner(const std::string& output) {
  // Checks the suite title, the program line, three non-empty credit lines and a blank line.
  const std::vector<std::string> lines = testutil::SplitLines(output);
  EXPECT_GE(lines.size(), 6u);
  // With fewer than six lines the whole output is returned, so the caller's comparison fails
  // visibly instead of indexing past the end.
  if (lines.size() < 6) return output;
  EXPECT_EQ(lines[0], kSuiteTitleLine);
  EXPECT_EQ(lines[1], "zl5cmdl: Zephline v5.2a standalone");
  for (int i = 2; i < 5; ++i)
    EXPECT_FALSE(lines[static_cast<std::size_t>(i)].empty()) << "credit line " << i + 1;
  EXPECT_EQ(lines[5], "");
  std::size_t offset = 0;
  // Each step moves past the next newline; after six steps offset is the first character of line
  // seven.
  for (int i = 0; i < 6; ++i) offset = output.find('\n', offset) + 1;
  return output.substr(offset);
}

// A copy of the program in <tmp>/bin, with or without its energy files, run from <tmp>/work,
// where both energy files always lie (the program must not take them from there).
class ProgramRunTest : public ::testing::Test {
 protected:
  // The bin folder has no energy files until PlaceEnergyFiles runs. The work folder always holds
  // both, so a passing run proves the program looks beside itself and not in its working folder.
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
  // copy_file throws if the target exists, so a test that places the files again must remove them
  // first.
  void PlaceEnergyFiles(bool nnData = true, bool initialVal = true) const {
    if (nnData) fs::copy_file(EnergySource("NNdata2.thm"), BinDir() / "NNdata2.thm");
    if (initialVal) fs::copy_file(EnergySource("InitialVal.thm"), BinDir() / "InitialVal.thm");
  }
  // The executable path is put in front as the first argument, and the child runs with the work
  // folder as its current folder.
  TCommandResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), Exe().string());
    return RunCommand(args, WorkDir());
  }
  // Writes a file into the working folder; the program sees it by its relative name.
  void WriteWork(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps "\r\n" and other bytes exactly as written.
    std::ofstream(WorkDir() / name, std::ios::binary) << bytes;
  }
  TTempDir dir;
};

TEST_F(ProgramRunTest, NoArgumentsGivesHelpAndUsageStatus) {
  PlaceEnergyFiles();
  const TCommandResult result = Run({});
  // No arguments means a usage status: the error line, the help text and the closing line.
  EXPECT_EQ(result.ExitStatus, kExitUsage);
  EXPECT_EQ(AfterBanner(result.Output), "Error: No parameters given.\n" + HelpText() + "Finished! ... \n");
}

// Any missing energy file beside the program gives the file-error status, before parameters are
// looked at.
TEST_F(ProgramRunTest, EnergyFileMissingBesideTheProgram) {
  const struct {
    const char* name;
    bool nnData, initialVal;
  } cases[] = {
      {"no InitialVal.thm", true, false}, {"no NNdata2.thm", false, true}, {"neither", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing both files first lets PlaceEnergyFiles copy without clashing with the previous
    // case.
    fs::remove(BinDir() / "NNdata2.thm");
    fs::remove(BinDir() / "InitialVal.thm");
    PlaceEnergyFiles(c.nnData, c.initialVal);
    const TCommandResult result = Run({"-PROBEFILE", "p", "-TARGETLIST", "t", "-OUTFILE", "o"});
    EXPECT_EQ(result.ExitStatus, kExitFileError);
    EXPECT_EQ(AfterBanner(result.Output), "Energy files are missing...\n" + HelpText() + "Finished! ... \n");
  }
  // With no energy files and no arguments, both messages appear, the energy one first, and the
  // file-error status wins over the usage status.
  const TCommandResult bare = Run({});
  EXPECT_EQ(bare.ExitStatus, kExitFileError);
  EXPECT_EQ(AfterBanner(bare.Output),
            "Energy files are missing...\nError: No parameters given.\n" + HelpText() + "Finished! ... \n");
}

// The link lives in the work folder, where one energy file is removed. The run only passes the
// energy check if the program resolves the link to its real folder.
TEST_F(ProgramRunTest, FindsEnergyFilesBesideTheRealProgramThroughALink) {
  PlaceEnergyFiles();
  const fs::path link = WorkDir() / "zl5";
  fs::create_symlink(Exe(), link);
  fs::remove(WorkDir() / "NNdata2.thm");
  const TCommandResult result = RunCommand({link.string()}, WorkDir());
  // The usage status shows the run reached the parameter check.
  EXPECT_EQ(result.ExitStatus, kExitUsage);
  EXPECT_THAT(result.Output, Not(HasSubstr("Energy files are missing")));
}

// Only the first missing file parameter is reported, checked in the order probe file, target list,
// results file. The help follows, with no closing line.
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

// Every case stops with the usage status and the help text, and no results file is made. An
// unknown name skips its value while the later pairs are still echoed and applied.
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
    // The third token distinguishes the cases in the trace.
    SCOPED_TRACE(c.args[2]);
    const TCommandResult result = Run(c.args);
    EXPECT_EQ(result.ExitStatus, kExitUsage);
    EXPECT_EQ(AfterBanner(result.Output), c.expected);
    EXPECT_FALSE(fs::exists(WorkDir() / "o"));
  }
}

TEST_F(ProgramRunTest, ReadsBothListsAndCountsThem) {
  PlaceEnergyFiles();
  // The probe file uses CRLF ends and holds a blank line, so three probes are counted. The target
  // list names a.fa twice and holds a blank line, so it yields three targets; the repeat is
  // counted.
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

// A target list that cannot be opened is reported and counted as zero targets. The run still ends
// normally and writes the results file, but exits with the file-error status.
TEST_F(ProgramRunTest, UnreadableTargetListIsReportedAndTheRunGoesOn) {
  PlaceEnergyFiles();
  WriteWork("probes.txt", "ACGT\n");
  const TCommandResult result = Run({"-PROBEFILE", "probes.txt", "-TARGETLIST", "none.txt", "-OUTFILE", "r"});
  EXPECT_EQ(result.ExitStatus, kExitFileError);
  const std::string after = AfterBanner(result.Output);
  // Zero targets are announced before the probe count.
  EXPECT_THAT(after, HasSubstr("... OK\nCannot open file none.txt\n0 target sequences to read...\n1 probes read ...\n"));
  EXPECT_THAT(after, testing::EndsWith("Finished! ... \n"));
  EXPECT_TRUE(fs::exists(WorkDir() / "r"));
}

// A run without its probes cannot do its job: it stops before a target is counted (a genome's
// records take a while) and before the results file is made.
TEST_F(ProgramRunTest, UnreadableOrRefusedProbeFileStopsBeforeTheTargets) {
  PlaceEnergyFiles();
  WriteWork("targets.txt", "a.fa\n");
  WriteWork("a.fa", ">a\nACGT\n");
  WriteWork("tabbed.txt", "ACGT\nAC\tGT\n");
  fs::create_directory(WorkDir() / "folder");
  const struct {
    const char* probes;
    int status;
    std::string after;
  } cases[] = {
      {"nope.txt", kExitFileError, "Cannot open file nope.txt\n"},
      {"folder", kExitFileError, "Cannot open file folder\n"},
      {"tabbed.txt", kExitUsage,
       "Error: Probe file tabbed.txt, line 2: the probe \"AC\\x09GT\" holds a tab; a probe is one word of letters, "
       "without blanks, tabs, backslashes or control characters.\n" +
           HelpText()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.probes);
    const TCommandResult result = Run({"-PROBEFILE", c.probes, "-TARGETLIST", "targets.txt", "-OUTFILE", "r"});
    EXPECT_EQ(result.ExitStatus, c.status);
    EXPECT_EQ(AfterBanner(result.Output), "-PROBEFILE " + std::string(c.probes) +
                                              " ... OK\n-TARGETLIST targets.txt ... OK\n-OUTFILE r ... OK\n" +
                                              c.after);
    // No results file exists in any case, because the run stops before creating it.
    EXPECT_FALSE(fs::exists(WorkDir() / "r"));
  }
}

// In-process: the count lines agree whatever line ends the two lists use.
TEST(RunProgramTest, CountLinesAgreeForEveryLineEnd) {
  // The energy folder is passed as a prefix ending in a slash.
  const std::string workPath = std::string(DNASUITE_ENERGY_DIR) + "/";
  for (const std::string eol : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(eol));
    TTempDir dir;
    const std::string probes =
        dir.Write("p", eol + "ACGT" + eol + eol + "GGCC " + eol + "\x1a" + "TTTT" + eol);
    const std::string x = dir.Write("x.fa", ">x\nACGT\n");
    const std::string y = dir.Write("y.fa", ">y\nACGT\n");
    // Three target lines surround two blank ones, and the last has no line end; x is named twice,
    // so three targets are expected.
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
  // These options print only their own text, with no banner and no energy check, and exit 0.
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
  // The token after -PROBEFILE is taken as its value, so the run fails later for a missing target
  // list.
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
  // Runs the three required pairs plus extra ones and collects the status, both streams and the
  // results file.
  const auto run = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"-PROBEFILE", probes,     "-TARGETLIST",
                                     targets,      "-OUTFILE", (dir.Path() / "r").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out;
    std::ostringstream err;
    // The fourth argument is false in every in-process call here; the warnings arrive on err.
    const int status = RunProgram(args, workPath, out, false, err);
    return TOutcome{status, out.str(), err.str(), testutil::ReadWholeFile(dir.Path() / "r")};
  };
  const struct {
    // For each odd value, the run that uses the word it was taken as must give the same results
    // file and console tail, with nothing on standard error.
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
       "Warning: -RESULTSFORMAT orignal is not one of reduced, original, table, summary; taken as reduced."},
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
    // Exactly one line is written to the warnings stream.
    EXPECT_EQ(std::count(given.Err.begin(), given.Err.end(), '\n'), 1);
    EXPECT_THAT(given.Out, Not(HasSubstr("Warning")));
    EXPECT_EQ(given.Status, kExitOk);
    if (c.takenAs.empty()) continue;
    const TOutcome takenAs = run(c.takenAs);
    EXPECT_EQ(takenAs.Err, "");
    EXPECT_EQ(given.Results, takenAs.Results);
    // The tails are compared from the count line on, because the echo lines differ by the value
    // typed.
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

  // Inputs: a target list holding a line of bases, probes with letters that pair with nothing.
  const std::string bases = dir.Write("bases", "ACGTACGTACGTACGT\nACGT\n");
  const std::string unpaired = dir.Write("unpaired", "acgnacgtacgt\n");
  std::ostringstream out;
  std::ostringstream err;
  // The target list holds sequence lines, which are then opened as paths; none can be opened,
  // hence the file-error status.
  EXPECT_EQ(RunProgram({"-PROBEFILE", unpaired, "-TARGETLIST", bases, "-OUTFILE", (dir.Path() / "r").string()},
                       workPath, out, false, err),
            kExitFileError);  // the "paths" cannot be opened
  EXPECT_THAT(err.str(), HasSubstr("Warning: the first line of the target list " + bases + " reads like a line of bases"));
  // The N in the probe pairs with nothing, which produces its own warning.
  EXPECT_THAT(err.str(), HasSubstr("Warning: 1 probe holds"));
  // The "paths" that cannot be opened are errors, said there too.
  EXPECT_THAT(err.str(), HasSubstr("zl5cmdl: Cannot open file 'ACGTACGTACGTACGT': No such file or directory"));
  // Warnings never reach the console stream.
  EXPECT_THAT(out.str(), Not(HasSubstr("Warning")));
}

// Lower-case letters of a probe pair like upper-case ones, whatever method searches it (the
// seed scan, the close search, the counting one, a control entry) and whatever the format:
// the results are those of the probes upper-cased, with each probe printed as given.
TEST(RunProgramTest, LowerCaseProbesFindTheSitesOfTheirUpperCaseLetters) {
  const std::string workPath = std::string(DNASUITE_ENERGY_DIR) + "/";
  TTempDir dir;
  const std::string targets =
      dir.Write("t", (fs::path(DNASUITE_EXAMPLES_DIR) / "targets" / "fragment_a.fa").string() + "\n");
  const std::vector<std::pair<std::string, std::string>> probes = {
      {"gatcctaggcttacggatca", "GATCCTAGGCTTACGGATCA"},  // exact at 51d
      {"GCATgcgttaccGGTCAAGG", "GCATGCGTTACCGGTCAAGG"},
      {"gatcctaggcatacggttca", "GATCCTAGGCATACGGTTCA"},  // two mismatches from 51d
      {"ccttccgaatga", "CCTTCCGAATGA"},
      {"gatcctnggcttacggatca", "GATCCTNGGCTTACGGATCA"},  // N pairs with nothing, in either case
      {"xctrl", "XCTRL"},
      {"eMark", "EMARK"},
      // 40 bases at 41d: at -MISMATCHES 33 beyond the seed scan's window, searched for close sites
      {"tagtgattGGATCCTAGGcttacggatcaATGCACGGTT", "TAGTGATTGGATCCTAGGCTTACGGATCAATGCACGGTT"},
  };
  // Writes the probes either as given or upper-cased, runs the search and returns the results
  // file.
  const auto run = [&](bool lower, const std::vector<std::string>& extra) {
    std::string text;
    for (const auto& [given, upper] : probes) text += (lower ? given : upper) + "\n";
    const std::string probeFile = dir.Write("p", text);
    const std::string results = (dir.Path() / "r").string();
    std::vector<std::string> args = {"-PROBEFILE", probeFile, "-TARGETLIST", targets, "-OUTFILE", results};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunProgram(args, workPath, out, false, err), kExitOk) << out.str();
    return testutil::ReadWholeFile(results);
  };
  // Settings chosen so that, together, they reach every search method (checked at the end) and
  // every results format, each with one and two threads.
  const std::vector<std::vector<std::string>> settings = {
      {},
      {"-MISMATCHES", "2", "-STRAND", "both"},
      {"-MISMATCHES", "12", "-GCUTOFF", "100", "-STRAND", "both"},
      {"-MISMATCHES", "33", "-GCUTOFF", "100", "-STRAND", "both"},
      {"-SITESFILTERING", "more", "-MISMATCHES", "3", "-GCUTOFF", "100", "-STRAND", "both"},
      {"-RESULTSFORMAT", "table", "-MISMATCHES", "3", "-GCUTOFF", "100", "-STRAND", "both"},
      {"-RESULTSFORMAT", "original", "-SITESAMBIG", "moststable", "-MISMATCHES", "3", "-STRAND", "comple"},
  };
  for (const auto& setting : settings) {
    for (const char* threads : {"1", "2"}) {
      std::vector<std::string> extra = setting;
      extra.insert(extra.end(), {"-THREADS", threads});
      SCOPED_TRACE(GetCommandLine(extra));
      const std::string expected = run(false, extra);
      std::string lower = run(true, extra);
      // Upper-cased probes have the same length as their given form, so each replacement leaves
      // the offsets after it valid. The search resumes just past the text it inserted.
      for (const auto& [given, upper] : probes)
        for (std::size_t at = 0; (at = lower.find(given, at)) != std::string::npos; at += upper.size())
          lower.replace(at, given.size(), upper);
      EXPECT_EQ(lower, expected);
      // A comple-only search does not report this direct-strand site, so the check is skipped for
      // that setting.
      if (std::find(setting.begin(), setting.end(), "comple") == setting.end()) {
        EXPECT_THAT(expected, HasSubstr("TGATCCGTAAGCCTAGGATC")) << "the exact site found";
      }
    }
  }
  // The settings above reach every method.
  std::set<TSearchMethod> methods;
  // ChooseMethod is applied to each upper-cased probe under the four mismatch and filter pairs
  // used above; together they must yield all four methods.
  for (const auto& [given, upper] : probes) {
    for (const auto& [mismatches, allowed] : {std::pair{0, TAllowed::MINOREQUAL}, std::pair{12, TAllowed::MINOREQUAL},
                                              std::pair{33, TAllowed::MINOREQUAL}, std::pair{3, TAllowed::ALLSITES}}) {
      TSearchSettings search;
      search.Mismatches = mismatches;
      search.Allowed = allowed;
      methods.insert(ChooseMethod(upper, search));
    }
  }
  EXPECT_EQ(methods, (std::set<TSearchMethod>{TSearchMethod::CONTROL, TSearchMethod::CLOSE, TSearchMethod::COUNTING,
                                              TSearchMethod::SEEDS}));
}

// Every error the console shows is said on standard error too, in one line that quotes the
// file and gives the system's reason: a user who sent the console to a log still sees it.
TEST(RunProgramTest, ErrorsAreAlsoSaidOnStandardError) {
  // Two energy folders: "bare" holds no files, and "damaged" holds a valid InitialVal.thm beside
  // an NNdata2.thm without any line that begins with '>'.
  const std::string energy = std::string(DNASUITE_ENERGY_DIR) + "/";
  TTempDir dir;
  const fs::path bare = dir.Path() / "bare";
  fs::create_directory(bare);
  const fs::path damaged = dir.Path() / "damaged";
  fs::create_directory(damaged);
  fs::copy_file(energy + "InitialVal.thm", damaged / "InitialVal.thm");
  dir.Write("damaged/NNdata2.thm", "no data line at all\n");
  const std::string probes = dir.Write("p", "ACGT\n");
  // A target list with only a blank line names no target, so most runs here have little to read.
  const std::string targets = dir.Write("t", "\n");
  const std::string results = (dir.Path() / "r").string();
  const std::string missing = (dir.Path() / "missing").string();
  const std::vector<std::string> required = {"-PROBEFILE", probes, "-TARGETLIST", targets, "-OUTFILE", results};
  const auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = required;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string workPath;
    int status;
    std::string said;
  } cases[] = {
      {"no parameters", {}, energy, kExitUsage, "zl5cmdl: No parameters given; the help text is on standard output\n"},
      {"no energy files",
       required,
       bare.string() + "/",
       kExitFileError,
       "zl5cmdl: Energy file missing '" + (bare / "NNdata2.thm").string() +
           "': No such file or directory\nzl5cmdl: Energy file missing '" + (bare / "InitialVal.thm").string() +
           "': No such file or directory\n"},
      {"damaged energy file",
       required,
       damaged.string() + "/",
       kExitFileError,
       "zl5cmdl: Energy file " + (damaged / "NNdata2.thm").string() + ": no data line (a line beginning with '>')\n"},
      {"required parameter missing",
       {"-PROBEFILE", probes, "-OUTFILE", results},
       energy,
       kExitUsage,
       "zl5cmdl: No target list given (-TARGETLIST name)\n"},
      {"bad value",
       with({"-GCUTOFF", "nan"}),
       energy,
       kExitUsage,
       "zl5cmdl: The value nan of -GCUTOFF is not a number (write it like -12.5, with a point)\n"},
      {"name without a value", with({"-THREADS"}), energy, kExitUsage, "zl5cmdl: No value given for -THREADS\n"},
      {"unknown name",
       with({"-MISMATCH", "2"}),
       energy,
       kExitUsage,
       "zl5cmdl: Unknown parameter '-MISMATCH': did you mean -MISMATCHES?\n"},
      {"probe file missing",
       {"-PROBEFILE", missing, "-TARGETLIST", targets, "-OUTFILE", results},
       energy,
       kExitFileError,
       "zl5cmdl: Cannot open probe file '" + missing + "': No such file or directory\n"},
      {"target list missing",
       {"-PROBEFILE", probes, "-TARGETLIST", missing, "-OUTFILE", results},
       energy,
       kExitFileError,
       "zl5cmdl: Cannot open target list '" + missing + "': No such file or directory\n"},
      {"results file is the probe file",
       {"-PROBEFILE", probes, "-TARGETLIST", targets, "-OUTFILE", probes},
       energy,
       kExitUsage,
       "zl5cmdl: Results file refused '" + probes + "': it is the input file " + probes +
           "; name another results file\n"},
      {"index file is the results file",
       with({"-INDEXFILE", results}),
       energy,
       kExitUsage,
       "zl5cmdl: Index file refused '" + results + "': it is the file " + results + "; name another index file\n"},
      {"results file is a folder",
       {"-PROBEFILE", probes, "-TARGETLIST", targets, "-OUTFILE", bare.string()},
       energy,
       kExitFileError,
       "zl5cmdl: Cannot create results file " + bare.string() + ": Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunProgram(c.args, c.workPath, out, false, err), c.status) << out.str();
    EXPECT_EQ(err.str(), c.said);
    // The console keeps its own lines: none of them is a standard-error line.
    EXPECT_THAT(AfterBanner(out.str()), Not(HasSubstr("zl5cmdl: ")));
  }
}

// GetCommandLine writes each argument followed by one blank, with no quoting, so an argument
// holding a blank cannot be told apart from two arguments.
TEST(RunProgramTest, CommandLineIsEachArgumentAndABlank) {
  EXPECT_EQ(GetCommandLine({}), "");
  EXPECT_EQ(GetCommandLine({"a", "b"}), "a b ");
  EXPECT_EQ(GetCommandLine({"x y"}), "x y ");
}

}  // namespace
}  // namespace dnasuite
