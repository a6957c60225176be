#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "Program.h"
#include "common/RunCommand.h"
#include "RunZL.h"

namespace dnasuite {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testutil::ReadWholeFile;
using testutil::RunCommand;
using testutil::TCommandResult;
using testutil::TTempDir;

// A small fixed-seed generator (15 bits a call), the same on every platform.
class TSmallRandom {
 public:
  explicit TSmallRandom(std::uint32_t seed) : FState(seed) {}
  std::uint32_t operator()() {
    FState = FState * 1103515245U + 12345U;
    return (FState >> 16) & 0x7FFFU;
  }

 private:
  std::uint32_t FState;
};

// length random bases.
std::string RandomBases(std::size_t length, TSmallRandom& next) {
  std::string bases(length, 'A');
  for (char& c : bases) c = "ACGT"[next() & 3U];
  return bases;
}

// A probe of minLength to minLength + spread - 1 bases taken from one of targets at random,
// on either strand, with up to two bases changed: it has sites at up to two mismatches.
std::string SampledProbe(const std::vector<std::string>& targets, std::size_t minLength, std::size_t spread,
                         TSmallRandom& next) {
  const std::string& target = targets[next() % targets.size()];
  const std::size_t len = minLength + next() % spread;
  std::string probe = target.substr(next() % (target.size() - len), len);
  if (next() % 2 == 0) probe = GetComplement(probe);
  for (unsigned n = next() % 3; n > 0; --n) probe[next() % len] = "ACGT"[next() & 3U];
  return probe;
}

// sites.fa (200 bases) holds, on its direct strand, P exactly at 21 and with one mismatch
// (probe position 10, T -> A) at 101, R1 at 61 and R2 at 131; and Q on its complementary
// strand at 21 (target bases 161..180).
constexpr const char* kP = "GATCCTAGGCTTACGGATCA";
constexpr const char* kQ = "TTGACCGGTAACGCATGCAA";
constexpr const char* kR1 = "CAGTGCAT";
constexpr const char* kR2 = "GGATTCCA";
constexpr const char* kPExact = "21d\\TGATCCGTAAGCCTAGGATC\\G\\";
constexpr const char* kPOneMismatch = "101d\\TGATCCGTAATCCTAGGATC\\G\\";
constexpr const char* kTitle = ">sites test target, 200 bp";

// Replaces every free-energy field ("-12.34", " 0.75") of a results line by "G".
std::string MaskEnergies(const std::string& line) {
  static const std::regex energy(R"( *-?[0-9]+\.[0-9][0-9])");
  std::string masked;
  std::size_t start = 0;
  for (std::size_t end; (end = line.find('\\', start)) != std::string::npos; start = end + 1) {
    const std::string field = line.substr(start, end - start);
    masked += std::regex_match(field, energy) ? "G" : field;
    masked += '\\';
  }
  return masked + line.substr(start);
}

// Runs the built program in a scratch folder holding sites.fa, probes.txt and targets.txt.
class RunZLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(DNASUITE_TEST_DATA) / "zl5cmdl" / "sites.fa", dir.Path() / "sites.fa");
    dir.Write("targets.txt", "sites.fa\n");
  }
  TCommandResult Run(const std::vector<std::string>& probes, std::vector<std::string> args) {
    std::string text;
    for (const std::string& probe : probes) text += probe + "\n";
    dir.Write("probes.txt", text);
    args.insert(args.begin(), {ZL5CMDL_EXE, "-PROBEFILE", "probes.txt", "-TARGETLIST", "targets.txt"});
    if (std::find(args.begin(), args.end(), "-OUTFILE") == args.end())
      args.insert(args.end(), {"-OUTFILE", "r.txt"});
    return RunCommand(args, dir.Path());
  }
  // Lines of the results file after its header, CRs removed, energies masked.
  std::vector<std::string> Body(std::size_t headerLines = 13) const {
    std::vector<std::string> lines = testutil::SplitLines(ReadWholeFile(dir.Path() / "r.txt"));
    for (std::string& line : lines) {
      EXPECT_FALSE(line.empty() || line.back() != '\r') << "line without CR LF: " << line;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line = MaskEnergies(line);
    }
    if (lines.size() < headerLines) return {};
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(headerLines), lines.end());
  }
  static std::vector<std::string> Block(std::vector<std::string> records) {
    records.insert(records.begin(), {kTitle, "200", "sites.fa"});
    return records;
  }
  TTempDir dir;
};

TEST_F(RunZLTest, FinalFilterAndSiteStorage) {
  const std::string both = std::string("2\\0\\") + kP + "\\" + kPExact + kPOneMismatch;
  const std::string exactOnly = std::string("1\\0\\") + kP + "\\" + kPExact;
  const std::string mismatchOnly = std::string("1\\0\\") + kP + "\\" + kPOneMismatch;
  const std::string control = "1\\1\\XCTRL\\-1\\XCTRL\\-150\\";
  const struct {
    const char* filter;
    const char* storage;
    std::vector<std::string> records;
  } cases[] = {
      {"atmost", "all", {both, control}},
      {"more", "all", {both, control}},
      {"allowed", "all", {mismatchOnly, control}},
      {"none", "all", {control}},
      {"atmost", "moststable", {exactOnly, control}},
      // The most stable site has fewer mismatches than allowed: nothing is left to report.
      {"allowed", "moststable", {control}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " " + c.storage);
    const TCommandResult result = Run({kP, "XCTRL"}, {"-MISMATCHES", "1", "-STRAND", "both",
                                                      "-SITESFILTERING", c.filter, "-SITESAMBIG", c.storage});
    EXPECT_EQ(result.ExitStatus, kExitOk);
    EXPECT_EQ(Body(std::string(c.filter) == "none" ? 12 : 13), Block(c.records));
  }
}

TEST_F(RunZLTest, ExactSiteIsMoreStableThanTheMismatchedOne) {
  Run({kP}, {"-MISMATCHES", "1"});
  const std::string text = ReadWholeFile(dir.Path() / "r.txt");
  std::smatch match;
  ASSERT_TRUE(
      std::regex_search(text, match, std::regex(R"(21d\\[ACGT]+\\(-[0-9.]+)\\101d\\[ACGT]+\\(-[0-9.]+)\\)")))
      << text;
  EXPECT_LT(std::stod(match[1]), std::stod(match[2]));
  EXPECT_LT(std::stod(match[2]), 0.0);
}

TEST_F(RunZLTest, StrandsSearched) {
  const std::string onComplement = std::string("1\\0\\") + kQ + "\\21c\\TTGCATGCGTTACCGGTCAA\\G\\";
  const struct {
    const char* strand;
    std::vector<std::string> records;
  } cases[] = {{"direct", {}}, {"comple", {onComplement}}, {"both", {onComplement}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strand);
    Run({kQ}, {"-STRAND", c.strand});
    EXPECT_EQ(Body(), Block(c.records));
  }
}

// Probes of 8, 20 and 8 bases need word tables of 8, 9 and 8 bases in turn.
TEST_F(RunZLTest, WordSizeChangesBetweenProbes) {
  Run({kR1, kP, kR2}, {});
  EXPECT_EQ(Body(), Block({std::string("1\\0\\") + kR1 + "\\61d\\ATGCACTG\\G\\",
                           std::string("1\\1\\") + kP + "\\" + kPExact,
                           std::string("1\\2\\") + kR2 + "\\131d\\TGGAATCC\\G\\"}));
}

TEST_F(RunZLTest, DetailedFormat) {
  Run({kP, "Eend"}, {"-MISMATCHES", "1", "-RESULTSFORMAT", "original"});
  const std::vector<std::string> lines = Body(0);
  const std::vector<std::string> header = {"1", "2", "probes.txt"};
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), header);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            Block({std::string("2\\0\\") + kP + "\\" + kPExact + "0\\" + kP + "\\" + kPOneMismatch,
                   "1\\1\\Eend\\-1\\Eend\\0\\"}));
}

TEST_F(RunZLTest, UnreadableTargetKeepsItsPlace) {
  dir.Write("targets.txt", "sites.fa\nmissing.fa\nsites.fa\n");
  const TCommandResult result = Run({"XCTRL", kP}, {});
  EXPECT_EQ(result.ExitStatus, kExitFileError);
  EXPECT_THAT(result.Output, HasSubstr("3 target sequences to read...\n2 probes read ...\n"
                                       "Processing target 1 ...  OK \n"
                                       "Cannot open file missing.fa\n"
                                       "Processing target 2 ...  OK \n"
                                       "Processing target 3 ...  OK \n"
                                       "Finished! ... \n"));
  const std::vector<std::string> good =
      Block({"1\\0\\XCTRL\\-1\\XCTRL\\-150\\", std::string("1\\1\\") + kP + "\\" + kPExact});
  std::vector<std::string> expected = good;
  // The unreadable target keeps the previous title, has length 0, and still gets its control line.
  expected.insert(expected.end(), {kTitle, "0", "missing.fa", "1\\0\\XCTRL\\-1\\XCTRL\\-150\\"});
  expected.insert(expected.end(), good.begin(), good.end());
  EXPECT_EQ(Body(), expected);
}

TEST_F(RunZLTest, EmptyListsGiveHeaderOrBareBlocks) {
  dir.Write("targets.txt", "\n\n");
  TCommandResult result = Run({kP}, {});
  EXPECT_EQ(result.ExitStatus, kExitOk);
  EXPECT_THAT(result.Output, Not(HasSubstr("Processing target")));
  EXPECT_EQ(Body(), std::vector<std::string>{});
  EXPECT_THAT(ReadWholeFile(dir.Path() / "r.txt"), HasSubstr("# Number of sequences = 0\r\n"));

  dir.Write("targets.txt", "sites.fa\nsites.fa\n");
  result = Run({}, {});
  EXPECT_EQ(result.ExitStatus, kExitOk);
  EXPECT_THAT(result.Output,
              HasSubstr("0 probes read ...\nProcessing target 1 ...  OK \nProcessing target 2 ...  OK \n"));
  const std::vector<std::string> once = Block({});
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Body(), twice);
}

TEST_F(RunZLTest, ResultsFileThatCannotBeWritten) {
  TCommandResult result = Run({kP}, {"-OUTFILE", "no/such/r.txt"});
  EXPECT_EQ(result.ExitStatus, kExitFileError);
  EXPECT_THAT(result.Output, HasSubstr("\nError: Cannot create results file no/such/r.txt: "));
  EXPECT_THAT(result.Output, Not(HasSubstr("Processing target")));
  EXPECT_THAT(result.Output, Not(HasSubstr("Finished!")));

  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  result = Run({kP}, {"-OUTFILE", "/dev/full"});
  EXPECT_EQ(result.ExitStatus, kExitFileError);
  EXPECT_THAT(
      result.Output,
      HasSubstr(
          "Processing target 1 ... \nError: Cannot write results file /dev/full: No space left on device\n"));
}

TEST_F(RunZLTest, ResultsFileThatIsAnInputIsRefused) {
  fs::create_symlink("sites.fa", dir.Path() / "link.fa");
  fs::create_hard_link(dir.Path() / "sites.fa", dir.Path() / "hard.fa");
  for (const char* name : {"./probes.txt", "targets.txt", "sites.fa", "link.fa", "hard.fa"}) {
    SCOPED_TRACE(name);
    const TCommandResult result = Run({kP}, {"-OUTFILE", name});
    EXPECT_EQ(result.ExitStatus, kExitUsage);
    EXPECT_THAT(result.Output,
                HasSubstr(std::string("Error: The results file ") + name + " is the input file "));
    EXPECT_THAT(result.Output, Not(HasSubstr("Processing target")));
    EXPECT_EQ(ReadWholeFile(dir.Path() / "probes.txt"), std::string(kP) + "\n");
    EXPECT_EQ(ReadWholeFile(dir.Path() / "targets.txt"), "sites.fa\n");
    EXPECT_THAT(ReadWholeFile(dir.Path() / "sites.fa"), testing::StartsWith(kTitle));
  }
}

// The target list may name the results file before it exists: it would be created and then
// read back as a target, half written. Every spelling of it is refused before it is created.
TEST_F(RunZLTest, ResultsFileThatAnInputWillBeIsRefused) {
  fs::create_directory(dir.Path() / "sub");
  fs::create_symlink("self.txt", dir.Path() / "dangling");     // a link to the file to come
  fs::create_symlink("dangling", dir.Path() / "via_dangling");  // and a chain of two
  fs::create_symlink("sub", dir.Path() / "sublink");            // a linked folder
  const struct {
    const char* listed;   // in the target list, after sites.fa
    const char* outFile;  // -OUTFILE
  } cases[] = {
      {"self.txt", "self.txt"},
      {"self.txt", "./sub/../self.txt"},
      {"self.txt", "dangling"},
      {"via_dangling", "self.txt"},
      {"sub/self.txt", "sublink/self.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.listed) + " listed, -OUTFILE " + c.outFile);
    dir.Write("targets.txt", std::string("sites.fa\n") + c.listed + "\n");
    const TCommandResult result = Run({kP}, {"-OUTFILE", c.outFile, "-STRAND", "both", "-MISMATCHES", "1"});
    EXPECT_EQ(result.ExitStatus, kExitUsage);
    EXPECT_THAT(result.Output, HasSubstr(std::string("Error: The results file ") + c.outFile +
                                         " is the input file " + c.listed + ";"));
    EXPECT_FALSE(fs::exists(dir.Path() / "self.txt"));
    EXPECT_FALSE(fs::exists(dir.Path() / "sub" / "self.txt"));
  }
  // A file of the same name elsewhere is another file.
  dir.Write("targets.txt", "sites.fa\nsub/self.txt\n");
  EXPECT_EQ(Run({kP}, {"-OUTFILE", "self.txt"}).ExitStatus, kExitFileError);  // sub/self.txt is missing
}

// A file of several records gives one target per record, counted over the run like files: in
// the console, the header and the blocks. Every line end style, an empty record, a title-only
// record and a ">" inside a line are read as the text rules say; a file that cannot be read, between
// two good ones, is one target with its usual block.
TEST_F(RunZLTest, EveryRecordOfAFileIsATarget) {
  dir.Write("multi.fa",
            std::string(">lf one\nTTTT\n") + kP + "\n>cr\rAC>GT\r\r>crlf\r\nGG\r\n  \r\n>empty\n>title only");
  dir.Write("targets.txt", "sites.fa\nmulti.fa\nmissing.fa\nsites.fa\n");
  for (const char* format : {"reduced", "original"}) {
    SCOPED_TRACE(format);
    const TCommandResult result = Run({kP, "XCTRL"}, {"-RESULTSFORMAT", format});
    EXPECT_EQ(result.ExitStatus, kExitFileError);
    std::string console = "8 target sequences to read...\n2 probes read ...\n";
    for (int t = 1; t <= 8; ++t) {
      if (t == 7) console += "Cannot open file missing.fa\n";
      console += "Processing target " + std::to_string(t) + " ...  OK \n";
    }
    EXPECT_THAT(result.Output, HasSubstr(console + "Finished! ... \n"));
    const std::string results = ReadWholeFile(dir.Path() / "r.txt");
    EXPECT_THAT(results, std::string(format) == "reduced" ? testing::StartsWith("####")
                                                          : testing::StartsWith("8\r\n2\r\nprobes.txt\r\n"));
    if (std::string(format) == "original") continue;
    EXPECT_THAT(results, HasSubstr("\r\n# Number of sequences = 8\r\n"));
    const std::string control = "1\\1\\XCTRL\\-1\\XCTRL\\-150\\";
    const std::vector<std::string> good = Block({std::string("1\\0\\") + kP + "\\" + kPExact, control});
    std::vector<std::string> expected = good;
    expected.insert(
        expected.end(),
        {">lf one", "24", "multi.fa", std::string("1\\0\\") + kP + "\\5d\\TGATCCGTAAGCCTAGGATC\\G\\", control,
         ">cr", "5", "multi.fa", control, ">crlf", "2", "multi.fa", control, ">empty", "0", "multi.fa",
         control, ">title only", "0", "multi.fa", control,
         // The unreadable file: the title left from the previous target, length 0.
         ">title only", "0", "missing.fa", control});
    expected.insert(expected.end(), good.begin(), good.end());
    EXPECT_EQ(Body(), expected);
  }
}

// A chromosome and a phage in one file: a probe of the phage is reported in the second target's
// block at its place on the phage.
TEST_F(RunZLTest, ProbeOfTheSecondRecordIsPlacedOnIt) {
  fs::copy_file(fs::path(DNASUITE_TEST_DATA) / "zl5cmdl" / "chromosome_plus_phage.fa", dir.Path() / "two.fa");
  dir.Write("targets.txt", "two.fa\n");
  const TCommandResult result = Run({kP}, {"-STRAND", "both", "-MISMATCHES", "1"});
  EXPECT_EQ(result.ExitStatus, kExitOk);
  EXPECT_EQ(Body(), (std::vector<std::string>{
                        ">chromosome synthetic, 3000 bp", "3000", "two.fa", ">phage synthetic, 1500 bp",
                        "1500", "two.fa", std::string("1\\0\\") + kP + "\\777d\\TGATCCGTAAGCCTAGGATC\\G\\"}));
}

// With as many mismatches as bases every start is a candidate, and a long target hands the
// evaluation more of them than one batch: no site may be lost between batches, and the most
// stable of all is the first of the lowest free energy, whichever batch it lies in.
TEST(RunZLBatchTest, EveryStartOfALongTargetIsEvaluatedOnce) {
  TTempDir dir;
  const std::string probe = "GATCCTAGGCTTACGGATCA";
  std::string target(150000, 'A');
  std::uint32_t state = 12345;
  for (char& c : target) {
    state = state * 1103515245U + 12345U;
    c = "ACGT"[(state >> 16) & 3U];
  }
  // Two exact copies, equally stable, in the second and third batches of direct starts.
  target.replace(100000, probe.size(), probe);
  target.replace(140000, probe.size(), probe);
  dir.Write("long.fa", ">long\n" + target + "\n");
  dir.Write("targets.txt", "long.fa\n");
  dir.Write("probes.txt", probe + "\n");
  const auto run = [&](const char* storage) {
    const TCommandResult result =
        RunCommand({ZL5CMDL_EXE, "-PROBEFILE", "probes.txt", "-TARGETLIST", "targets.txt", "-OUTFILE", "r.txt",
                    "-MISMATCHES", "20", "-GCUTOFF", "1000", "-SITESAMBIG", storage},
                   dir.Path());
    EXPECT_EQ(result.ExitStatus, kExitOk);
    const std::vector<std::string> lines = testutil::SplitLines(ReadWholeFile(dir.Path() / "r.txt"));
    return lines.empty() ? std::string() : lines.back();
  };
  const std::string all = run("all");
  EXPECT_EQ(all.substr(0, all.find('\\')), std::to_string(target.size() - probe.size() + 1));
  EXPECT_THAT(run("moststable"), testing::StartsWith("1\\0\\" + probe + "\\100001d\\"));
}

// Several targets and many probes (mixed lengths, both strands, control probes, a probe
// with another letter) give the same results file and console whatever the thread count;
// only the echo of -THREADS itself names the count.
TEST(RunZLThreadsTest, SameResultsAndConsoleForEveryThreadCount) {
  TTempDir dir;
  TSmallRandom next(424242);
  std::string targetList;
  std::vector<std::string> targets;
  for (int t = 0; t < 4; ++t) {
    // Large enough together with the probes to be searched by several threads.
    const std::string target = RandomBases(9000 + 1500 * t, next);
    targets.push_back(target);
    const std::string name = std::string("target") + std::to_string(t) + ".fa";
    dir.Write(name, std::string(">target ") + std::to_string(t) + "\n" + target + "\n");
    targetList += name + "\n";
  }
  targetList += "missing.fa\n";  // an unreadable target keeps its place
  dir.Write("targets.txt", targetList);
  std::string probes;
  for (int k = 0; k < 150; ++k) {
    std::string probe = SampledProbe(targets, 12, 19, next);
    if (k % 37 == 5) probe.insert(0, 1, 'X');
    if (k % 53 == 9) probe.insert(0, 1, 'E');
    if (k == 20) probe[3] = 'N';
    probes += probe + "\n";
  }
  dir.Write("probes.txt", probes);
  for (const char* format : {"reduced", "original"}) {
    std::string firstResults;
    std::string firstConsole;
    for (const char* threads : {"1", "2", "7"}) {
      const TCommandResult result =
          RunCommand({ZL5CMDL_EXE, "-PROBEFILE", "probes.txt", "-TARGETLIST", "targets.txt", "-OUTFILE", "r.txt",
                      "-MISMATCHES", "2", "-STRAND", "both", "-GCUTOFF", "1000", "-RESULTSFORMAT", format,
                      "-THREADS", threads},
                     dir.Path());
      const std::string results = ReadWholeFile(dir.Path() / "r.txt");
      const std::string console =
          std::regex_replace(result.Output, std::regex("-THREADS +[0-9]+"), "-THREADS n");
      EXPECT_THAT(result.Output, HasSubstr(std::string("-THREADS ") + threads));
      if (firstResults.empty()) {
        firstResults = results;
        firstConsole = console;
        EXPECT_GT(std::count(results.begin(), results.end(), '\n'), 150) << "too few records to compare";
        continue;
      }
      EXPECT_EQ(results, firstResults) << format << ", " << threads << " threads";
      EXPECT_EQ(console, firstConsole) << format << ", " << threads << " threads";
    }
  }
}

// Short records are searched side by side, one thread each, and written in order: a database
// file of short records with a few longer ones among them, an empty record, a missing file
// and a one-record file after it give the same results file,
// block index and console at any thread count, in every format, with the target text kept
// (probes with other letters) or packed only, and for a part of the targets.
TEST(RunZLThreadsTest, ShortRecordsSideBySideGiveTheSameRunAsOneThread) {
  TTempDir dir;
  TSmallRandom next(2026);
  std::string database;
  std::vector<std::string> bases;
  for (int r = 0; r < 90; ++r) {
    std::size_t length = 200 + next() % 1400;
    if (r % 29 == 7) length = 9000 + next() % 2000;
    if (r == 40) length = 0;
    const std::string record = RandomBases(length, next);
    if (!record.empty()) bases.push_back(record);
    database += ">rec" + std::to_string(r) + " of the database\n";
    for (std::size_t at = 0; at < record.size(); at += 70) database += record.substr(at, 70) + "\n";
  }
  dir.Write("db.fa", database);
  dir.Write("single.fa", ">single\n" + bases[3] + bases[5] + "\n");
  dir.Write("targets.txt", "db.fa\nmissing.fa\nsingle.fa\ndb.fa\n");
  std::string plain;
  std::string mixed;
  for (int k = 0; k < 120; ++k) {
    std::string probe = SampledProbe(bases, 14, 15, next);
    plain += probe + "\n";
    if (k % 31 == 4) probe.insert(0, 1, 'X');
    if (k == 50) probe[2] = 'N';
    mixed += probe + "\n";
  }
  dir.Write("plain.txt", plain);
  dir.Write("mixed.txt", mixed);

  struct TRun {
    const char* probes;
    const char* format;
    std::vector<std::string> extra;
  };
  const std::vector<TRun> runs = {{"plain.txt", "reduced", {}},
                                  {"mixed.txt", "original", {}},
                                  {"mixed.txt", "table", {}},
                                  {"plain.txt", "reduced", {"-TARGETSHARD", "2/3"}}};
  for (const TRun& run : runs) {
    std::string firstResults;
    std::string firstIndex;
    std::string firstConsole;
    int firstStatus = 0;
    for (const char* threads : {"1", "2", "7"}) {
      std::vector<std::string> argv = {ZL5CMDL_EXE, "-PROBEFILE", run.probes, "-TARGETLIST", "targets.txt",
                                       "-OUTFILE",  "r.txt",      "-MISMATCHES", "2",     "-STRAND",
                                       "both",      "-GCUTOFF",   "1000",       "-RESULTSFORMAT", run.format,
                                       "-INDEXFILE", "r.idx",     "-THREADS",   threads};
      argv.insert(argv.end(), run.extra.begin(), run.extra.end());
      const TCommandResult result = RunCommand(argv, dir.Path());
      const std::string results = ReadWholeFile(dir.Path() / "r.txt");
      const std::string index = ReadWholeFile(dir.Path() / "r.idx");
      const std::string console = std::regex_replace(result.Output, std::regex("-THREADS +[0-9]+"), "-THREADS n");
      const std::string what = std::string(run.probes) + ", " + run.format + ", " + threads + " threads" +
                               (run.extra.empty() ? "" : ", a part");
      if (firstResults.empty()) {
        firstResults = results;
        firstIndex = index;
        firstConsole = console;
        EXPECT_GT(std::count(results.begin(), results.end(), '\n'), 200) << "too few lines to compare: " << what;
        EXPECT_THAT(console, HasSubstr("Cannot open file missing.fa")) << what;
        firstStatus = result.ExitStatus;
        continue;
      }
      EXPECT_EQ(result.ExitStatus, firstStatus) << what;
      EXPECT_TRUE(results == firstResults) << what;
      EXPECT_EQ(index, firstIndex) << what;
      EXPECT_EQ(console, firstConsole) << what;
    }
  }
}

// The same run, results file, block index and console, at 1, 2 and 3 threads: a
// database of related records (a probe has sites on most of those of its family; some hold
// runs of N and lower case) searched with many probes, each record searched whole by one
// thread; and a file of short records
// with one long record among them, split among the threads between short ones searched
// whole, and a last record split too, probes with another letter among them (the targets'
// text kept).
TEST(RunZLThreadsTest, DatabasesOfManyRecordsGiveTheSameRunAtEveryThreadCount) {
  TTempDir dir;
  TSmallRandom next(1606);
  const auto fasta = [](const std::string& title, const std::string& bases) {
    std::string record = ">" + title + "\n";
    for (std::size_t at = 0; at < bases.size(); at += 80) record += bases.substr(at, 80) + "\n";
    return record;
  };
  std::vector<std::string> families;
  for (int f = 0; f < 10; ++f) families.push_back(RandomBases(1500, next));
  std::vector<std::string> records;
  std::string database;
  for (int r = 0; r < 300; ++r) {
    std::string record = families[static_cast<std::size_t>(r) % families.size()];
    for (int n = 0; n < 45; ++n) record[next() % record.size()] = "ACGT"[next() & 3U];
    // Runs of N and lower case, kept aside from the packed bases, go with their record.
    if (r % 50 == 9) {
      record.replace(100, 12, std::string(12, 'N'));
      for (std::size_t at = 700; at < 760; ++at) record[at] = static_cast<char>(record[at] - 'A' + 'a');
    }
    database += fasta("seq" + std::to_string(r), record);
    records.push_back(std::move(record));
  }
  dir.Write("db.fa", database);
  std::string mixed;
  for (int r = 0; r < 120; ++r) {
    // Past the length a record is searched whole up to (a mebibase), and past the middle.
    const std::string record =
        r == 70 ? RandomBases((std::size_t{1} << 20) + 4096, next) + records[7] : records[static_cast<std::size_t>(r)];
    mixed += fasta("mixed" + std::to_string(r), record);
  }
  mixed += fasta("last", RandomBases(20000, next) + records[3]);
  dir.Write("mixed.fa", mixed);
  dir.Write("db.txt", "db.fa\n");
  dir.Write("mixed.txt", "mixed.fa\n");
  std::string probes;
  std::string lettered;
  for (int k = 0; k < 2000; ++k) {
    std::string probe = SampledProbe(families, 18, 5, next);
    probes += probe + "\n";
    if (k % 97 == 11) probe[probe.size() / 2] = 'N';
    lettered += probe + "\n";
  }
  dir.Write("probes.txt", probes);
  dir.Write("lettered.txt", lettered);

  const struct {
    const char* targets;
    const char* probes;
    std::size_t minLines;
  } runs[] = {{"db.txt", "probes.txt", 40000}, {"mixed.txt", "lettered.txt", 15000}};
  for (const auto& run : runs) {
    std::string firstResults;
    std::string firstIndex;
    std::string firstConsole;
    for (const char* threads : {"1", "2", "3"}) {
      const TCommandResult result =
          RunCommand({ZL5CMDL_EXE, "-PROBEFILE", run.probes, "-TARGETLIST", run.targets, "-OUTFILE", "r.txt",
                      "-MISMATCHES", "2", "-STRAND", "both", "-GCUTOFF", "1000", "-INDEXFILE", "r.idx", "-THREADS",
                      threads},
                     dir.Path());
      const std::string what = std::string(run.targets) + ", " + threads + " threads";
      EXPECT_EQ(result.ExitStatus, kExitOk) << what;
      const std::string results = ReadWholeFile(dir.Path() / "r.txt");
      const std::string index = ReadWholeFile(dir.Path() / "r.idx");
      const std::string console = std::regex_replace(result.Output, std::regex("-THREADS +[0-9]+"), "-THREADS n");
      if (firstResults.empty()) {
        firstResults = results;
        firstIndex = index;
        firstConsole = console;
        EXPECT_GT(static_cast<std::size_t>(std::count(results.begin(), results.end(), '\n')), run.minLines)
            << "too few lines to compare: " << what;
        continue;
      }
      EXPECT_TRUE(results == firstResults) << what;
      EXPECT_EQ(index, firstIndex) << what;
      EXPECT_EQ(console, firstConsole) << what;
    }
  }
}

// A chromosome-sized one-record file is read by several threads at once, each packing a
// stretch of lines: the results are those of one thread reading it, runs of N, lower case
// and blank lines included.
TEST(RunZLThreadsTest, LongTargetReadInPartsGivesTheSameResults) {
  TTempDir dir;
  TSmallRandom next(99);
  std::string text = ">long target\n";
  std::string bases;
  while (text.size() < (std::size_t{17} << 20)) {
    std::string line(60, 'A');
    for (char& c : line) c = "ACGTACGTACGTACGTacgN"[next() % 20];
    if (next() % 500 == 0) line.assign(next() % 7, ' ');
    text += line + "\n";
    bases += line;
  }
  dir.Write("long.fa", text);
  dir.Write("targets.txt", "long.fa\n");
  std::string probes;
  for (int k = 0; k < 40; ++k) {
    std::string probe = bases.substr(next() * 500 % (bases.size() - 30), 20 + next() % 6);
    // No other letter: the target is read packed only; its N and lower case become mismatches.
    for (char& c : probe)
      if (c != 'A' && c != 'C' && c != 'G' && c != 'T') c = 'A';
    probes += probe + "\n";
  }
  dir.Write("probes.txt", probes);
  std::string firstResults;
  for (const char* threads : {"1", "3"}) {
    const TCommandResult result =
        RunCommand({ZL5CMDL_EXE, "-PROBEFILE", "probes.txt", "-TARGETLIST", "targets.txt", "-OUTFILE", "r.txt",
                    "-MISMATCHES", "3", "-STRAND", "both", "-GCUTOFF", "1000", "-THREADS", threads},
                   dir.Path());
    EXPECT_EQ(result.ExitStatus, kExitOk);
    const std::string results = ReadWholeFile(dir.Path() / "r.txt");
    if (firstResults.empty()) {
      firstResults = results;
      // The header takes 14 lines, the target's title 3; each site is a line.
      EXPECT_GT(std::count(results.begin(), results.end(), '\n'), 17 + 10) << "too few sites to compare";
      continue;
    }
    EXPECT_TRUE(results == firstResults) << threads << " threads";
  }
}

// The bundled example, run as scripts/run-example.sh runs it. Its targets hold the probes at
// known places: fragment_a has probe 0 at 51, probe 2 with one mismatch at 301 and probe 3 at
// 371 on the direct strand, probe 1 over bases 181..200 (so at 221 on the complementary
// strand); fragment_b (260 bases, lower case) has probe 0 over bases 21..40 and probe 3 at
// 121 and 201.
TEST(ExampleRunTest, FindsThePlacedSites) {
  TTempDir dir;
  const std::string results = (dir.Path() / "r.txt").string();
  const TCommandResult result =
      RunCommand({ZL5CMDL_EXE, "-PROBEFILE", "probes.txt", "-TARGETLIST", "targets.txt", "-OUTFILE", results,
                  "-MISMATCHES", "1", "-GCUTOFF", "-8", "-STRAND", "both"},
                 DNASUITE_EXAMPLES_DIR);
  EXPECT_EQ(result.ExitStatus, kExitOk);
  std::vector<std::string> lines = testutil::SplitLines(ReadWholeFile(results));
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = MaskEnergies(line);
  }
  ASSERT_GT(lines.size(), 13u);
  const std::vector<std::string> expected = {
      ">fragment_a synthetic test fragment, 420 bp",
      "420",
      "targets/fragment_a.fa",
      "1\\0\\GATCCTAGGCTTACGGATCA\\51d\\TGATCCGTAAGCCTAGGATC\\G\\",
      "1\\1\\TTGACCGGTAACGCATGCAA\\221c\\TTGCATGCGTTACCGGTCAA\\G\\",
      "1\\2\\CCGTAGTTCAGGACTTAG\\301d\\CTAAGTCCGGAACTACGG\\G\\",
      "1\\3\\ACGGTCATGGCA\\371d\\TGCCATGACCGT\\G\\",
      "1\\4\\XCONTROL\\-1\\XCONTROL\\-150\\",
      "1\\5\\ETRACE\\-1\\ETRACE\\0\\",
      ">fragment_b synthetic, lower case with an N run",
      "260",
      "targets/fragment_b.fa",
      "1\\0\\GATCCTAGGCTTACGGATCA\\221c\\TGATCCGTAAGCCTAGGATC\\G\\",
      "2\\3\\ACGGTCATGGCA\\121d\\TGCCATGACCGT\\G\\201d\\TGCCATGACCGT\\G\\",
      "1\\4\\XCONTROL\\-1\\XCONTROL\\-150\\",
      "1\\5\\ETRACE\\-1\\ETRACE\\0\\",
  };
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 13, lines.end()), expected);
}

}  // namespace
}  // namespace dnasuite
