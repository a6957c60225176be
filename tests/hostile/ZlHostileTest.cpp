// zl5cmdl on hostile inputs: the built program, run on a table of broken or extreme inputs and
// settings, must give a clear message, the right exit status, and write nothing but its results.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ZlBench.h"

namespace dnasuite::hostile {
namespace {

using ::testing::HasSubstr;

std::vector<TCase> Cases() {
  const auto withEnergy = [](const char* file, std::string text) {
    return [file, text](const TZlBench& bench) { WriteFile(bench.Bin() / file, text); };
  };
  const auto energyFault = [](const char* file, const char* what) {
    return std::vector<std::string>{"Error: Energy file ", std::string(file) + ", line ", what};
  };
  std::vector<TCase> cases = {
      // A folder where a file is expected.
      // Without its probes the run cannot do its job: it stops before the targets.
      {"probe file is a folder",
       [](const TZlBench& b) { fs::create_directory(b.Work() / "pdir"); },
       {"-PROBEFILE", "pdir"},
       1,
       {"-PROBEFILE pdir ... OK\nCannot open file pdir\n"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Cannot open probe file 'pdir': Is a directory\n"}},
      {"target list is a folder",
       [](const TZlBench& b) { fs::create_directory(b.Work() / "tdir"); },
       {"-TARGETLIST", "tdir"},
       1,
       {"Cannot open file tdir\n", "0 target sequences"},
       "results.txt",
       [](const auto& body) { EXPECT_TRUE(body.empty()); },
       false,
       {"zl5cmdl: Cannot open target list 'tdir': Is a directory\n"}},
      {"a target is a folder, after a readable one",
       [](const TZlBench& b) {
         fs::create_directory(b.Work() / "adir");
         b.Write("targets.txt", "a.fa\nadir\n");
       },
       {},
       1,
       {"Cannot open file adir\n"},
       "results.txt",
       [](const auto& body) {
         std::vector<std::string> expected = FragmentBlock({kExactRecord});
         // The title line is the one the sequence model still holds: the previous target's.
         expected.insert(expected.end(), {expected[0], "0", "adir"});
         EXPECT_EQ(body, expected);
       },
       false,
       {"zl5cmdl: Cannot open file 'adir': Is a directory\n"}},
      {"damaged compressed target: the bases before the fault are not searched",
       [](const TZlBench& b) {
         std::mt19937 random(4);
         std::string text = ">damaged\n";
         for (int i = 0; i < 400000; ++i) text += "ACGT"[random() % 4];
         text += kProbe;  // would pair at its end, past the fault; other sites before it
         b.Write("a.fa", HalfOfGzip(text));
       },
       {"-MISMATCHES", "5", "-GCUTOFF", "100", "-SITESFILTERING", "more"},
       1,
       {"Cannot open file a.fa\n"},
       "results.txt",
       [](const auto& body) {
         ASSERT_EQ(body.size(), 3u) << "no record";
         EXPECT_EQ(body[1], "0");
         EXPECT_EQ(body[2], "a.fa");
       },
       false,
       {"zl5cmdl: Cannot read file 'a.fa': compressed data ends early (truncated file)\n"}},
      {"mismatch energy file is a folder",
       [](const TZlBench& b) {
         fs::remove(b.Bin() / "NNdata2.thm");
         fs::create_directory(b.Bin() / "NNdata2.thm");
       },
       {},
       1,
       {"Energy files are missing"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file missing '", "/bin/NNdata2.thm': Is a directory\n"}},
      {"initiation energy file is a folder",
       [](const TZlBench& b) {
         fs::remove(b.Bin() / "InitialVal.thm");
         fs::create_directory(b.Bin() / "InitialVal.thm");
       },
       {},
       1,
       {"Energy files are missing"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file missing '", "/bin/InitialVal.thm': Is a directory\n"}},
      {"results file is a folder",
       [](const TZlBench& b) { fs::create_directory(b.Work() / "rdir"); },
       {"-OUTFILE", "rdir"},
       1,
       {"Error: Cannot create results file rdir: Is a directory"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Cannot create results file rdir: Is a directory\n"}},
      // Files that cannot be read.
      {"probe file without read permission",
       [](const TZlBench& b) { fs::permissions(b.Work() / "probes.txt", fs::perms::none); },
       {},
       1,
       {"Cannot open file probes.txt\n"},
       "",
       nullptr,
       true,
       {"zl5cmdl: Cannot open probe file 'probes.txt': Permission denied\n"}},
      {"target without read permission",
       [](const TZlBench& b) { fs::permissions(b.Work() / "a.fa", fs::perms::none); },
       {},
       1,
       {"Cannot open file a.fa\n"},
       "results.txt",
       [](const auto& body) {
         EXPECT_EQ(body, (std::vector<std::string>{"", "0", "a.fa"}));
       },
       true,
       {"zl5cmdl: Cannot open file 'a.fa': Permission denied\n"}},
      // Garbage and extreme targets.
      {"binary garbage as the target",
       [](const TZlBench& b) { b.Write("a.fa", Garbage(1 << 16, 1)); },
       {"-STRAND", "both", "-MISMATCHES", "3"},
       0,
       {"Processing target 1 ...  OK"},
       "results.txt",
       [](const auto& body) {
         ASSERT_GE(body.size(), 3u);
         EXPECT_EQ(body[2], "a.fa");
       },
       false,
       {"Warning: the first line of target file a.fa does not begin with >: it is read as the title of the "
        "first target, not as bases.\n"}},
       // Control characters, blanks and tabs inside a probe: refused before any target is read.
      {"binary garbage as the probe file",
       [](const TZlBench& b) { b.Write("probes.txt", Garbage(1 << 16, 2)); },
       {"-STRAND", "both", "-MISMATCHES", "2"},
       2,
       {"Error: Probe file probes.txt, line "},
       "",
       nullptr,
       false,
       {"zl5cmdl: Bad probe on line "}},
      {"50 MB target on one line, no line break after its title",
       [](const TZlBench& b) {
         std::string text = ">";
         text.reserve(50u << 20);
         while (text.size() < (50u << 20)) text += "ACGTTGCA";
         text.resize(50u << 20);
         b.Write("a.fa", text);
       },
       {},
       0,
       {"Processing target 1 ...  OK"},
       "results.txt",
       [](const auto& body) {
         ASSERT_EQ(body.size(), 3u);  // the whole line is the title: no bases, no site
         EXPECT_EQ(body[0].size(), 50u << 20);
         EXPECT_EQ(body[1], "0");
       }},
      {"empty target",
       [](const TZlBench& b) { b.Write("a.fa", ""); },
       {"-STRAND", "both"},
       0,
       {},
       "results.txt",
       [](const auto& body) {
         EXPECT_EQ(body, (std::vector<std::string>{"", "0", "a.fa"}));
       }},
      {"one-base target",
       [](const TZlBench& b) { b.Write("a.fa", ">one\nA\n"); },
       {"-STRAND", "both", "-MISMATCHES", "20", "-SITESFILTERING", "more", "-GCUTOFF", "100"},
       0,
       {},
       "results.txt",
       [](const auto& body) {
         EXPECT_EQ(body, (std::vector<std::string>{">one", "1", "a.fa"}));
       }},
      {"probe longer than the target",
       [](const TZlBench& b) { b.Write("a.fa", ">short\nGATCCTAGGC\n"); },
       {"-STRAND", "both", "-MISMATCHES", "5"},
       0,
       {},
       "results.txt",
       [](const auto& body) {
         EXPECT_EQ(body, (std::vector<std::string>{">short", "10", "a.fa"}));
       }},
      {"probe of 10,000 bases on a target holding it",
       [](const TZlBench& b) {
         const std::string bases = "ACGT";
         std::mt19937 random(3);
         std::string probe;
         for (int i = 0; i < 10000; ++i) probe += bases[random() % 4];
         b.Write("probes.txt", probe + "\n");
         // The probe pairs with the strand facing the target's direct strand from position 11.
         b.Write("a.fa", ">long\nTTTTTTTTTT" + probe + "AAAA\n");
       },
       {"-STRAND", "both"},
       0,
       {},
       "results.txt",
       [](const auto& body) {
         ASSERT_EQ(body.size(), 4u);
         EXPECT_EQ(body[1], "10014");
         EXPECT_THAT(body[3], ::testing::StartsWith("1\\0\\"));
         EXPECT_THAT(body[3], HasSubstr("\\11d\\"));
       }},
      {"probe of only N",
       [](const TZlBench& b) { b.Write("probes.txt", std::string(20, 'N') + "\n"); },
       {"-STRAND", "both", "-MISMATCHES", "0"},
       0,
       {},
       "results.txt",
       [](const auto& body) { EXPECT_EQ(body, FragmentBlock({})); },
       false,
       {"probe 0 \"NNNNNNNNNNNNNNNNNNNN\""}},
      // Lower-case letters pair like upper-case ones; the record prints the probe as given.
      {"probe in lower-case letters",
       [](const TZlBench& b) { b.Write("probes.txt", "gatcctaggcttacggatca\n"); },
       {"-STRAND", "both"},
       0,
       {},
       "results.txt",
       [](const auto& body) {
         EXPECT_EQ(body, FragmentBlock({"1\\0\\gatcctaggcttacggatca\\51d\\TGATCCGTAAGCCTAGGATC\\-25.78\\"}));
       }},
      // -MISMATCHES at and beyond its limits.
      {"-MISMATCHES -1",
       nullptr,
       {"-MISMATCHES", "-1"},
       0,
       {"-MISMATCHES -1 ... OK"},
       "results.txt",
       [](const auto& body) { EXPECT_EQ(body, FragmentBlock({})); },
       false,
       {"Warning: -MISMATCHES -1 is negative"}},
      {"-MISMATCHES 0",
       nullptr,
       {"-MISMATCHES", "0"},
       0,
       {},
       "results.txt",
       [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); }},
      {"-MISMATCHES the probe length",
       nullptr,
       {"-MISMATCHES", "20", "-SITESAMBIG", "moststable"},
       0,
       {},
       "results.txt",
       [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); }},
      {"-MISMATCHES 2147483647",
       nullptr,
       {"-MISMATCHES", "2147483647", "-SITESAMBIG", "moststable"},
       0,
       {},
       "results.txt",
       [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); }},
      {"-MISMATCHES 99999999999",
       nullptr,
       {"-MISMATCHES", "99999999999"},
       2,
       {"Error: The value 99999999999 of -MISMATCHES is out of range"},
       "",
       nullptr,
       false,
       {"zl5cmdl: The value 99999999999 of -MISMATCHES is out of range (-2147483648 to 2147483647)\n"}},
      // -GCUTOFF values that are not numbers, or extreme ones.
      {"-GCUTOFF nan",
       nullptr,
       {"-GCUTOFF", "nan"},
       2,
       {"Error: The value nan of -GCUTOFF is not a number"},
       "",
       nullptr,
       false,
       {"zl5cmdl: The value nan of -GCUTOFF is not a number (write it like -12.5, with a point)\n"}},
      {"-GCUTOFF inf",
       nullptr,
       {"-GCUTOFF", "inf"},
       2,
       {"Error: The value inf of -GCUTOFF is not a number"},
       "",
       nullptr,
       false,
       {"zl5cmdl: The value inf of -GCUTOFF is not a number (write it like -12.5, with a point)\n"}},
      {"-GCUTOFF -inf",
       nullptr,
       {"-GCUTOFF", "-inf"},
       2,
       {"Error: The value -inf of -GCUTOFF is not a number"},
       "",
       nullptr,
       false,
       {"zl5cmdl: The value -inf of -GCUTOFF is not a number (write it like -12.5, with a point)\n"}},
      {"-GCUTOFF 0,5",
       nullptr,
       {"-GCUTOFF", "0,5"},
       2,
       {"Error: The value 0,5 of -GCUTOFF is not a number"},
       "",
       nullptr,
       false,
       {"zl5cmdl: The value 0,5 of -GCUTOFF is not a number (write it like -12.5, with a point)\n"}},
      {"-GCUTOFF 1e308",
       nullptr,
       {"-GCUTOFF", "1e308"},
       0,
       {},
       "results.txt",
       [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); }},
      // A results file that cannot be written.
      {"results file on /dev/full",
       nullptr,
       {"-OUTFILE", "/dev/full"},
       1,
       {"Error: Cannot write results file /dev/full: No space left on device"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Cannot write results file /dev/full: No space left on device\n"}},
      // Damaged energy files: the run stops before reading or writing anything.
      {"mismatch energy key of 3 letters",
       withEnergy("NNdata2.thm", Energy(">AA\tTT\t", ">AA\tT\t", "NNdata2.thm")),
       {},
       1,
       energyFault("NNdata2.thm", "the keys \"AA\" and \"T\" are not two letters"),
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "NNdata2.thm, line "}},
      {"mismatch energy key of 5 letters",
       withEnergy("NNdata2.thm", Energy(">AA\tTT\t", ">AA\tTTC\t", "NNdata2.thm")),
       {},
       1,
       energyFault("NNdata2.thm", "the keys \"AA\" and \"TTC\""),
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "NNdata2.thm, line "}},
      {"mismatch energy line with a field missing",
       withEnergy("NNdata2.thm", Energy(">AA\tTT\t-7.9\t", ">AA\tTT\t", "NNdata2.thm")),
       {},
       1,
       energyFault("NNdata2.thm", "expected 5 tab-separated fields"),
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "NNdata2.thm, line "}},
      {"mismatch energy value that is not a number",
       withEnergy("NNdata2.thm", Energy(">AA\tTT\t-7.9\t", ">AA\tTT\tabc\t", "NNdata2.thm")),
       {},
       1,
       energyFault("NNdata2.thm", "\"abc\" is not a number"),
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "NNdata2.thm, line "}},
      {"initiation key of 3 letters",
       withEnergy("InitialVal.thm", Energy(">GC\t", ">GCC\t", "InitialVal.thm")),
       {},
       1,
       energyFault("InitialVal.thm", "the key \"GCC\" is not GC, AT or SM"),
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "InitialVal.thm, line "}},
      {"initiation line with a field missing",
       withEnergy("InitialVal.thm", Energy(">AT\t2.3\t", ">AT\t", "InitialVal.thm")),
       {},
       1,
       energyFault("InitialVal.thm", "expected 4 tab-separated fields"),
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "InitialVal.thm, line "}},
      {"initiation value that is not a number",
       withEnergy("InitialVal.thm", Energy(">SM\t0.0\t", ">SM\t0,0\t", "InitialVal.thm")),
       {},
       1,
       energyFault("InitialVal.thm", "\"0,0\" is not a number"),
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "InitialVal.thm, line "}},
      {"empty mismatch energy file",
       withEnergy("NNdata2.thm", ""),
       {},
       1,
       {"Error: Energy file ", "NNdata2.thm: no data line"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "NNdata2.thm: no data line"}},
      // Incomplete energy files: a paired stack missing stops the run, a mismatched one is
      // pointed out, as is a stack given twice.
      {"mismatch energy file without a Watson-Crick stack",
       withEnergy("NNdata2.thm", Energy(">CG\tGC\t-10.6\t-27.2\t-2.17\n", "", "NNdata2.thm")),
       {},
       1,
       {"Error: Energy file ", "NNdata2.thm: no line for the Watson-Crick stack(s) CG/GC\n"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "NNdata2.thm: no line for the Watson-Crick stack(s) CG/GC\n"}},
      {"mismatch energy file of comments and one stack",
       withEnergy("NNdata2.thm", "Stacks\n>AA\tTT\t-7.9\t-22.2\t-1.00\n"),
       {},
       1,
       {"NNdata2.thm: no line for the Watson-Crick stack(s) AC/TG, AG/TC, AT/TA, CA/GT, CC/GG, CG/GC, GA/CT, "
        "GC/CG, TA/AT\n"},
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "NNdata2.thm: no line for the Watson-Crick stack(s) AC/TG"}},
      {"mismatch energy file cut after its Watson-Crick stacks",
       [](const TZlBench& b) {
         const std::string text = ReadFile(fs::path(DNASUITE_ENERGY_DIR) / "NNdata2.thm");
         std::size_t end = 0;
         for (int line = 0; line < 20; ++line) end = text.find('\n', end) + 1;
         WriteFile(b.Bin() / "NNdata2.thm", text.substr(0, end));
       },
       {},
       0,
       {"Processing target 1 ...  OK"},
       "results.txt",
       [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); },
       false,
       {"Warning: Energy file ",
        "NNdata2.thm: 48 of the 48 stacks with one mismatch have no line and count 0: AA/AT, AA/CT, AA/GT, "
        "AA/TA, AA/TC, ...\n"}},
      {"mismatch stack given twice, once read from the other strand",
       withEnergy("NNdata2.thm", ReadFile(fs::path(DNASUITE_ENERGY_DIR) / "NNdata2.thm") +
                                     ">TG\tAC\t-8.5\t-22.7\t-1.45\n"),
       {},
       0,
       {},
       "results.txt",
       [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); },
       false,
       {"NNdata2.thm, line 85: the stack TG/AC was given on line 12 already; this later line counts\n"}},
      {"initiation key given twice",
       withEnergy("InitialVal.thm", ReadFile(fs::path(DNASUITE_ENERGY_DIR) / "InitialVal.thm") +
                                        ">GC\t0.1\t-2.8\t0.98\n"),
       {},
       0,
       {},
       "results.txt",
       nullptr,
       false,
       {"InitialVal.thm, line 9: the key GC was given on line 6 already; this later line counts\n"}},
      // Values that would overflow a sum.
      {"mismatch energy value -1e308",
       withEnergy("NNdata2.thm", Energy(">AA\tTT\t-7.9\t-22.2\t-1.00", ">AA\tTT\t-7.9\t-22.2\t-1e308", "NNdata2.thm")),
       {},
       1,
       energyFault("NNdata2.thm", "9: the value -1e308 is out of range (-1e6 to 1e6)"),
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "NNdata2.thm, line "}},
      {"initiation value 1.5e6",
       withEnergy("InitialVal.thm", Energy(">AT\t2.3\t", ">AT\t1.5e6\t", "InitialVal.thm")),
       {},
       1,
       energyFault("InitialVal.thm", "7: the value 1.5e6 is out of range"),
       "",
       nullptr,
       false,
       {"zl5cmdl: Energy file ", "InitialVal.thm, line "}},
      // Giant targets: refused by themselves while reading, the rest of the run goes on.
      {"sparse target of 2^31 + 1000 bases, limit lowered for the test",
       [](const TZlBench& b) {
         WriteSparse(b, "big.fa", ">big\n" + std::string(1000, 'A'), (std::uint64_t{1} << 31) - 1000,
                     std::string(1000, 'C') + kAfterGiant);
         b.Write("targets.txt", "big.fa\na.fa\n");
         b.Write("probes.txt", kProbe + "\nXCTRL\n");
       },
       {},
       1,
       {"3 target sequences to read...\n",
        "Target file big.fa, record 1: longer than 1000000 bases, the most one target may hold; not searched\n"
        "Processing target 1 ...  OK \nProcessing target 2 ...  OK \nProcessing target 3 ...  OK \n"},
       "results.txt",
       [](const auto& body) {
         const std::string control = "1\\1\\XCTRL\\-1\\XCTRL\\-150\\";
         std::vector<std::string> expected = {">big", "0", "big.fa", control};
         expected.insert(expected.end(), kAfterGiantBlock.begin(), kAfterGiantBlock.end());
         expected.push_back(control);
         const std::vector<std::string> fragment = FragmentBlock({kExactRecord, control});
         expected.insert(expected.end(), fragment.begin(), fragment.end());
         EXPECT_EQ(body, expected);
       },
       false,
       {"zl5cmdl: Target not searched: record 1 of 'big.fa': longer than 1000000 bases, the most one target "
        "may hold\n"},
       {kTestLimit},
       0,
       true},
      {"sparse target of 10 TB, at the real limit",
       [](const TZlBench& b) {
         WriteSparse(b, "big.fa", ">big\n" + std::string(1000, 'A'), std::uint64_t{10} << 40,
                     std::string(1000, 'C') + kAfterGiant);
         b.Write("targets.txt", "big.fa\na.fa\n");
       },
       {},
       1,
       {"Target file big.fa, record 1: longer than 4294967295 bases, the most one target may hold; not searched\n"},
       "results.txt",
       ExpectGiantRefused,
       false,
       {"zl5cmdl: Target not searched: record 1 of 'big.fa': longer than 4294967295 bases, the most one "
        "target may hold\n"},
       {},
       0,
       true},
      {"compressed target of 20 MB from 20 kB, limit lowered for the test",
       [](const TZlBench& b) {
         b.Write("big.fa", testutil::Gzip(">big\n" + std::string(20u << 20, 'A') + kAfterGiant));
         b.Write("targets.txt", "big.fa\na.fa\n");
       },
       {},
       1,
       {"Target file big.fa, record 1: longer than 1000000 bases, the most one target may hold; not searched\n"},
       "results.txt",
       ExpectGiantRefused,
       false,
       {"zl5cmdl: Target not searched: record 1 of 'big.fa': longer than 1000000 bases, the most one target "
        "may hold\n"},
       {kTestLimit}},
      {"compressed target larger than the memory allowed (ulimit -v)",
       [](const TZlBench& b) {
         // Members of gzip one after another read as one text: 300 MB from 1.4 MB.
         const std::string tenMegabytes = testutil::Gzip(std::string(10u << 20, 'G'));
         std::string bomb = testutil::Gzip(">big\n");
         for (int i = 0; i < 30; ++i) bomb += tenMegabytes;
         bomb += testutil::Gzip(kAfterGiant);
         b.Write("big.fa", bomb);
         b.Write("targets.txt", "big.fa\na.fa\n");
       },
       {},
       1,
       {"Target file big.fa, record 1: too large for the memory available; not searched\n"},
       "results.txt",
       ExpectGiantRefused,
       false,
       {"zl5cmdl: Target not searched: record 1 of 'big.fa': too large for the memory available\n"},
       {},
       std::uint64_t{200} << 20},
  };
  return cases;
}

TEST(ZlHostile, EveryCaseGivesItsMessageStatusAndNothingElse) { RunCases(Cases()); }

}  // namespace
}  // namespace dnasuite::hostile
