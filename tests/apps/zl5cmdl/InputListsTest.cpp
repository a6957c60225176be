#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "InputLists.h"
#include "RunCommand.h"

namespace dnasuite {
namespace {

using testutil::TTempDir;

// The same probe file content in every line-end convention, with blank lines (one at the
// start, two between probes, one after the last) and a probe with a trailing blank.
std::string ProbeText(const std::string& eol) {
  return eol + "ACGTACGTAC" + eol + eol + eol + "XTTTT" + eol + "ACGT " + eol + "   " + eol + "EAAA" + eol +
         eol;
}

const TProbes kExpectedProbes = {"ACGTACGTAC", "XTTTT", "ACGT ", "   ", "EAAA"};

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
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    TZLparameters record;
    record.ProbeFile = dir.Write(file.name, file.bytes);
    TProbes probes = {"left over"};
    std::ostringstream out;
    EXPECT_TRUE(ReadProbes(record, probes, out));
    EXPECT_EQ(probes, kExpectedProbes);
    EXPECT_EQ(record.ProbesCount, 5);
    EXPECT_EQ(out.str(), "");
  }
}

TEST(ReadProbesTest, UnreadableFileLeavesNoProbes) {
  TTempDir dir;
  TZLparameters record;
  record.ProbesCount = 9;
  TProbes probes = {"old"};
  std::ostringstream out;
  for (const std::string& name : {(dir.Path() / "absent.txt").string(), dir.Path().string()}) {
    record.ProbeFile = name;
    out.str("");
    EXPECT_FALSE(ReadProbes(record, probes, out));
    EXPECT_EQ(out.str(), "Cannot open file " + name + "\n");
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
      {"cr lf, text kept as written (case, blanks)",
       ">a\r\nacgt \r\nU\r\n>b\r\nAC GT\r\n",
       {"acgt U", "AC GT"},
       {"a", "b"}},
      {"cr, ctrl-z ends the file", ">x\rAAAA\r>y\rCC\x1a>z\rGG\r", {"AAAA", "CC"}, {"x", "y"}},
      {"a > inside a line stays text", ">x\nAC>GT\n", {"AC>GT"}, {"x"}},
      {"only titles", ">a\n>b\n", {}, {}},
      {"plain lines with a title later", "ACGT\n>p\nGGCC\n", {"ACGT", ">p", "GGCC"}, {}},
      {"blank first line is a probe, not empty", "  \n>p\nACGT\n", {"  ", ">p", "ACGT"}, {}},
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

TEST(InputWarningsTest, ProbesWithLettersThatPairWithNothing) {
  EXPECT_EQ(ProbeLettersWarning({"ACGT", "XCONTROL", "Emark", "GGCCAATT"}), "");
  const std::string few = ProbeLettersWarning({"ACGT", "acgt", "XCONTROL", "ACGU", "ACGT ", ""});
  EXPECT_THAT(few, ::testing::StartsWith("Warning: 4 probes hold"));
  EXPECT_THAT(few, ::testing::HasSubstr("pair with nothing"));
  EXPECT_THAT(few,
              ::testing::EndsWith(": probe 1 \"acgt\", probe 3 \"ACGU\", probe 4 \"ACGT \", probe 5 \"\"."));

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
  EXPECT_FALSE(ReadDNAList(record, out));
  EXPECT_EQ(out.str(), "Cannot open file " + record.DNAListFileName + "\n");
  EXPECT_EQ(record.DNAFileList.size(), 4u);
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
