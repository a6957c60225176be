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

// Builds the front-end cases; each one's Setup writes over files in the bench's work folder
// (probes.txt, targets.txt, copies of a.fa) before the run, and a case without Setup runs on what
// the bench already holds there.
std::vector<TCase> FrontCases() {
  // The body must be exactly the fragment block with its one exact record, so blanks, tabs, CR LF,
  // leading spaces or a FASTA layout around the probe must change nothing in the results.
  const auto exactOnly = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); };
  // Shared by the message on standard output and the warning on standard error, so the two texts
  // stay word for word alike; in both, the tab is shown as \x09.
  const std::string refusedTail =
      "; a probe is one word of letters, without blanks, tabs, backslashes or control characters";
  // Each entry is a TCase with designated initializers; a field left out keeps the default TCase
  // gives it.
  std::vector<TCase> cases = {
      // Probes as a spreadsheet or an editor leaves them.
      {.Name = "probe with a blank, a tab and CR LF after it",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", kProbe + " \t\r\n"); },
       .Status = 0,
       .Messages = {"1 probes read ..."},
       .CheckBody = exactOnly},
      {.Name = "probe with blanks before it and a line of blanks after it",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", "  " + kProbe + "\n \t \n"); },
       .Status = 0,
       .Messages = {"1 probes read ..."},
       .CheckBody = exactOnly},
      {.Name = "FASTA probe file with blanks after its lines",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", ">p1 \r\nGATCCTAGGC \r\n TTACGGATCA\t\r\n"); },
       .Status = 0,
       .Messages = {"1 probes read ..."},
       .CheckBody = exactOnly},
      {.Name = "probe with a tab inside: the table's columns would shift",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", kProbe + "\nGATCC\tTAGGC\n"); },
       .Args = {"-RESULTSFORMAT", "table"},
       .Status = 2,
       .Messages = {"Error: Probe file probes.txt, line 2: the probe \"GATCC\\x09TAGGC\" holds a tab" +
                    refusedTail + ".\n"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Bad probe on line 2 of the probe file 'probes.txt': the probe "
                    "\"GATCC\\x09TAGGC\" holds a tab" +
                    refusedTail + "\n"}},
      {.Name = "probe with a backslash in a FASTA record: the reduced format's fields would split",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", ">p1\r\nGATCC\r\nTA\\GGC\r\n"); },
       .Status = 2,
       .Messages = {"Error: Probe file probes.txt, line 3: the probe \"TA\\GGC\" holds a backslash"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Bad probe on line 3 of the probe file 'probes.txt'"}},
      {.Name = "probe with a blank inside",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", "GATCCTAGGC TTACGGATCA\n"); },
       .Status = 2,
       .Messages =
           {"Error: Probe file probes.txt, line 1: the probe \"GATCCTAGGC TTACGGATCA\" holds a blank"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Bad probe on line 1 of the probe file 'probes.txt'"}},
      {.Name = "probe in mixed case",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", "GATCctaggcTTACGGATCA\n"); },
       .Status = 0,
       .CheckBody =
           [](const auto& body) {
             // The record prints the probe as it was typed, in mixed case, while the paired site
             // is the upper-case reverse complement of GATCCTAGGCTTACGGATCA, the same record the
             // all-lower-case case expects.
             EXPECT_EQ(body,
                       FragmentBlock({"1\\0\\GATCctaggcTTACGGATCA\\51d\\TGATCCGTAAGCCTAGGATC\\-25.78\\"}));
           }},
      {.Name = "lower-case control probe",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", "xctrl\n"); },
       .Status = 0,
       .CheckBody =
           [](const auto& body) { EXPECT_EQ(body, FragmentBlock({"1\\0\\xctrl\\-1\\xctrl\\-150\\"})); }},
      // A genome given where its list belongs: searched as the only target, with a note.
      {.Name = "FASTA file given as the target list",
       .Args = {"-TARGETLIST", "a.fa"},
       .Status = 0,
       .Messages = {"1 target sequences to read...\n1 probes read ...\nProcessing target 1 ...  OK "
                    "\nFinished! ... \n"},
       .CheckBody = exactOnly,
       .Warnings = {"zl5cmdl: Note: the target list 'a.fa' reads as a sequence file (its first line is a "
                    "title, not a path), "
                    "so it is searched as the only target file"}},
      {.Name = "gzip-compressed FASTA file given as the target list",
       .Setup =
           [](const TZlBench& b) { b.Write("a.fa.gz", testutil::Gzip(ReadWholeFile(b.Work() / "a.fa"))); },
       .Args = {"-TARGETLIST", "a.fa.gz"},
       .Status = 0,
       .Messages = {"1 target sequences to read...\n"},
       .CheckBody =
           [](const auto& body) {
             // The compressed file is searched as the only target, so its block matches the plain
             // fragment's block except for element 2, the line naming the file read.
             std::vector<std::string> expected = FragmentBlock({kExactRecord});
             // Element 2 of the block is its file-name line.
             expected[2] = "a.fa.gz";
             EXPECT_EQ(body, expected);
           },
       .Warnings = {"zl5cmdl: Note: the target list 'a.fa.gz' reads as a sequence file"}},
      // A mistyped name: the closest known one on standard error.
      {.Name = "-MISMATCH for -MISMATCHES",
       .Args = {"-MISMATCH", "2"},
       .Status = 2,
       .Messages = {"-MISMATCH...error\n"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Unknown parameter '-MISMATCH': did you mean -MISMATCHES?\n"}},
      {.Name = "a name close to none",
       .Args = {"-COLOUR", "red"},
       .Status = 2,
       .Messages = {"-COLOUR...error\n"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Unknown parameter '-COLOUR'\n"}},
      {.Name = "a missing probe file, said on standard error with the reason",
       .Args = {"-PROBEFILE", "probes.tx"},
       .Status = 1,
       .Messages = {"Cannot open file probes.tx\n"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Cannot open probe file 'probes.tx': No such file or directory\n"}},
      // Too little memory, or no thread to be had: said with what the run was doing.
      {.Name = "probe file larger than the memory allowed (ulimit -v)",
       .Setup =
           [](const TZlBench& b) {
             // 1 << 30 is 1 GiB, four times the 256 MiB (256 << 20) of address space this case
             // allows, so the probe file cannot be held in memory while it is read.
             WriteSparse(b, "probes.txt", kProbe + "\n", std::uint64_t{1} << 30, "\n");
           },
       .Status = 1,
       .Messages = {"Error: Stopped while reading the probe file probes.txt: not enough memory\n"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Stopped while reading the probe file 'probes.txt': not enough memory\n"},
       .AddressSpace = std::uint64_t{256} << 20,
       .NeedsSparseFiles = true},
      {.Name = "threads to count 40 target files beyond the memory allowed (ulimit -v)",
       .Setup =
           [](const TZlBench& b) {
             // Forty copies of the bench's a.fa, named f0.fa to f39.fa, listed in order; with
             // -THREADS 40 and 200 MiB of address space, some threads fail to start, yet target 40
             // must still be processed.
             std::string list;
             for (int k = 0; k < 40; ++k) {
               // For k = 7 the name becomes "7", then "f7", then "f7.fa".
               std::string name = std::to_string(k);
               name.insert(0, 1, 'f');  // not "f" + ...: a false alarm of GCC 12's -Wrestrict
               name += ".fa";
               // Each copy is read afresh from a.fa in the work folder, so it holds the same
               // records as the single-target cases.
               b.Write(name, ReadWholeFile(b.Work() / "a.fa"));
               list += name + "\n";
             }
             // Replaces the target list, so the run reads these 40 files and no others.
             b.Write("targets.txt", list);
           },
       .Args = {"-THREADS", "40"},
       .Status = 0,
       .Messages = {"40 target sequences to read", "Processing target 40 ...  OK \n", "Finished!"},
       .Warnings = {"threads could not be started"},
       .AddressSpace = std::uint64_t{200} << 20},
      // The threads of the search could not all be started: the run goes on with those that
      // did, never hung.
      {.Name = "threads to search one target beyond the memory allowed (ulimit -v)",
       .Args = {"-THREADS", "40"},
       .Status = 0,
       .Messages = {"Processing target 1 ...  OK \n", "Finished!"},
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); },
       .Warnings = {"threads could not be started"},
       .AddressSpace = std::uint64_t{200} << 20},
  };
  // Returned by value; each case is then handed to the parameterized ZlHostile suite below.
  return cases;
}

// Registers one ZlHostile test per case under the Front prefix; TCaseName supplies each test's
// name.
INSTANTIATE_TEST_SUITE_P(Front, ZlHostile, ::testing::ValuesIn(FrontCases()), TCaseName());

}  // namespace
}  // namespace dnasuite::hostile
