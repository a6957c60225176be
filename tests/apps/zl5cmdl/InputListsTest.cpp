#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "InputLists.h"
#include "common/GzipText.h"
#include "common/RunCommand.h"

namespace dnasuite {
namespace {

using testutil::TTempDir;

// The same probe file content in every line-end convention, with blank lines (one at the
// start, two between probes, one after the last), a line of blanks and probes with blanks
// and tabs around them (a copy from a spreadsheet).
std::string ProbeText(const std::string& eol) {
  return eol + "ACGTACGTAC" + eol + eol + eol + "XTTTT" + eol + "ACGT \t" + eol + "   " + eol + " \tEAAA" + eol +
         eol;
}

const TProbes kExpectedProbes = {"ACGTACGTAC", "XTTTT", "ACGT", "EAAA"};

TEST(ReadProbesTest, EveryLineEndGivesTheSameProbes) {
  TTempDir dir;
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"lf", ProbeText("\n")},
      {"cr", ProbeText("\r")},
      {"crlf", ProbeText("\r\n")},
      {"no_final_eol", "ACGTACGTAC\nXTTTT\r\nACGT \r   \n\nEAAA"},
      {"ctrl_z", ProbeText("\r\n") + "\x1a" + "GGGG\r\n"},
      {"byte-order mark", "\xEF\xBB\xBF" + ProbeText("\r\n")},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    TZLparameters record;
    record.ProbeFile = dir.Write(file.name, file.bytes);
    TProbes probes = {"left over"};
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_TRUE(ReadProbes(record, probes, out, &errors));
    EXPECT_EQ(probes, kExpectedProbes);
    EXPECT_EQ(record.ProbesCount, 4);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(errors.str(), "");
  }
}

TEST(ReadProbesTest, UnreadableFileLeavesNoProbes) {
  TTempDir dir;
  TZLparameters record;
  record.ProbesCount = 9;
  TProbes probes = {"old"};
  std::ostringstream out;
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {{(dir.Path() / "absent.txt").string(), "No such file or directory"},
               {dir.Path().string(), "Is a directory"}};
  for (const auto& c : cases) {
    record.ProbeFile = c.name;
    out.str("");
    std::ostringstream errors;
    const TProbeFileRead read = ReadProbes(record, probes, out, &errors);
    EXPECT_FALSE(read);
    EXPECT_FALSE(read.Opened);
    EXPECT_EQ(out.str(), "Cannot open file " + c.name + "\n");
    EXPECT_EQ(errors.str(), "zl5cmdl: Cannot open probe file '" + c.name + "': " + c.reason + "\n");
    EXPECT_TRUE(probes.empty());
    EXPECT_EQ(record.ProbesCount, 0);
  }
}

// A file whose first non-empty line is a title is read as FASTA records; anything else as
// one probe per line, with no names even when later lines begin with ">".
TEST(ReadProbesTest, FastaRecordsGiveNamedProbes) {
  TTempDir dir;
  const struct {
    const char* name;
    std::string bytes;
    TProbes probes;
    std::vector<std::string> names;
  } cases[] = {
      {"lf, multi-line record, no text, empty and tab-separated titles",
       "\n\n>p1 first probe\nACGT\nTTGG\n\n>skipped\n>\nCCCC\n>\tp3\tx\nGG\n",
       {"ACGTTTGG", "CCCC", "GG"},
       {"p1", "", "p3"}},
      {"cr lf, letter case kept, blanks and tabs around lines dropped",
       ">a\r\nacgt \r\n\tU\r\n>b\r\n ACGT\t\r\n",
       {"acgtU", "ACGT"},
       {"a", "b"}},
      {"cr, ctrl-z ends the file", ">x\rAAAA\r>y\rCC\x1a>z\rGG\r", {"AAAA", "CC"}, {"x", "y"}},
      {"a > inside a line stays text", ">x\nAC>GT\n", {"AC>GT"}, {"x"}},
      {"only titles", ">a\n>b\n", {}, {}},
      {"plain lines with a title later", "ACGT\n>p\nGGCC\n", {"ACGT", ">p", "GGCC"}, {}},
      {"a line of blanks before the first title is empty", "  \n>p\nACGT\n", {"ACGT"}, {"p"}},
      {"a title with a blank before it", " >p q\nACGT\n", {"ACGT"}, {"p"}},
      // An editor's byte-order mark would otherwise hide the first title and its name.
      {"byte-order mark", "\xEF\xBB\xBF>first\nACGT\n>second\nGGCC\n", {"ACGT", "GGCC"}, {"first", "second"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TZLparameters record;
    record.ProbeNames = {"left over"};
    record.ProbeFile = dir.Write("probes", c.bytes);
    TProbes probes;
    std::ostringstream out;
    EXPECT_TRUE(ReadProbes(record, probes, out));
    EXPECT_EQ(probes, c.probes);
    EXPECT_EQ(record.ProbeNames, c.names);
    EXPECT_EQ(record.ProbesCount, static_cast<std::int32_t>(c.probes.size()));
    EXPECT_EQ(out.str(), "");
  }
}

// A blank or tab inside a probe would shift the table format's columns, a backslash split a
// field of the other formats: such a probe stops the reading, naming the file and the line
// (counted as an editor counts them, CR LF one line end).
TEST(ReadProbesTest, ProbeHoldingABlankTabBackslashOrControlCharacterIsRefused) {
  TTempDir dir;
  const struct {
    const char* name;
    std::string bytes;
    int line;
    std::string quoted;
    const char* what;
  } cases[] = {
      {"blank inside", "ACGT\r\n\r\nAC GT\r\n", 3, "\"AC GT\"", "a blank"},
      {"tab inside, after trimming", "ACGT\n\tAC\tGT \n", 2, "\"AC\\x09GT\"", "a tab"},
      {"backslash", "\rACGT\rA\\C\r", 3, "\"A\\C\"", "a backslash"},
      {"control character", "AC\x01GT\n", 1, "\"AC\\x01GT\"", "a control character"},
      {"NUL", std::string("ACGT\nAC\0GT\n", 11), 2, "\"AC\\x00GT\"", "a control character"},
      {"delete", "AC\x7fGT\n", 1, "\"AC\\x7FGT\"", "a control character"},
      {"in a FASTA record", ">p1\nACGT\n>p2 with blanks in its title\nACGT\nGG CC\n", 5, "\"GG CC\"", "a blank"},
      {"blank after a byte-order mark", "\xEF\xBB\xBF" "A C\n", 1, "\"A C\"", "a blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TZLparameters record;
    record.ProbeFile = dir.Write("probes", c.bytes);
    TProbes probes;
    std::ostringstream out;
    std::ostringstream errors;
    const TProbeFileRead read = ReadProbes(record, probes, out, &errors);
    EXPECT_FALSE(read);
    EXPECT_TRUE(read.Opened);
    EXPECT_TRUE(read.Refused);
    EXPECT_TRUE(probes.empty());
    EXPECT_TRUE(record.ProbeNames.empty());
    EXPECT_EQ(record.ProbesCount, 0);
    const std::string why = "the probe " + c.quoted + " holds " + c.what +
                            "; a probe is one word of letters, without blanks, tabs, backslashes or control "
                            "characters";
    EXPECT_EQ(out.str(), "Error: Probe file " + record.ProbeFile + ", line " + std::to_string(c.line) + ": " +
                             why + ".\n");
    EXPECT_EQ(errors.str(), "zl5cmdl: Bad probe on line " + std::to_string(c.line) + " of the probe file '" +
                                record.ProbeFile + "': " + why + "\n");
  }
}

TEST(InputWarningsTest, ProbesWithLettersThatPairWithNothing) {
  // Lower-case letters pair like upper-case ones; control probes start with X or E in either case.
  EXPECT_EQ(ProbeLettersWarning({"ACGT", "XCONTROL", "Emark", "GGCCAATT", "acgt", "GgCc", "xcontrol", "e"}), "");
  const std::string few = ProbeLettersWarning({"ACGT", "acgn", "XCONTROL", "ACGU", "ACGT ", ""});
  EXPECT_THAT(few, ::testing::StartsWith("Warning: 4 probes hold"));
  EXPECT_THAT(few, ::testing::HasSubstr("pair with nothing"));
  EXPECT_THAT(few,
              ::testing::EndsWith(": probe 1 \"acgn\", probe 3 \"ACGU\", probe 4 \"ACGT \", probe 5 \"\"."));

  // Only the first five are listed; unprintable bytes are escaped and long probes cut.
  TProbes many(8, "ACGN");
  many[0] = std::string("A\tC\x01") + std::string(60, 'A');
  const std::string listed = ProbeLettersWarning(many);
  EXPECT_THAT(listed, ::testing::StartsWith("Warning: 8 probes hold"));
  EXPECT_THAT(listed, ::testing::HasSubstr("probe 0 \"A\\x09C\\x01" + std::string(36, 'A') + "...\""));
  EXPECT_THAT(listed, ::testing::HasSubstr("probe 4 \"ACGN\", and 3 more."));
  EXPECT_THAT(listed, ::testing::Not(::testing::HasSubstr("probe 5")));
  EXPECT_EQ(listed.find('\n'), std::string::npos);
}

// Read as IUPAC, the ambiguity letters (either case) are no cause for a warning; U, X, a
// blank or another byte still is.
TEST(InputWarningsTest, IupacLettersOnlyWarnedAboutWhenNotReadThatWay) {
  const TProbes probes = {"GTGYCAGCMGCCGCGGTAA", "ggactacnvgggtwtctaat", "ACGTRYSWKMBDHVN"};
  EXPECT_EQ(ProbeLettersWarning(probes, true), "");
  EXPECT_THAT(ProbeLettersWarning(probes), ::testing::StartsWith("Warning: 3 probes hold"));
  const std::string rest = ProbeLettersWarning({"ACGU", "ACGN", "ACXT", "ACG T", "ACGT"}, true);
  EXPECT_THAT(rest, ::testing::StartsWith("Warning: 3 probes hold"));
  EXPECT_THAT(rest, ::testing::EndsWith(": probe 0 \"ACGU\", probe 2 \"ACXT\", probe 3 \"ACG T\"."));
}

TEST(InputWarningsTest, TargetListThatReadsLikeASequenceFile) {
  TTempDir dir;
  const std::string existing = dir.Write("ACGTACGTACGT", ">title\nACGT\n");
  const struct {
    std::string first;
    const char* warning;  // nullptr for none
  } cases[] = {
      {">chr1 E. coli", "reads like the title line of a sequence file"},
      {"ACGTACGTACGTNNNNacgt", "reads like a line of bases"},
      {"targets/chr1.fa", nullptr},
      {"ACGTACG", nullptr},  // short words may be file names
      {existing, nullptr},   // an existing file is a path whatever it looks like
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    TZLparameters record;
    record.DNAListFileName = "list.txt";
    record.DNAFileList = {c.first, "other.fa"};
    const std::optional<std::string> warning = TargetListWarning(record);
    if (!c.warning) {
      EXPECT_FALSE(warning);
      continue;
    }
    ASSERT_TRUE(warning);
    EXPECT_THAT(*warning, ::testing::StartsWith("Warning: the first line of the target list list.txt"));
    EXPECT_THAT(*warning, ::testing::HasSubstr(c.warning));
  }
  EXPECT_FALSE(TargetListWarning(TZLparameters{}));
}

TEST(FirstTitleWordTest, WordsSeparatedByBlanksOrTabs) {
  const struct {
    const char* title;
    const char* word;
  } cases[] = {{">chr1 x", "chr1"}, {"> chr1 x", "chr1"}, {">\tchr1\tx", "chr1"}, {">", ""},
               {">   ", ""},        {"chr2", "chr2"},     {">a>b c", "a>b"}};
  for (const auto& c : cases) EXPECT_EQ(FirstTitleWord(c.title), c.word) << c.title;
}

TEST(ReadDNAListTest, AppendsPathsVerbatimDuplicatesIncluded) {
  TTempDir dir;
  TZLparameters record;
  record.DNAFileList = {"first.fa"};
  record.DNAListFileName = dir.Write("targets",
                                     "a.fa\r\n\r\nsub dir/b.fa\ra.fa\n\x1a"
                                     "c.fa\n");
  std::ostringstream out;
  EXPECT_TRUE(ReadDNAList(record, out));
  EXPECT_EQ(record.DNAFileList, (std::vector<std::string>{"first.fa", "a.fa", "sub dir/b.fa", "a.fa"}));

  record.DNAListFileName = (dir.Path() / "none").string();
  std::ostringstream errors;
  EXPECT_FALSE(ReadDNAList(record, out, &errors));
  EXPECT_EQ(out.str(), "Cannot open file " + record.DNAListFileName + "\n");
  EXPECT_EQ(errors.str(),
            "zl5cmdl: Cannot open target list '" + record.DNAListFileName + "': No such file or directory\n");
  EXPECT_EQ(record.DNAFileList.size(), 4u);
}

// A sequence file given as the target list (a genome, plain or compressed) is searched itself,
// with a note, instead of each of its lines being taken for a path; a list whose first line
// names an existing file stays a list, whatever that line looks like.
TEST(ReadDNAListTest, SequenceFileGivenAsTheListIsTheOnlyTarget) {
  TTempDir dir;
  // Relative paths are resolved against the working folder: the list's folder, for the test.
  struct TWorkIn {
    std::filesystem::path Before = std::filesystem::current_path();
    explicit TWorkIn(const std::filesystem::path& dir) { std::filesystem::current_path(dir); }
    ~TWorkIn() { std::filesystem::current_path(Before); }
  } workIn(dir.Path());
  dir.Write(">odd name", "x\n");
  const std::string titled = ">odd name";
  const std::string genome = ">chr1 E. coli\nACGTACGTACGT\nACGT\n>plasmid\nGGCC\n";
  const struct {
    const char* name;
    std::string bytes;
    bool sequence;
  } cases[] = {
      {"FASTA", genome, true},
      {"gzip-compressed FASTA", testutil::Gzip(genome), true},
      {"FASTA with a byte-order mark and CR LF", "\xEF\xBB\xBF" ">chr1\r\nACGT\r\n", true},
      {"a title longer than any path, with no line end", ">" + std::string(70000, 'A'), true},
      {"a title alone", ">", true},
      {"a list whose first line is an existing file", titled + "\nb.fa\n", false},
      {"gzip-compressed list", testutil::Gzip("a.fa\nb.fa\n"), false},
      {"list with a byte-order mark", "\xEF\xBB\xBF" "a.fa\r\nb.fa\r\n", false},
      {"a list whose first line is empty", "\n>chr1\nACGT\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TZLparameters record;
    record.DNAListFileName = dir.Write("list", c.bytes);
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_TRUE(ReadDNAList(record, out, &errors));
    EXPECT_EQ(out.str(), "");
    if (c.sequence) {
      EXPECT_EQ(record.DNAFileList, std::vector<std::string>{record.DNAListFileName});
      EXPECT_EQ(errors.str(), "zl5cmdl: Note: the target list '" + record.DNAListFileName +
                                  "' reads as a sequence file (its first line is a title, not a path), so it is "
                                  "searched as the only target file; -TARGETLIST names a file listing the paths "
                                  "of the target files, one per line.\n");
      EXPECT_FALSE(TargetListWarning(record));
    } else {
      EXPECT_GT(record.DNAFileList.size(), 1u);
      EXPECT_NE(record.DNAFileList.front(), record.DNAListFileName);
      EXPECT_FALSE(record.DNAFileList.front().starts_with("\xEF")) << "the byte-order mark is no part of a path";
      EXPECT_EQ(errors.str(), "");
    }
  }
}

// A list of many files is counted by several threads side by side, each file whole (a large
// one in parts by them all): the counts come back in list order, whatever the thread count,
// unreadable entries (missing, a folder) marked as such.
TEST(ScanTargetsTest, FilesCountedSideBySideComeBackInListOrder) {
  TTempDir dir;
  std::vector<std::string> paths;
  std::vector<std::int64_t> records;
  for (int k = 0; k < 40; ++k) {
    std::string text;
    for (int r = 0; r <= k % 5; ++r) text.append(">r").append(std::to_string(r)).append("\nACGT\n");
    std::string name = std::to_string(k);
    name.insert(0, 1, 'f');
    name += ".fa";
    paths.push_back(dir.Write(name, text));
    records.push_back(k % 5 + 1);
  }
  paths.insert(paths.begin() + 7, (dir.Path() / "missing.fa").string());
  records.insert(records.begin() + 7, -1);
  paths.insert(paths.begin() + 20, dir.Path().string());
  records.insert(records.begin() + 20, -1);
  // Large enough to be counted by all the threads at once.
  std::string large;
  const std::string record = ">rec\n" + std::string(4000, 'A') + "\n";
  while (large.size() < (std::size_t{65} << 20)) large += record;
  paths.insert(paths.begin() + 30, dir.Write("large.fa", large));
  records.insert(records.begin() + 30, static_cast<std::int64_t>(large.size() / 4006));
  for (const std::int32_t threads : {1, 2, 5}) {
    SCOPED_TRACE(threads);
    const std::vector<TTargetFile> targets = ScanTargets(paths, threads);
    ASSERT_EQ(targets.size(), paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k) {
      EXPECT_EQ(targets[k].Path, paths[k]);
      EXPECT_EQ(targets[k].Readable, records[k] > 0) << paths[k];
      EXPECT_EQ(targets[k].Records, records[k] > 0 ? records[k] : 1) << paths[k];
    }
  }
}

}  // namespace
}  // namespace dnasuite
