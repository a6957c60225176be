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

// Builds the table of hostile inputs; each case's Setup changes files in the bench's work or bin
// folder, and its fields give the exit status, messages, standard-error lines and results body it
// expects.
std::vector<TCase> Cases() {
  // Returns a Setup that overwrites one energy file in the bench's Bin() folder, not its work
  // folder; file and text are captured by value, so the Setup can run after this call returns.
  const auto withEnergy = [](const char* file, std::string text) {
    return [file, text](const TZlBench& bench) { WriteWholeFile(bench.Bin() / file, text); };
  };
  // The expected message in three pieces: the prefix, the file name joined to ", line ", and the
  // fault. The line number between them is checked only when the fault text begins with it, as in
  // "9: the value -1e308 ...".
  const auto energyFault = [](const char* file, const char* what) {
    return std::vector<std::string>{"Error: Energy file ", std::string(file) + ", line ", what};
  };
  // Cases are grouped by kind: folders, unreadable files, garbage and extreme targets, probes,
  // -MISMATCHES, -GCUTOFF, an unwritable results file, energy files, giant targets.
  std::vector<TCase> cases = {
      // A folder where a file is expected.
      // Without its probes the run cannot do its job: it stops before the targets.
      {.Name = "probe file is a folder",
       .Setup = [](const TZlBench& b) { fs::create_directory(b.Work() / "pdir"); },
       .Args = {"-PROBEFILE", "pdir"},
       .Status = 1,
       .Messages = {"-PROBEFILE pdir ... OK\nCannot open file pdir\n"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Cannot open probe file 'pdir': Is a directory\n"}},
      {.Name = "target list is a folder",
       .Setup = [](const TZlBench& b) { fs::create_directory(b.Work() / "tdir"); },
       .Args = {"-TARGETLIST", "tdir"},
       .Status = 1,
       .Messages = {"Cannot open file tdir\n", "0 target sequences"},
       .CheckBody = [](const auto& body) { EXPECT_TRUE(body.empty()); },
       .Warnings = {"zl5cmdl: Cannot open target list 'tdir': Is a directory\n"}},
      {.Name = "a target is a folder, after a readable one",
       .Setup =
           [](const TZlBench& b) {
             // A folder beside the readable a.fa, with the readable target listed first, so one
             // target is searched before the failure; the run still ends with status 1.
             fs::create_directory(b.Work() / "adir");
             // a.fa comes first and adir second, matching the order of the expected blocks.
             b.Write("targets.txt", "a.fa\nadir\n");
           },
       .Status = 1,
       .Messages = {"Cannot open file adir\n"},
       .CheckBody =
           [](const auto& body) {
             // The first block is a.fa's, with its exact record.
             std::vector<std::string> expected = FragmentBlock({kExactRecord});
             // The title line is the one the sequence model still holds: the previous target's.
             expected.insert(expected.end(), {expected[0], "0", "adir"});
             // The folder contributes three lines (a title, 0 bases and "adir") and no record.
             EXPECT_EQ(body, expected);
           },
       .Warnings = {"zl5cmdl: Cannot open file 'adir': Is a directory\n"}},
      {.Name = "damaged compressed target: the bases before the fault are not searched",
       .Setup =
           [](const TZlBench& b) {
             // The fixed seed 4 gives the same 400,000 bases on every run, so the place where the
             // compressed data stops does not move.
             std::mt19937 random(4);
             // The text is a title line, 400,000 random bases, then the probe itself.
             std::string text = ">damaged\n";
             for (int i = 0; i < 400000; ++i) text += "ACGT"[random() % 4];
             text += kProbe;  // would pair at its end, past the fault; other sites before it
             // HalfOfGzip writes only part of the compressed text, so the run meets the end of the
             // data before the probe.
             b.Write("a.fa", HalfOfGzip(text));
           },
       .Args = {"-MISMATCHES", "5", "-GCUTOFF", "100", "-SITESFILTERING", "more"},
       .Status = 1,
       .Messages = {"Cannot open file a.fa\n"},
       .CheckBody =
           [](const auto& body) {
             // Only the title, length and file-name lines remain: the length is 0 and there is no
             // record, although bases before the fault were decompressed.
             ASSERT_EQ(body.size(), 3u) << "no record";
             EXPECT_EQ(body[1], "0");
             EXPECT_EQ(body[2], "a.fa");
           },
       .Warnings = {"zl5cmdl: Cannot read file 'a.fa': compressed data ends early (truncated file)\n"}},
      {.Name = "mismatch energy file is a folder",
       .Setup =
           [](const TZlBench& b) {
             // The file is removed first because fs::create_directory reports an error, rather
             // than replacing anything, when a file of that name already exists.
             fs::remove(b.Bin() / "NNdata2.thm");
             // The energy file's path now names a folder, and the run must stop with "Is a
             // directory" before writing any results.
             fs::create_directory(b.Bin() / "NNdata2.thm");
           },
       .Status = 1,
       .Messages = {"Energy files are missing"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file missing '", "/bin/NNdata2.thm': Is a directory\n"}},
      {.Name = "initiation energy file is a folder",
       .Setup =
           [](const TZlBench& b) {
             // As for NNdata2.thm: remove the file, then make a folder under its name.
             fs::remove(b.Bin() / "InitialVal.thm");
             // As for NNdata2.thm: remove the file, then make a folder under its name.
             fs::create_directory(b.Bin() / "InitialVal.thm");
           },
       .Status = 1,
       .Messages = {"Energy files are missing"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file missing '", "/bin/InitialVal.thm': Is a directory\n"}},
      {.Name = "results file is a folder",
       .Setup = [](const TZlBench& b) { fs::create_directory(b.Work() / "rdir"); },
       .Args = {"-OUTFILE", "rdir"},
       .Status = 1,
       .Messages = {"Error: Cannot create results file rdir: Is a directory"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Cannot create results file rdir: Is a directory\n"}},
      // Files that cannot be read.
      {.Name = "probe file without read permission",
       .Setup = [](const TZlBench& b) { fs::permissions(b.Work() / "probes.txt", fs::perms::none); },
       .Status = 1,
       .Messages = {"Cannot open file probes.txt\n"},
       .ResultsFile = "",
       .NeedsPermissions = true,
       .Warnings = {"zl5cmdl: Cannot open probe file 'probes.txt': Permission denied\n"}},
      {.Name = "target without read permission",
       .Setup = [](const TZlBench& b) { fs::permissions(b.Work() / "a.fa", fs::perms::none); },
       .Status = 1,
       .Messages = {"Cannot open file a.fa\n"},
       .CheckBody =
           [](const auto& body) {
             // An unreadable target still gets its three lines: an empty title, 0 bases and the
             // file name, with no record.
             EXPECT_EQ(body, (std::vector<std::string>{"", "0", "a.fa"}));
           },
       .NeedsPermissions = true,
       .Warnings = {"zl5cmdl: Cannot open file 'a.fa': Permission denied\n"}},
      // Garbage and extreme targets.
      {.Name = "binary garbage as the target",
       .Setup = [](const TZlBench& b) { b.Write("a.fa", Garbage(1 << 16, 1)); },
       .Args = {"-STRAND", "both", "-MISMATCHES", "3"},
       .Status = 0,
       .Messages = {"Processing target 1 ...  OK"},
       .CheckBody =
           [](const auto& body) {
             // Random bytes give no fixed records, so only the three header lines and the file
             // name in element 2 are checked.
             ASSERT_GE(body.size(), 3u);
             // Element 2 is the file-name line.
             EXPECT_EQ(body[2], "a.fa");
           },
       .Warnings = {"Warning: the first line of target file a.fa does not begin with >: it is read as the "
                    "title of the "
                    "first target, not as bases.\n"}},
      // Control characters, blanks and tabs inside a probe: refused before any target is read.
      {.Name = "binary garbage as the probe file",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", Garbage(1 << 16, 2)); },
       .Args = {"-STRAND", "both", "-MISMATCHES", "2"},
       .Status = 2,
       .Messages = {"Error: Probe file probes.txt, line "},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Bad probe on line "}},
      {.Name = "50 MB target on one line, no line break after its title",
       .Setup =
           [](const TZlBench& b) {
             // 50u << 20 is 52,428,800 bytes: a '>' followed by repeats of an 8-byte pattern, with
             // no line break anywhere.
             std::string text = ">";
             // Reserving the full size first keeps the loop from reallocating as the string grows.
             text.reserve(50u << 20);
             while (text.size() < (50u << 20)) text += "ACGTTGCA";
             // Trims that one extra byte, so the file is exactly 50 MiB.
             text.resize(50u << 20);
             b.Write("a.fa", text);
           },
       .Status = 0,
       .Messages = {"Processing target 1 ...  OK"},
       .CheckBody =
           [](const auto& body) {
             ASSERT_EQ(body.size(), 3u);  // the whole line is the title: no bases, no site
             // With no line break, the title line is the whole file, 52,428,800 bytes.
             EXPECT_EQ(body[0].size(), 50u << 20);
             // The length line is 0: no bases follow the title.
             EXPECT_EQ(body[1], "0");
           }},
      {.Name = "empty target",
       .Setup = [](const TZlBench& b) { b.Write("a.fa", ""); },
       .Args = {"-STRAND", "both"},
       .Status = 0,
       .CheckBody =
           [](const auto& body) {
             // An empty file gives an empty title, 0 bases and the file name.
             EXPECT_EQ(body, (std::vector<std::string>{"", "0", "a.fa"}));
           }},
      {.Name = "one-base target",
       .Setup = [](const TZlBench& b) { b.Write("a.fa", ">one\nA\n"); },
       .Args = {"-STRAND", "both", "-MISMATCHES", "20", "-SITESFILTERING", "more", "-GCUTOFF", "100"},
       .Status = 0,
       .CheckBody =
           [](const auto& body) {
             // One base, A, is shorter than the 20-base probe, so there is no record even with 20
             // mismatches, GCUTOFF 100 and -SITESFILTERING more.
             EXPECT_EQ(body, (std::vector<std::string>{">one", "1", "a.fa"}));
           }},
      {.Name = "probe longer than the target",
       .Setup = [](const TZlBench& b) { b.Write("a.fa", ">short\nGATCCTAGGC\n"); },
       .Args = {"-STRAND", "both", "-MISMATCHES", "5"},
       .Status = 0,
       .CheckBody =
           [](const auto& body) {
             // The target's 10 bases are fewer than the probe's 20, so the length line is 10 and
             // there is no record.
             EXPECT_EQ(body, (std::vector<std::string>{">short", "10", "a.fa"}));
           }},
      {.Name = "probe of 10,000 bases on a target holding it",
       .Setup =
           [](const TZlBench& b) {
             // The fixed seed 3 makes the 10,000-base probe the same on every run.
             const std::string bases = "ACGT";
             std::mt19937 random(3);
             std::string probe;
             for (int i = 0; i < 10000; ++i) probe += bases[random() % 4];
             // The probe file holds only this probe, on one line.
             b.Write("probes.txt", probe + "\n");
             // The probe pairs with the strand facing the target's direct strand from position 11.
             b.Write("a.fa", ">long\nTTTTTTTTTT" + probe + "AAAA\n");
           },
       .Args = {"-STRAND", "both"},
       .Status = 0,
       .CheckBody =
           [](const auto& body) {
             // Three header lines and exactly one record.
             ASSERT_EQ(body.size(), 4u);
             // 10 T + 10,000 probe bases + 4 A = 10,014 bases.
             EXPECT_EQ(body[1], "10014");
             // Only the first two fields of the record are checked, not its energy.
             EXPECT_THAT(body[3], ::testing::StartsWith("1\\0\\"));
             // The first probe base follows the 10 T's, so the site starts at position 11 on the
             // direct strand.
             EXPECT_THAT(body[3], HasSubstr("\\11d\\"));
           }},
      {.Name = "probe of only N",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", std::string(20, 'N') + "\n"); },
       .Args = {"-STRAND", "both", "-MISMATCHES", "0"},
       .Status = 0,
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({})); },
       .Warnings = {"probe 0 \"NNNNNNNNNNNNNNNNNNNN\""}},
      // Lower-case letters pair like upper-case ones; the record prints the probe as given.
      {.Name = "probe in lower-case letters",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", "gatcctaggcttacggatca\n"); },
       .Args = {"-STRAND", "both"},
       .Status = 0,
       .CheckBody =
           [](const auto& body) {
             // Lower-case letters pair like upper-case ones: the site and energy match the
             // upper-case record, while the probe is printed as given.
             EXPECT_EQ(body,
                       FragmentBlock({"1\\0\\gatcctaggcttacggatca\\51d\\TGATCCGTAAGCCTAGGATC\\-25.78\\"}));
           }},
      // -MISMATCHES at and beyond its limits.
      {.Name = "-MISMATCHES -1",
       .Args = {"-MISMATCHES", "-1"},
       .Status = 0,
       .Messages = {"-MISMATCHES -1 ... OK"},
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({})); },
       .Warnings = {"Warning: -MISMATCHES -1 is negative"}},
      {.Name = "-MISMATCHES 0",
       .Args = {"-MISMATCHES", "0"},
       .Status = 0,
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); }},
      {.Name = "-MISMATCHES the probe length",
       .Args = {"-MISMATCHES", "20", "-SITESAMBIG", "moststable"},
       .Status = 0,
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); }},
      {.Name = "-MISMATCHES 2147483647",
       .Args = {"-MISMATCHES", "2147483647", "-SITESAMBIG", "moststable"},
       .Status = 0,
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); }},
      {.Name = "-MISMATCHES 99999999999",
       .Args = {"-MISMATCHES", "99999999999"},
       .Status = 2,
       .Messages = {"Error: The value 99999999999 of -MISMATCHES is out of range"},
       .ResultsFile = "",
       .Warnings =
           {"zl5cmdl: The value 99999999999 of -MISMATCHES is out of range (-2147483648 to 2147483647)\n"}},
      // -GCUTOFF values that are not numbers, or extreme ones.
      {.Name = "-GCUTOFF nan",
       .Args = {"-GCUTOFF", "nan"},
       .Status = 2,
       .Messages = {"Error: The value nan of -GCUTOFF is not a number"},
       .ResultsFile = "",
       .Warnings =
           {"zl5cmdl: The value nan of -GCUTOFF is not a number (write it like -12.5, with a point)\n"}},
      {.Name = "-GCUTOFF inf",
       .Args = {"-GCUTOFF", "inf"},
       .Status = 2,
       .Messages = {"Error: The value inf of -GCUTOFF is not a number"},
       .ResultsFile = "",
       .Warnings =
           {"zl5cmdl: The value inf of -GCUTOFF is not a number (write it like -12.5, with a point)\n"}},
      {.Name = "-GCUTOFF -inf (minus infinity)",
       .Args = {"-GCUTOFF", "-inf"},
       .Status = 2,
       .Messages = {"Error: The value -inf of -GCUTOFF is not a number"},
       .ResultsFile = "",
       .Warnings =
           {"zl5cmdl: The value -inf of -GCUTOFF is not a number (write it like -12.5, with a point)\n"}},
      {.Name = "-GCUTOFF 0,5",
       .Args = {"-GCUTOFF", "0,5"},
       .Status = 2,
       .Messages = {"Error: The value 0,5 of -GCUTOFF is not a number"},
       .ResultsFile = "",
       .Warnings =
           {"zl5cmdl: The value 0,5 of -GCUTOFF is not a number (write it like -12.5, with a point)\n"}},
      {.Name = "-GCUTOFF 1e308",
       .Args = {"-GCUTOFF", "1e308"},
       .Status = 0,
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); }},
      // A results file that cannot be written.
      {.Name = "results file on /dev/full",
       .Args = {"-OUTFILE", "/dev/full"},
       .Status = 1,
       .Messages = {"Error: Cannot write results file /dev/full: No space left on device"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Cannot write results file /dev/full: No space left on device\n"}},
      // Damaged energy files: the run stops before reading or writing anything.
      {.Name = "mismatch energy key of 3 letters",
       .Setup = withEnergy("NNdata2.thm", Energy(">AA\tTT\t", ">AA\tT\t", "NNdata2.thm")),
       .Status = 1,
       .Messages = energyFault("NNdata2.thm", "the keys \"AA\" and \"T\" are not two letters"),
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "NNdata2.thm, line "}},
      {.Name = "mismatch energy key of 5 letters",
       .Setup = withEnergy("NNdata2.thm", Energy(">AA\tTT\t", ">AA\tTTC\t", "NNdata2.thm")),
       .Status = 1,
       .Messages = energyFault("NNdata2.thm", "the keys \"AA\" and \"TTC\""),
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "NNdata2.thm, line "}},
      {.Name = "mismatch energy line with a field missing",
       .Setup = withEnergy("NNdata2.thm", Energy(">AA\tTT\t-7.9\t", ">AA\tTT\t", "NNdata2.thm")),
       .Status = 1,
       .Messages = energyFault("NNdata2.thm", "expected 5 tab-separated fields"),
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "NNdata2.thm, line "}},
      {.Name = "mismatch energy value that is not a number",
       .Setup = withEnergy("NNdata2.thm", Energy(">AA\tTT\t-7.9\t", ">AA\tTT\tabc\t", "NNdata2.thm")),
       .Status = 1,
       .Messages = energyFault("NNdata2.thm", "\"abc\" is not a number"),
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "NNdata2.thm, line "}},
      {.Name = "initiation key of 3 letters",
       .Setup = withEnergy("InitialVal.thm", Energy(">GC\t", ">GCC\t", "InitialVal.thm")),
       .Status = 1,
       .Messages = energyFault("InitialVal.thm", "the key \"GCC\" is not GC, AT or SM"),
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "InitialVal.thm, line "}},
      {.Name = "initiation line with a field missing",
       .Setup = withEnergy("InitialVal.thm", Energy(">AT\t2.3\t", ">AT\t", "InitialVal.thm")),
       .Status = 1,
       .Messages = energyFault("InitialVal.thm", "expected 4 tab-separated fields"),
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "InitialVal.thm, line "}},
      {.Name = "initiation value that is not a number",
       .Setup = withEnergy("InitialVal.thm", Energy(">SM\t0.0\t", ">SM\t0,0\t", "InitialVal.thm")),
       .Status = 1,
       .Messages = energyFault("InitialVal.thm", "\"0,0\" is not a number"),
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "InitialVal.thm, line "}},
      {.Name = "empty mismatch energy file",
       .Setup = withEnergy("NNdata2.thm", ""),
       .Status = 1,
       .Messages = {"Error: Energy file ", "NNdata2.thm: no data line"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "NNdata2.thm: no data line"}},
      // Incomplete energy files: a paired stack missing stops the run, a mismatched one is
      // pointed out, as is a stack given twice.
      {.Name = "mismatch energy file without a Watson-Crick stack",
       .Setup = withEnergy("NNdata2.thm", Energy(">CG\tGC\t-10.6\t-27.2\t-2.17\n", "", "NNdata2.thm")),
       .Status = 1,
       .Messages = {"Error: Energy file ", "NNdata2.thm: no line for the Watson-Crick stack(s) CG/GC\n"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "NNdata2.thm: no line for the Watson-Crick stack(s) CG/GC\n"}},
      {.Name = "mismatch energy file of comments and one stack",
       .Setup = withEnergy("NNdata2.thm", "Stacks\n>AA\tTT\t-7.9\t-22.2\t-1.00\n"),
       .Status = 1,
       .Messages = {"NNdata2.thm: no line for the Watson-Crick stack(s) AC/TG, AG/TC, AT/TA, CA/GT, CC/GG, "
                    "CG/GC, GA/CT, "
                    "GC/CG, TA/AT\n"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "NNdata2.thm: no line for the Watson-Crick stack(s) AC/TG"}},
      {.Name = "mismatch energy file cut after its Watson-Crick stacks",
       .Setup =
           [](const TZlBench& b) {
             // The shipped NNdata2.thm is read from DNASUITE_ENERGY_DIR, not from the bench's own
             // copy.
             const std::string text = ReadWholeFile(fs::path(DNASUITE_ENERGY_DIR) / "NNdata2.thm");
             // end ends up just after the 20th line break.
             std::size_t end = 0;
             // Each find moves end past the next '\n', so after 20 passes end is the length of the
             // first 20 lines.
             for (int line = 0; line < 20; ++line) end = text.find('\n', end) + 1;
             // Keeping only the first 20 lines drops every one-mismatch stack, so the expected
             // warning counts 48 of 48 stacks missing while the run still succeeds.
             WriteWholeFile(b.Bin() / "NNdata2.thm", text.substr(0, end));
           },
       .Status = 0,
       .Messages = {"Processing target 1 ...  OK"},
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); },
       .Warnings = {"Warning: Energy file ",
                    "NNdata2.thm: 48 of the 48 stacks with one mismatch have no line and count 0: AA/AT, "
                    "AA/CT, AA/GT, "
                    "AA/TA, AA/TC, ...\n"}},
      {.Name = "mismatch stack given twice, once read from the other strand",
       .Setup = withEnergy("NNdata2.thm", ReadWholeFile(fs::path(DNASUITE_ENERGY_DIR) / "NNdata2.thm") +
                                              ">TG\tAC\t-8.5\t-22.7\t-1.45\n"),
       .Status = 0,
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); },
       .Warnings =
           {"NNdata2.thm, line 85: the stack TG/AC was given on line 12 already; this later line counts\n"}},
      {.Name = "initiation key given twice",
       .Setup = withEnergy("InitialVal.thm", ReadWholeFile(fs::path(DNASUITE_ENERGY_DIR) / "InitialVal.thm") +
                                                 ">GC\t0.1\t-2.8\t0.98\n"),
       .Status = 0,
       .Warnings =
           {"InitialVal.thm, line 9: the key GC was given on line 6 already; this later line counts\n"}},
      // Values that would overflow a sum.
      {.Name = "mismatch energy value -1e308",
       .Setup = withEnergy("NNdata2.thm", Energy(">AA\tTT\t-7.9\t-22.2\t-1.00",
                                                 ">AA\tTT\t-7.9\t-22.2\t-1e308", "NNdata2.thm")),
       .Status = 1,
       .Messages = energyFault("NNdata2.thm", "9: the value -1e308 is out of range (-1e6 to 1e6)"),
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "NNdata2.thm, line "}},
      {.Name = "initiation value 1.5e6",
       .Setup = withEnergy("InitialVal.thm", Energy(">AT\t2.3\t", ">AT\t1.5e6\t", "InitialVal.thm")),
       .Status = 1,
       .Messages = energyFault("InitialVal.thm", "7: the value 1.5e6 is out of range"),
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: Energy file ", "InitialVal.thm, line "}},
      // Giant targets: refused by themselves while reading, the rest of the run goes on.
      {.Name = "sparse target of 2^31 + 1000 bases, limit lowered for the test",
       .Setup =
           [](const TZlBench& b) {
             // A title, 1000 A, a hole of 2^31 − 1000 and 1000 C make 2^31 + 1000 bases, then
             // kAfterGiant; kTestLimit lowers the limit to the 1,000,000 bases the message names.
             WriteSparse(b, "big.fa", ">big\n" + std::string(1000, 'A'), (std::uint64_t{1} << 31) - 1000,
                         std::string(1000, 'C') + kAfterGiant);
             // big.fa holds two records (big and the one kAfterGiant adds), and a.fa holds one:
             // the 3 target sequences the message counts.
             b.Write("targets.txt", "big.fa\na.fa\n");
             // The control probe XCTRL is added, so every block, the refused one included, holds a
             // control record.
             b.Write("probes.txt", kProbe + "\nXCTRL\n");
           },
       .Status = 1,
       .Messages =
           {"3 target sequences to read...\n",
            "Target file big.fa, record 1: longer than 1000000 bases, the most one target may hold; not "
            "searched\n"
            "Processing target 1 ...  OK \nProcessing target 2 ...  OK \nProcessing target 3 ...  OK \n"},
       .CheckBody =
           [](const auto& body) {
             // The control's record is fixed, whatever target it is in.
             const std::string control = "1\\1\\XCTRL\\-1\\XCTRL\\-150\\";
             // The refused record keeps its title and file name, with 0 bases and only the control
             // record.
             std::vector<std::string> expected = {">big", "0", "big.fa", control};
             // kAfterGiantBlock, the record that follows the giant in big.fa, is still searched.
             expected.insert(expected.end(), kAfterGiantBlock.begin(), kAfterGiantBlock.end());
             // The control record is appended to that block here.
             expected.push_back(control);
             // a.fa's block, with the exact record followed by the control record.
             const std::vector<std::string> fragment = FragmentBlock({kExactRecord, control});
             expected.insert(expected.end(), fragment.begin(), fragment.end());
             // The expected order is the giant, the record after it, then a.fa.
             EXPECT_EQ(body, expected);
           },
       .Warnings = {"zl5cmdl: Target not searched: record 1 of 'big.fa': longer than 1000000 bases, the most "
                    "one target "
                    "may hold\n"},
       .Environment = {kTestLimit},
       .NeedsSparseFiles = true},
      {.Name = "sparse target of 10 TB, at the real limit",
       .Setup =
           [](const TZlBench& b) {
             // 10 << 40 is 10 TiB; with no kTestLimit the real limit, 4,294,967,295 bases (2^32 −
             // 1), applies.
             WriteSparse(b, "big.fa", ">big\n" + std::string(1000, 'A'), std::uint64_t{10} << 40,
                         std::string(1000, 'C') + kAfterGiant);
             // Only the target list changes; the probes are the ones already in the work folder.
             b.Write("targets.txt", "big.fa\na.fa\n");
           },
       .Status = 1,
       .Messages = {"Target file big.fa, record 1: longer than 4294967295 bases, the most one target may "
                    "hold; not searched\n"},
       .CheckBody = ExpectGiantRefused,
       .Warnings =
           {"zl5cmdl: Target not searched: record 1 of 'big.fa': longer than 4294967295 bases, the most one "
            "target may hold\n"},
       .NeedsSparseFiles = true},
      {.Name = "compressed target of 20 MB from 20 kB, limit lowered for the test",
       .Setup =
           [](const TZlBench& b) {
             // 20u << 20 is 20 MiB of A, which compresses to a small file; the record is refused
             // by the base limit (lowered to 1,000,000 by kTestLimit), not by its size on disk.
             b.Write("big.fa", testutil::Gzip(">big\n" + std::string(20u << 20, 'A') + kAfterGiant));
             // a.fa follows, so ExpectGiantRefused can see the run go on to the next target.
             b.Write("targets.txt", "big.fa\na.fa\n");
           },
       .Status = 1,
       .Messages = {"Target file big.fa, record 1: longer than 1000000 bases, the most one target may hold; "
                    "not searched\n"},
       .CheckBody = ExpectGiantRefused,
       .Warnings = {"zl5cmdl: Target not searched: record 1 of 'big.fa': longer than 1000000 bases, the most "
                    "one target "
                    "may hold\n"},
       .Environment = {kTestLimit}},
      {.Name = "compressed target larger than the memory allowed (ulimit -v)",
       .Setup =
           [](const TZlBench& b) {
             // Members of gzip one after another read as one text: 300 MB from 1.4 MB.
             const std::string tenMegabytes = testutil::Gzip(std::string(10u << 20, 'G'));
             // A separate member for the title, so the 30 members of G that follow become the big
             // record's bases.
             std::string bomb = testutil::Gzip(">big\n");
             // The same compressed 10 MiB member is appended 30 times; as one text they give 30 ×
             // 10 MiB = 300 MiB of G, more than the 200 MiB of address space allowed.
             for (int i = 0; i < 30; ++i) bomb += tenMegabytes;
             // A last member with kAfterGiant, so a record after the giant is read from the same
             // file.
             bomb += testutil::Gzip(kAfterGiant);
             // On disk the file stays small; only decompressing it reaches 300 MiB.
             b.Write("big.fa", bomb);
             // a.fa is listed after big.fa, so the run must go on to it once the big record is
             // refused.
             b.Write("targets.txt", "big.fa\na.fa\n");
           },
       .Status = 1,
       .Messages = {"Target file big.fa, record 1: too large for the memory available; not searched\n"},
       .CheckBody = ExpectGiantRefused,
       .Warnings =
           {"zl5cmdl: Target not searched: record 1 of 'big.fa': too large for the memory available\n"},
       .AddressSpace = std::uint64_t{200} << 20},
  };
  // Returned by value to the instantiation below.
  return cases;
}

// Registers one ZlHostile test per case under the Inputs prefix; TCaseName supplies each test's
// name.
INSTANTIATE_TEST_SUITE_P(Inputs, ZlHostile, ::testing::ValuesIn(Cases()), TCaseName());

}  // namespace
}  // namespace dnasuite::hostile
