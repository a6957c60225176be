// zl5cmdl on target files that are not what they seem: FASTQ files, byte-order marks, first
// lines that are no title. Each must give its message, its status and its blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZlBench.h"

namespace dnasuite::hostile {
namespace {

// Reads whose quality lines begin with ">", as Phred scores of 29 do: counted as FASTA, each
// would start a record.
const std::string kReads =
    "@read1 sample\n" + kProbe + "\n+\n>>>>>>>>>>>>>>>>>>>>\n@read2\nACGTACGTAC\n+\n>>>>>IIIII\n";
const std::string kFastqMessage = "FASTQ (its first line begins with @ and its third with +), not FASTA";
const std::string kMark = "\xEF\xBB\xBF";

// The body of a run on reads.fq (refused) and then a.fa.
void ExpectReadsRefused(const std::vector<std::string>& body) {
  std::vector<std::string> expected = {"", "0", "reads.fq"};
  const std::vector<std::string> fragment = FragmentBlock({kExactRecord});
  expected.insert(expected.end(), fragment.begin(), fragment.end());
  EXPECT_EQ(body, expected);
}

TCase FastqCase(const char* name, const std::string& bytes) {
  return {.Name = name,
          .Setup =
              [bytes](const TZlBench& b) {
                b.Write("reads.fq", bytes);
                b.Write("targets.txt", "reads.fq\na.fa\n");
              },
          .Status = 1,
          .Messages = {"2 target sequences to read...\n", "Target file reads.fq: " + kFastqMessage +
                                                              "; not searched\nProcessing target 1 ...  OK \n"
                                                              "Processing target 2 ...  OK \n"},
          .CheckBody = ExpectReadsRefused,
          .Warnings = {"zl5cmdl: Target file not searched 'reads.fq': " + kFastqMessage + "\n"}};
}

// a.fa, the bench's target, rewritten by edit.
std::function<void(const TZlBench&)> FragmentAs(std::function<std::string(const std::string&)> edit) {
  return [edit](const TZlBench& b) { b.Write("a.fa", edit(ReadWholeFile(b.Work() / "a.fa"))); };
}

std::vector<TCase> TargetCases() {
  std::vector<TCase> cases = {
      FastqCase("FASTQ target", kReads),
      FastqCase("FASTQ target with CR LF line ends", "@r1\r\nACGT\r\n+r1\r\n>>>>\r\n"),
      FastqCase("gzip-compressed FASTQ target", testutil::Gzip(kReads)),
      FastqCase("FASTQ target after a byte-order mark", kMark + kReads),
      {.Name = "target starting with @ whose third line is no + line",
       .Setup = [](const TZlBench& b) { b.Write("a.fa", "@not reads\nTTTT" + kProbe + "\nACGT\n"); },
       .Status = 0,
       .Messages = {"Processing target 1 ...  OK \n"},
       .CheckBody =
           [](const auto& body) {
             EXPECT_EQ(body, (std::vector<std::string>{"@not reads", "28", "a.fa",
                                                       kExactRecord.substr(0, 4) + kProbe +
                                                           "\\5d\\TGATCCGTAAGCCTAGGATC\\-25.78\\"}));
           },
       .Warnings = {"Warning: the first line of target file a.fa does not begin with >: it is read as the "
                    "title of the first "
                    "target, not as bases.\n"}},
      // A byte-order mark is no part of the title, nor of the count.
      {.Name = "target opening with a byte-order mark",
       .Setup = FragmentAs([](const std::string& text) { return kMark + text; }),
       .Status = 0,
       .Messages = {"1 target sequences to read...\n"},
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); }},
      {.Name = "gzip-compressed target opening with a byte-order mark",
       .Setup = FragmentAs([](const std::string& text) { return testutil::Gzip(kMark + text); }),
       .Status = 0,
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); }},
      // A first line that is no title: read as one all the same, and pointed out.
      {.Name = "target whose first line is bases",
       .Setup = FragmentAs([](const std::string& text) { return text.substr(text.find('\n') + 1); }),
       .Status = 0,
       .Messages = {"Processing target 1 ...  OK \n"},
       .CheckBody =
           [](const auto& body) {
             // The first line of 70 bases, the only site among them, is the title.
             ASSERT_EQ(body.size(), 3u);
             EXPECT_THAT(body[0], ::testing::HasSubstr(kProbe));
             EXPECT_EQ(body[1], "350");
           },
       .Warnings = {"Warning: the first line of target file a.fa does not begin with >: it is read as the "
                    "title of the first "
                    "target, not as bases.\n"}},
      {.Name = "target opening with an empty line",
       .Setup = FragmentAs([](const std::string& text) { return "\n" + text; }),
       .Status = 0,
       .Messages = {"2 target sequences to read...\n"},
       .CheckBody =
           [](const auto& body) {
             std::vector<std::string> expected = {"", "0", "a.fa"};
             const std::vector<std::string> fragment = FragmentBlock({kExactRecord});
             expected.insert(expected.end(), fragment.begin(), fragment.end());
             EXPECT_EQ(body, expected);
           },
       .Warnings =
           {"Warning: the first line of target file a.fa is empty: it is read as the title of an empty first "
            "target.\n"}},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Targets, ZlHostile, ::testing::ValuesIn(TargetCases()), TCaseName());

// The table names each target by the first word of its title: a byte-order mark before the
// first one would make it another name.
TEST(ZlTargetsHostile, ByteOrderMarkLeavesTheFirstTargetsName) {
  TZlBench bench;
  bench.Write("a.fa", kMark + ">chr1 first\nTT" + kProbe + "\n>chr2\nAAA" + kProbe + "\n");
  const TCommandResult run = RunCommand({bench.Exe().string(), "-PROBEFILE", "probes.txt", "-TARGETLIST",
                                         "targets.txt", "-OUTFILE", "sites.tsv", "-RESULTSFORMAT", "table"},
                                        bench.Work());
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  const std::string table = ReadWholeFile(bench.Work() / "sites.tsv");
  EXPECT_THAT(table, ::testing::HasSubstr("\n1\tchr1\t0\t.\t" + kProbe + "\td\t3\t22\t"));
  EXPECT_THAT(table, ::testing::HasSubstr("\n2\tchr2\t0\t.\t" + kProbe + "\td\t4\t23\t"));
}

}  // namespace
}  // namespace dnasuite::hostile
