// zl5cmdl's front end as a new user meets it: probes copied from a spreadsheet, a genome given
// where its list belongs, a mistyped parameter, standard output sent to a log, too little
// memory. Each case gives its message, its status, its standard-error lines and nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZlBench.h"

namespace dnasuite::hostile {
namespace {

std::vector<TCase> FrontCases() {
  const auto exactOnly = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); };
  const std::string refusedTail =
      "; a probe is one word of letters, without blanks, tabs, backslashes or control characters";
  std::vector<TCase> cases = {
      // Probes as a spreadsheet or an editor leaves them.
      {"probe with a blank, a tab and CR LF after it",
       [](const TZlBench& b) { b.Write("probes.txt", kProbe + " \t\r\n"); },
       {},
       0,
       {"1 probes read ..."},
       "results.txt",
       exactOnly},
      {"probe with blanks before it and a line of blanks after it",
       [](const TZlBench& b) { b.Write("probes.txt", "  " + kProbe + "\n \t \n"); },
       {},
       0,
       {"1 probes read ..."},
       "results.txt",
       exactOnly},
      {"FASTA probe file with blanks after its lines",
       [](const TZlBench& b) { b.Write("probes.txt", ">p1 \r\nGATCCTAGGC \r\n TTACGGATCA\t\r\n"); },
       {},
       0,
       {"1 probes read ..."},
       "results.txt",
       exactOnly},
      {"probe with a tab inside: the table's columns would shift",
       [](const TZlBench& b) { b.Write("probes.txt", kProbe + "\nGATCC\tTAGGC\n"); },
       {"-RESULTSFORMAT", "table"},
       2,
       {"Error: Probe file probes.txt, line 2: the probe \"GATCC\\x09TAGGC\" holds a tab" + refusedTail + ".\n"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Bad probe on line 2 of the probe file 'probes.txt': the probe \"GATCC\\x09TAGGC\" holds a tab" +
        refusedTail + "\n"}},
      {"probe with a backslash in a FASTA record: the reduced format's fields would split",
       [](const TZlBench& b) { b.Write("probes.txt", ">p1\r\nGATCC\r\nTA\\GGC\r\n"); },
       {},
       2,
       {"Error: Probe file probes.txt, line 3: the probe \"TA\\GGC\" holds a backslash"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Bad probe on line 3 of the probe file 'probes.txt'"}},
      {"probe with a blank inside",
       [](const TZlBench& b) { b.Write("probes.txt", "GATCCTAGGC TTACGGATCA\n"); },
       {},
       2,
       {"Error: Probe file probes.txt, line 1: the probe \"GATCCTAGGC TTACGGATCA\" holds a blank"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Bad probe on line 1 of the probe file 'probes.txt'"}},
      {"probe in mixed case",
       [](const TZlBench& b) { b.Write("probes.txt", "GATCctaggcTTACGGATCA\n"); },
       {},
       0,
       {},
       "results.txt",
       [](const auto& body) {
         EXPECT_EQ(body, FragmentBlock({"1\\0\\GATCctaggcTTACGGATCA\\51d\\TGATCCGTAAGCCTAGGATC\\-25.78\\"}));
       }},
      {"lower-case control probe",
       [](const TZlBench& b) { b.Write("probes.txt", "xctrl\n"); },
       {},
       0,
       {},
       "results.txt",
       [](const auto& body) { EXPECT_EQ(body, FragmentBlock({"1\\0\\xctrl\\-1\\xctrl\\-150\\"})); }},
      // A genome given where its list belongs: searched as the only target, with a note.
      {"FASTA file given as the target list",
       nullptr,
       {"-TARGETLIST", "a.fa"},
       0,
       {"1 target sequences to read...\n1 probes read ...\nProcessing target 1 ...  OK \nFinished! ... \n"},
       "results.txt",
       exactOnly,
       false,
       {"zl5cmdl: Note: the target list 'a.fa' reads as a sequence file (its first line is a title, not a path), "
        "so it is searched as the only target file"}},
      {"gzip-compressed FASTA file given as the target list",
       [](const TZlBench& b) { b.Write("a.fa.gz", testutil::Gzip(ReadFile(b.Work() / "a.fa"))); },
       {"-TARGETLIST", "a.fa.gz"},
       0,
       {"1 target sequences to read...\n"},
       "results.txt",
       [](const auto& body) {
         std::vector<std::string> expected = FragmentBlock({kExactRecord});
         expected[2] = "a.fa.gz";
         EXPECT_EQ(body, expected);
       },
       false,
       {"zl5cmdl: Note: the target list 'a.fa.gz' reads as a sequence file"}},
      // A mistyped name: the closest known one on standard error.
      {"-MISMATCH for -MISMATCHES",
       nullptr,
       {"-MISMATCH", "2"},
       2,
       {"-MISMATCH...error\n"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Unknown parameter '-MISMATCH': did you mean -MISMATCHES?\n"}},
      {"a name close to none",
       nullptr,
       {"-COLOUR", "red"},
       2,
       {"-COLOUR...error\n"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Unknown parameter '-COLOUR'\n"}},
      {"a missing probe file, said on standard error with the reason",
       nullptr,
       {"-PROBEFILE", "probes.tx"},
       1,
       {"Cannot open file probes.tx\n"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Cannot open probe file 'probes.tx': No such file or directory\n"}},
      // Too little memory, or no thread to be had: said with what the run was doing.
      {"probe file larger than the memory allowed (ulimit -v)",
       [](const TZlBench& b) { WriteSparse(b, "probes.txt", kProbe + "\n", std::uint64_t{1} << 30, "\n"); },
       {},
       1,
       {"Error: Stopped while reading the probe file probes.txt: not enough memory\n"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Stopped while reading the probe file 'probes.txt': not enough memory\n"},
       {},
       std::uint64_t{256} << 20,
       true},
      {"threads to count 40 target files beyond the memory allowed (ulimit -v)",
       [](const TZlBench& b) {
         std::string list;
         for (int k = 0; k < 40; ++k) {
           std::string name = std::to_string(k);
           name.insert(0, 1, 'f');  // not "f" + ...: a false alarm of GCC 12's -Wrestrict
           name += ".fa";
           b.Write(name, ReadFile(b.Work() / "a.fa"));
           list += name + "\n";
         }
         b.Write("targets.txt", list);
       },
       {"-THREADS", "40"},
       0,
       {"40 target sequences to read", "Processing target 40 ...  OK \n", "Finished!"},
       "results.txt",
       nullptr,
       false,
       {"threads could not be started"},
       {},
       std::uint64_t{200} << 20},
      // The threads of the search could not all be started: the run goes on with those that
      // did, never hung.
      {"threads to search one target beyond the memory allowed (ulimit -v)",
       nullptr,
       {"-THREADS", "40"},
       0,
       {"Processing target 1 ...  OK \n", "Finished!"},
       "results.txt",
       [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); },
       false,
       {"threads could not be started"},
       {},
       std::uint64_t{200} << 20},
  };
  return cases;
}

TEST(ZlFrontHostile, EveryCaseGivesItsMessageStatusAndNothingElse) { RunCases(FrontCases()); }

}  // namespace
}  // namespace dnasuite::hostile
