// End-to-end runs of the taxswap program, answered through its standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "common/RunCommand.h"
#include "textutil/Suite.h"

namespace {

namespace fs = std::filesystem;

// The input file names hold blanks, and the work folder's name does too, so every run also checks
// that typed file names are taken whole, blanks included.
const std::string kTree = "my tree.dnd";
const std::string kKeys = "name list.txt";
const std::string kOut = "new tree.dnd";
// The answers follow the order of the questions: tree file, association file, the delimiter ";",
// then the output file, each ended by a line end.
const std::string kAnswers = kTree + "\n" + kKeys + "\n;\n" + kOut + "\n";

// The four prompts are compared byte for byte, so their blanks count as well: kAskKeys ends
// without one and kAskOut begins with one.
const std::string kAskTree = "Name of the tree file: ";
const std::string kAskKeys = "File containing name associations:";
const std::string kAskDelimiter = "Delimiter character: ";
const std::string kAskOut = " Name of the modified tree file: ";

// The console after the banner of a run that got as far as the output question.
std::string Transcript(const std::string& progress) {
  // The answers come from a pipe, so none of them is echoed and the prompts run together. progress
  // holds the "Searching" lines, which appear between the delimiter question and the output
  // question. With progress empty, the result is the console of a run with no associations.
  return kAskTree + kAskKeys + kAskDelimiter + progress + kAskOut;
}

using dnasuite::testutil::ReadWholeFile;
using dnasuite::testutil::WriteWholeFile;

// Only the entries directly in dir are listed, by file name. A leftover output or temporary file
// in the folder therefore shows up as an extra name.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

using TRun = dnasuite::testutil::TCommandResult;

// Runs taxswap with dir as working folder and input as its standard input. stdoutPath, when
// given, replaces the captured standard output; shellSetup runs in the shell just before, and
// arguments are split by it.
TRun RunTaxSwap(const fs::path& dir, const std::string& input, const std::string& stdoutPath = "",
                const std::string& shellSetup = "", const std::string& arguments = "") {
  // The shell runs the script shellSetup followed by the quoted "$0" and then arguments, and
  // TAXSWAP_EXE is passed in as $0. The executable's path is therefore taken whole even if it
  // holds blanks, while arguments stay unquoted and are split by the shell. Settings made in
  // shellSetup, such as a trap or ulimit, are inherited by taxswap.
  return dnasuite::testutil::RunCommand({"/bin/sh", "-c", shellSetup + " \"$0\" " + arguments, TAXSWAP_EXE},
                                        {.WorkDir = dir, .Stdin = input, .StdoutPath = stdoutPath});
}

// The console without the five banner lines, after checking them.
std::string AfterBanner(const std::string& console) {
  std::istringstream lines(console);
  std::string line[5];
  // getline leaves a line empty once the stream has ended, so a console shorter than five lines
  // fails the checks below instead of reading past its end.
  for (std::string& l : line) std::getline(lines, l);
  EXPECT_EQ(line[0], dnasuite::kSuiteTitleLine);
  EXPECT_EQ(line[1], "TaxSwap: Program for renaming taxa in phylogenetic tres and other files");
  EXPECT_EQ(line[2], "Version 1.0.1");
  EXPECT_FALSE(line[3].empty());  // author credit
  EXPECT_FALSE(line[4].empty());  // build tool credit
  // If the banner ended the stream, tellg returns -1, which becomes the largest size_t once cast.
  // The check below then returns an empty string instead of letting substr throw.
  const std::size_t start = static_cast<std::size_t>(lines.tellg());
  return start <= console.size() ? console.substr(start) : "";
}

class TaxSwapRun : public ::testing::Test {
 protected:
  // root must be declared before work, because members are built in declaration order and work
  // uses root.Path().
  dnasuite::testutil::TTempDir root{"taxswap_test"};
  fs::path work = root.Path() / "work dir";
  // Every test starts with an existing, empty work folder. Its name holds a blank.
  void SetUp() override { fs::create_directories(work); }
};

struct TCase {
  const char* what;
  std::string tree;                 // content of the tree file
  // When this is empty, an association file with no content is written, which differs from
  // nullopt, where no file exists at all.
  std::optional<std::string> keys;  // content of the association file; none: it does not exist
  // The whole text given on standard input, holding every answer and any typed-in file content.
  std::string answers;
  std::string transcript;  // console after the banner
  // The expected exit status of taxswap. In the cases below, 0 is success, 1 a file that cannot be
  // opened or written, and 2 input that ends before an answer.
  int status;
  std::optional<std::string> output;  // content of outName afterwards; none: no such file
  // Used both to read the output back and to list it among the expected files, so a case that
  // names the tree file here expects the tree to be overwritten.
  std::string outName = kOut;
  // The default of an empty string means standard error must stay empty.
  std::string errors = "";  // standard error
};

// The warning after a text renaming in which keys also renamed parts of longer names or numbers.
std::string PartialWarning(const std::string& count, const std::string& keys) {
  // count carries its own noun, such as "1 key" or "7 keys", and keys is the list already quoted
  // and joined. The second line names the whole-name option.
  return "taxswap: warning: " + count +
         " also renamed part of a longer name or a number (such as a branch length): " + keys +
         "\ntaxswap: to rename whole taxon names only, run taxswap --whole-names (or -w)\n";
}

TEST_F(TaxSwapRun, Dialogues) {
  // t1 is a prefix of t10, so text matching of t1 also hits inside t10. This is what the ordering
  // cases below rely on.
  const std::string tree = "(t1:0.1,(t10:0.2,t2:0.3):0.4);\n";
  // The transcript of a run with no "Searching" lines, as given by an association file with no
  // lines.
  const std::string noHits = Transcript("");
  // clang-format off
  const TCase cases[] = {
      {"names with spaces everywhere",
       tree, "t2;Homo sapiens\n", kAnswers,
       Transcript("Searching Homo sapiens =>1 hits... OK\n"), 0,
       "(t1:0.1,(t10:0.2,Homo sapiens:0.3):0.4);\n"},
      {"a short key first also renames inside longer names",
       tree, "t1;A\nt10;B\n", kAnswers,
       Transcript("Searching A =>2 hits... OK\nSearching B =>0 hits... OK\n"), 0,
       "(A:0.1,(A0:0.2,t2:0.3):0.4);\n", kOut, PartialWarning("1 key", "\"t1\"")},
      {"the longer key first",
       tree, "t10;B\nt1;A\n", kAnswers,
       Transcript("Searching B =>1 hits... OK\nSearching A =>1 hits... OK\n"), 0,
       "(A:0.1,(B:0.2,t2:0.3):0.4);\n"},
      {"later keys match earlier new names",
       "(A,B);", "A;B\nB;C\n", kAnswers,
       Transcript("Searching B =>1 hits... OK\nSearching C =>2 hits... OK\n"), 0, "(C,C);"},
      {"cut at the first delimiter only",
       "(x,w);", "x;y;z\n", kAnswers, Transcript("Searching y;z =>1 hits... OK\n"), 0, "(y;z,w);"},
      {"blanks around the delimiter belong to key and name",
       "(t1 ,t1);", "t1 ; A\n", kAnswers, Transcript("Searching  A =>1 hits... OK\n"), 0, "( A,t1);"},
      {"lines without the delimiter and empty lines replace nothing",
       "(t1,t2);", "t1\n\nt2;B\n", kAnswers,
       Transcript("Searching t1 =>0 hits... OK\nSearching  =>0 hits... OK\nSearching B =>1 hits... OK\n"), 0,
       "(t1,B);"},
      {"Enter at the delimiter question",
       "(t1,t2);", "t1;A\nt2;B\n", kTree + "\n" + kKeys + "\n\n" + kOut + "\n",
       Transcript("Searching t1;A =>0 hits... OK\nSearching t2;B =>0 hits... OK\n"), 0, "(t1,t2);"},
      {"an empty association file",
       tree, "", kAnswers, noHits, 0, tree},
      {"CR LF line ends and no final line end, in both files",
       "(t1,\r\nt2)\r\n;", "t1;A\r\nt2;B", kAnswers,
       Transcript("Searching A =>1 hits... OK\nSearching B =>1 hits... OK\n"), 0, "(A,\r\nB)\r\n;"},
      {"a Ctrl-Z ends the tree text",
       std::string("(t1,t2);\n\x1a(t1);\n"), "t1;A\n", kAnswers,
       Transcript("Searching A =>1 hits... OK\n"), 0, "(A,t2);\n"},
      {"a delimiter of two bytes (the UTF-8 section sign) is taken whole",
       "(t1,t2);", "t1\xC2\xA7Homo sapiens\nt2\xC2\xA7Pan;x\n", kTree + "\n" + kKeys + "\n\xC2\xA7\n" + kOut + "\n",
       Transcript("Searching Homo sapiens =>1 hits... OK\nSearching Pan;x =>1 hits... OK\n"), 0,
       "(Homo sapiens,Pan;x);"},
      {"a delimiter line that is not UTF-8 gives its first byte",
       "(t1,t2);", "t1\xC2" "A\n", kTree + "\n" + kKeys + "\n\xC2\xA7\xFF\n" + kOut + "\n",
       Transcript("Searching A =>1 hits... OK\n"), 0, "(A,t2);"},
      {"a byte-order mark before the first key",
       "(t1,t2);", "\xEF\xBB\xBFt1;A\n", kAnswers, Transcript("Searching A =>1 hits... OK\n"), 0, "(A,t2);"},
      {"keys are case-sensitive",
       "(Homo,homo);", "homo;X\n", kAnswers, Transcript("Searching X =>1 hits... OK\n"), 0, "(Homo,X);"},
      {"a new name containing its key replaces each occurrence once",
       "(Homo,Homo);", "Homo;Homo sapiens\n", kAnswers,
       Transcript("Searching Homo sapiens =>2 hits... OK\n"), 0, "(Homo sapiens,Homo sapiens);"},
      {"a new name overlapping its key replaces each occurrence once",
       "aab", "ab;bbaa\n", kAnswers, Transcript("Searching bbaa =>1 hits... OK\n"), 0, "abbaa", kOut,
       PartialWarning("1 key", "\"ab\"")},
      {"an occurrence formed by a replacement is replaced too",
       "(aabb);", "ab;\n", kAnswers, Transcript("Searching  =>2 hits... OK\n"), 0, "();", kOut,
       PartialWarning("1 key", "\"ab\"")},
      {"the changed text on the console",
       "(t1,t2);\n", "t1;A\n", kTree + "\n" + kKeys + "\n;\n\n",
       Transcript("Searching A =>1 hits... OK\n") + "(A,t2);\n", 0, std::nullopt},
      {"the tree file as its own output",
       "(t1,t2);\n", "t1;A\n", kTree + "\n" + kKeys + "\n;\n" + kTree + "\n",
       Transcript("Searching A =>1 hits... OK\n"), 0, "(A,t2);\n", kTree},
      {"tree and associations typed in, each ended by Ctrl-Z",
       "", std::nullopt, "\n(t1,t2);\n\x1a\n\n;\nt1;A\n\x1a\n" + kOut + "\n",
       Transcript("Searching A =>1 hits... OK\n"), 0, "(A,t2);\n"},
      {"answers with CR LF line ends",
       "(t1,t2);", "t1;A\n", kTree + "\r\n" + kKeys + "\r\n;\r\n" + kOut + "\r\n",
       Transcript("Searching A =>1 hits... OK\n"), 0, "(A,t2);"},
      {"a missing tree file stops before the next question",
       "", std::nullopt, "missing.dnd\n" + kKeys + "\n;\n" + kOut + "\n",
       kAskTree + "Cannot open file \"missing.dnd\": No such file or directory\n", 1, std::nullopt},
      {"a missing association file",
       "(t1);", std::nullopt, kAnswers,
       kAskTree + kAskKeys + kAskDelimiter + "Cannot open file \"name list.txt\": No such file or directory\n", 1,
       std::nullopt},
      {"an output folder that does not exist",
       "(t1);", "t1;A\n", kTree + "\n" + kKeys + "\n;\nno folder/" + kOut + "\n",
       Transcript("Searching A =>1 hits... OK\n") +
           "Cannot write file \"no folder/new tree.dnd\": No such file or directory\n",
       1, std::nullopt},
      {"the input ends before an answer",
       "(t1);", "t1;A\n", kTree + "\n" + kKeys + "\n",
       kAskTree + kAskKeys + kAskDelimiter + "The input ended before the delimiter character was given\n", 2,
       std::nullopt},
  };
  // clang-format on
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied before each case, so the files and outputs of one case cannot satisfy
    // the checks of the next.
    fs::remove_all(work);
    fs::create_directories(work);
    std::set<std::string> files;
    // An empty tree string means no tree file is written at all. This serves the missing-file case
    // and the case where the tree is typed in.
    if (!c.tree.empty()) {
      WriteWholeFile(work / kTree, c.tree);
      files.insert(kTree);
    }
    // When keys is nullopt, no association file is written. An empty string instead writes an
    // empty file.
    if (c.keys) {
      WriteWholeFile(work / kKeys, *c.keys);
      files.insert(kKeys);
    }
    const TRun run = RunTaxSwap(work, c.answers);
    EXPECT_EQ(run.ExitStatus, c.status);
    // The banner is checked in every case, including the failing ones.
    EXPECT_EQ(AfterBanner(run.Output), c.transcript);
    EXPECT_EQ(run.Errors, c.errors);
    // When the output is nullopt, no file is read, and the listing below then demands that no
    // output file exists.
    if (c.output) {
      EXPECT_EQ(ReadWholeFile(work / c.outName), *c.output);
      files.insert(c.outName);
    }
    EXPECT_EQ(Listing(work), files);  // no other output and no temporary file left over
  }
}

// The empty answer to the output question sends the renamed tree to the console.
// DNASUITE_TEST_DATA is joined to "/taxswap/" as adjacent string literals.
TEST_F(TaxSwapRun, BundledExampleToTheConsole) {
  const std::string data = DNASUITE_TEST_DATA "/taxswap/";
  const TRun run = RunTaxSwap(work, data + "primates.dnd\n" + data + "primates_names.txt\n;\n\n");
  EXPECT_EQ(run.ExitStatus, 0);
  const std::string console = AfterBanner(run.Output);
  const std::string expected = ReadWholeFile(data + "primates_named.dnd");
  // This assertion ensures the size subtraction below cannot wrap around and make substr throw.
  ASSERT_GE(console.size(), expected.size());
  // Only the end of the console is compared with the expected tree, because the prompts and
  // "Searching" lines come before it.
  EXPECT_EQ(console.substr(console.size() - expected.size()), expected);
  // Hylobates lar is a new name with a blank, looked for among the progress lines.
  EXPECT_NE(console.find("Searching Hylobates lar =>1 hits... OK\n"), std::string::npos);
}

// Keys matched as text (the default) that also rename parts of longer names or numbers are named
// on standard error, with the way to whole-name matching; the renaming itself is unchanged by the warning.
TEST_F(TaxSwapRun, TextMatchingWarnsOfKeysInsideNamesAndNumbers) {
  // Only the renaming result and standard error are checked here. The console transcript is not.
  struct TWarnCase {
    const char* what;
    std::string tree;
    std::string keys;
    std::string output;
    std::string errors;
  };
  // clang-format off
  const TWarnCase cases[] = {
      {"a key inside a branch length and longer names",
       "(A1:0.1,B1:0.11);", "1;_one\n", "(A_one:0._one,B_one:0._one_one);", PartialWarning("1 key", "\"1\"")},
      {"a key that is a whole branch length",
       "(A:1,B:2);", "1;x\n", "(A:x,B:2);", PartialWarning("1 key", "\"1\"")},
      {"a key inside a quoted name with blanks",
       "('Homo sapiens',Pan);", "Homo;H\n", "('H sapiens',Pan);", PartialWarning("1 key", "\"Homo\"")},
      {"each key once, in file order, five by name and the rest counted",
       "(t10,t20,t30,t40,t50,t60,t70,t1);",
       "t7;a\nt1;b\nt2;c\nt3;d\nt4;e\nt5;f\nt6;g\nt1;h\n",
       "(b0,c0,d0,e0,f0,g0,a0,b);",
       PartialWarning("7 keys", "\"t7\", \"t1\", \"t2\", \"t3\", \"t4\" and 2 more")},
      {"a long key is shown cut",
       "(" + std::string(50, 'x') + "y);", std::string(50, 'x') + ";z\n", "(zy);",
       PartialWarning("1 key", "\"" + std::string(40, 'x') + "...\"")},
      {"whole names only: no warning",
       "((t1:0.1,t2:0.2)90:1,'t3');", "t1;A\nt2;B\n90;C\nt3;D\n", "((A:0.1,B:0.2)C:1,'D');", ""},
  };
  // clang-format on
  for (const TWarnCase& c : cases) {
    // Worked example for the seven-key case: t7 renames inside t70, and t1 renames the whole name
    // t1 as well as inside t10. The later t1;h finds nothing left, since t1 is already gone, and
    // is not named a second time. That gives 7 distinct keys, of which five are shown and "2 more"
    // counted.
    SCOPED_TRACE(c.what);
    // The folder is not emptied between cases. Both inputs are rewritten each time, and the new
    // run is expected to replace the output left by the previous case.
    WriteWholeFile(work / kTree, c.tree);
    WriteWholeFile(work / kKeys, c.keys);
    const TRun run = RunTaxSwap(work, kAnswers);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(ReadWholeFile(work / kOut), c.output);
    EXPECT_EQ(run.Errors, c.errors);
  }
}

// --whole-names (-w): keys match whole taxon names only, and new names that need it are quoted.
TEST_F(TaxSwapRun, WholeNamesOption) {
  // Each key meets a different kind of name. t1 is a plain name, while t10 and t11 only start with
  // t1. The 1 after ")" is an internal node label, next to the branch length :1. 'Homo sapiens' is
  // a quoted name, and a bracketed comment also holds t1.
  const std::string tree = "((t1:0.1,t10:0.11)1:1,('Homo sapiens':0.2[t1 here],t11:0.3));\n";
  WriteWholeFile(work / kTree, tree);
  // The key 1 renames the node label but neither branch length. The new name "it's" comes back
  // quoted with its quote doubled, and "Escherichia coli K-12" is quoted because of its blanks.
  // The key t12 matches nothing, so it gets 0 hits.
  WriteWholeFile(work / kKeys, "t1;Escherichia coli K-12\n1;one\nHomo sapiens;it's\nt12;x\n");
  // Each const char* in the list is turned into a std::string option, and both spellings must give
  // the same run.
  for (const std::string option : {"--whole-names", "-w"}) {
    SCOPED_TRACE(option);
    const TRun run = RunTaxSwap(work, kAnswers, "", "", option);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(AfterBanner(run.Output),
              Transcript("Searching Escherichia coli K-12 =>1 hits... OK\nSearching one =>1 hits... OK\n"
                         "Searching it's =>1 hits... OK\nSearching x =>0 hits... OK\n"));
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(ReadWholeFile(work / kOut),
              "(('Escherichia coli K-12':0.1,t10:0.11)one:1,('it''s':0.2[t1 here],t11:0.3));\n");
  }
  // A quote that is never closed: the names before it are renamed, and the user is told.
  WriteWholeFile(work / kTree, "(t1,\n't1,t1);\n");
  WriteWholeFile(work / kKeys, "t1;A\n");
  const TRun open = RunTaxSwap(work, kAnswers, "", "", "-w");
  EXPECT_EQ(open.ExitStatus, 0);
  EXPECT_EQ(ReadWholeFile(work / kOut), "(A,\n't1,t1);\n");
  EXPECT_EQ(
      open.Errors,
      "taxswap: warning: the quote opened on line 2 of the tree is never closed; no names after it were "
      "renamed\n");
}

// Help and version answer without a dialogue; other arguments are noted and ignored.
TEST_F(TaxSwapRun, HelpAndVersionOptions) {
  for (const std::string option : {"--help", "-h"}) {
    const TRun run = RunTaxSwap(work, kAnswers, "", "", option);
    EXPECT_EQ(run.ExitStatus, 0);
    // rfind at position 0 succeeds only when the output starts with the usage text.
    EXPECT_EQ(run.Output.rfind("Usage: taxswap", 0), 0u) << run.Output;
    EXPECT_NE(run.Output.find("--whole-names"), std::string::npos) << run.Output;
    // Help ends the run before the dialogue, so the piped answers are never asked for.
    EXPECT_EQ(run.Output.find(kAskTree), std::string::npos);
  }
  const TRun version = RunTaxSwap(work, kAnswers, "", "", "--version");
  EXPECT_EQ(version.ExitStatus, 0);
  // The version output is compared whole, with no banner and nothing on standard error.
  EXPECT_EQ(version.Output, "taxswap (Quorvane suite) " + std::string(dnasuite::kSuiteVersion) + "\n");
  EXPECT_EQ(version.Errors, "");
  // Any other argument is ignored, with a note, and the dialogue runs as without it.
  WriteWholeFile(work / kTree, "(t1);");
  WriteWholeFile(work / kKeys, "t1;A\n");
  // The extra argument is split off by the shell as a separate word. The run must still rename as
  // usual and exit 0.
  const TRun other = RunTaxSwap(work, kAnswers, "", "", "extra");
  EXPECT_EQ(other.ExitStatus, 0);
  EXPECT_NE(other.Errors.find("command-line arguments other than --whole-names (-w) are not used"),
            std::string::npos);
  EXPECT_EQ(ReadWholeFile(work / kOut), "(A);");
}

TEST_F(TaxSwapRun, ConsoleThatCannotBeWrittenFails) {
  WriteWholeFile(work / kTree, "(t1);");
  WriteWholeFile(work / kKeys, "t1;A\n");
  // Standard output goes to /dev/full, where every write fails. The empty answer to the output
  // question makes taxswap write the renamed tree to standard output, so the failure must be
  // reported on standard error with status 1.
  const TRun run = RunTaxSwap(work, kTree + "\n" + kKeys + "\n;\n\n", "/dev/full");
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_NE(run.Errors.find("Cannot write to standard output"), std::string::npos) << run.Errors;
}

TEST_F(TaxSwapRun, FailedWriteLeavesTheOldOutputWhole) {
  // A file size limit makes the write fail part way (EFBIG once the signal is ignored).
  const std::string bigTree = "(" + std::string(64 * 1024, 'x') + ",t1);\n";
  WriteWholeFile(work / kTree, bigTree);
  WriteWholeFile(work / kKeys, "t1;A\n");
  // Two targets are tried. kOut is an existing file, and kTree is the input itself. Neither may be
  // cut short or replaced by a failed write.
  for (const std::string& output : {kOut, kTree}) {
    SCOPED_TRACE(output);
    // The old output is written again on each pass, so both passes start from the same folder.
    WriteWholeFile(work / kOut, "old output\n");
    const TRun run =
        RunTaxSwap(work, kTree + "\n" + kKeys + "\n;\n" + output + "\n", "", "trap '' XFSZ; ulimit -f 16;");
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_NE(run.Output.find("Cannot write file \"" + output + "\": File too large\n"), std::string::npos)
        << run.Output;
    // The folder must still hold exactly the three files with their old contents. A partly written
    // result or temporary file left beside them would fail here.
    EXPECT_EQ(ReadWholeFile(work / kOut), "old output\n");
    EXPECT_EQ(ReadWholeFile(work / kTree), bigTree);
    EXPECT_EQ(Listing(work), (std::set<std::string>{kTree, kKeys, kOut}));
  }
}

TEST_F(TaxSwapRun, FolderAsOutputIsReported) {
  WriteWholeFile(work / kTree, "(t1);");
  WriteWholeFile(work / kKeys, "t1;A\n");
  // A folder takes the output's name, so opening it for writing must fail.
  fs::create_directory(work / kOut);
  const TRun run = RunTaxSwap(work, kAnswers);
  EXPECT_EQ(run.ExitStatus, 1);
  // The failure is reported on the console (standard output) and gives status 1.
  EXPECT_NE(run.Output.find("Cannot write file \"new tree.dnd\": Is a directory\n"), std::string::npos);
  // An empty folder shows that nothing was created inside it in place of the output.
  EXPECT_TRUE(fs::is_empty(work / kOut));
}

}  // namespace
