// taxswap on hostile inputs: folders and unreadable files in place of its three files, a huge
// association, a delimiter found nowhere or of several bytes, keys that match inside names and
// numbers, a large tree renamed by whole names, and outputs that cannot take the text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "HostileCase.h"

namespace dnasuite::hostile {
namespace {

using ::testing::HasSubstr;

// t10 contains t1 and each branch length contains a digit, so a key can match inside a longer name
// or a number; the key-1 case below shows renaming reaches such places, and listing t10 before t1
// in kNames keeps t10 from becoming One0.
const std::string kTree = "((t1:0.1,t2:0.2):0.05,(t3:0.3,t10:0.4));\n";
const std::string kNames = "t10;Ten\nt1;One\nt3;Three\n";
// t2 has no association, so it keeps its name.
const std::string kRenamed = "((One:0.1,t2:0.2):0.05,(Three:0.3,Ten:0.4));\n";

// <root>/work holds tree.dnd and names.txt.
class TTaxBench {
 public:
  // Each test builds its own bench, so one case's setup or output never reaches another.
  TTaxBench() : FRoot("tax_hostile") {
    fs::create_directories(Work());
    WriteWholeFile(Work() / "tree.dnd", kTree);
    WriteWholeFile(Work() / "names.txt", kNames);
  }
  fs::path Work() const { return FRoot.Path() / "work"; }

 private:
  TTempDir FRoot;
};

// One row of the table: the answers fed to the program's four questions, what it must print and
// return, and what it may write.
struct TCase {
  const char* Name = "";
  std::function<void(const TTaxBench&)> Setup = nullptr;  // may be empty
  // Tree file, association file, delimiter, output file; an empty fourth answer sends the tree to
  // standard output, as the /dev/full console case relies on.
  std::string Answers = "";                               // the four answers, one per line
  int Status = 0;
  std::string Message = "";      // on standard output, or standard error when the
  bool MessageOnErrors = false;  // console itself failed
  std::string StdoutPath = "";   // where standard output goes ("" captures it)
  // Relative to the work folder; it must exist after the run and is then left out of the
  // before-and-after comparison.
  std::string Output = "";       // the file the run writes, "" for none
  // Gets the output file's whole text.
  std::function<void(const std::string& text)> CheckOutput = nullptr;
  // Skipped when PermissionsIgnored() is true, since an unreadable file is then read anyway.
  bool NeedsPermissions = false;
  // Inserted right after the executable, before any answer is read.
  std::vector<std::string> Arguments = {};
};

// A tree of n taxa t0..t(n-1) with branch lengths 0.<i>, and the associations that name each
// t<i> "taxon <i>", last first.
std::string LargeTree(int n) {
  // n must be at least 1: the last comma is overwritten by ')'. For n = 3 this gives
  // "(t0:0.0,t1:0.1,t2:0.2);\n".
  std::string tree = "(";
  for (int i = 0; i < n; ++i)
    tree.append("t").append(std::to_string(i)).append(":0.").append(std::to_string(i)).append(",");
  tree.back() = ')';
  return tree + ";\n";
}
// Counts down, so for n = 2 the text is "t1;taxon 1\nt0;taxon 0\n"; the last line is taxon 0,
// which the 200,000 case expects to see searched last.
std::string LargeNames(int n) {
  std::string names;
  for (int i = n; i-- > 0;)
    names.append("t").append(std::to_string(i)).append(";taxon ").append(std::to_string(i)).append("\n");
  return names;
}

std::vector<TCase> Cases() {
  // 1 << 20 = 1,048,576 bytes of 'x', captured by value in the 1 MB cases.
  const std::string million(1 << 20, 'x');
  return {
      {.Name = "tree file is a folder",
       .Setup = [](const TTaxBench& b) { fs::create_directory(b.Work() / "dir"); },
       .Answers = "dir\nnames.txt\n;\nout.dnd\n",
       .Status = 1,
       .Message = "Cannot open file \"dir\": Is a directory"},
      {.Name = "association file is a folder",
       .Setup = [](const TTaxBench& b) { fs::create_directory(b.Work() / "dir"); },
       .Answers = "tree.dnd\ndir\n;\nout.dnd\n",
       .Status = 1,
       .Message = "Cannot open file \"dir\": Is a directory"},
      {.Name = "output is a folder",
       .Setup = [](const TTaxBench& b) { fs::create_directory(b.Work() / "dir"); },
       .Answers = "tree.dnd\nnames.txt\n;\ndir\n",
       .Status = 1,
       .Message = "Cannot write file \"dir\": Is a directory"},
      {.Name = "tree file without read permission",
       .Setup = [](const TTaxBench& b) { fs::permissions(b.Work() / "tree.dnd", fs::perms::none); },
       .Answers = "tree.dnd\nnames.txt\n;\nout.dnd\n",
       .Status = 1,
       .Message = "Cannot open file \"tree.dnd\": Permission denied",
       .NeedsPermissions = true},
      {.Name = "association file without read permission",
       .Setup = [](const TTaxBench& b) { fs::permissions(b.Work() / "names.txt", fs::perms::none); },
       .Answers = "tree.dnd\nnames.txt\n;\nout.dnd\n",
       .Status = 1,
       .Message = "Cannot open file \"names.txt\": Permission denied",
       .NeedsPermissions = true},
      {.Name = "association line of 1 MB",
       .Setup =
           [million](const TTaxBench& b) { WriteWholeFile(b.Work() / "names.txt", "t2;" + million + "\n"); },
       .Answers = "tree.dnd\nnames.txt\n;\nout.dnd\n",
       .Status = 0,
       .Message = " =>1 hits... OK\n",
       .Output = "out.dnd",
       .CheckOutput =
           [million](const std::string& text) {
             // The 1 MB name takes the place of t2 and nothing else changes.
             EXPECT_EQ(text, "((t1:0.1," + million + ":0.2):0.05,(t3:0.3,t10:0.4));\n");
           }},
      {.Name = "key of 1 MB",
       .Setup = [million](const TTaxBench& b) { WriteWholeFile(b.Work() / "names.txt", million + ";y\n"); },
       .Answers = "tree.dnd\nnames.txt\n;\nout.dnd\n",
       .Status = 0,
       .Message = "Searching y =>0 hits... OK\n",
       .Output = "out.dnd",
       .CheckOutput = [](const std::string& text) { EXPECT_EQ(text, kTree); }},
      {.Name = "delimiter that occurs nowhere",
       .Answers = "tree.dnd\nnames.txt\n#\nout.dnd\n",
       .Status = 0,
       .Message = "Searching t3;Three =>0 hits... OK\n",
       .Output = "out.dnd",
       .CheckOutput = [](const std::string& text) { EXPECT_EQ(text, kTree); }},
      {.Name = "output file on /dev/full",
       .Answers = "tree.dnd\nnames.txt\n;\n/dev/full\n",
       .Status = 1,
       .Message = "Cannot write file \"/dev/full\": No space left on device"},
      {.Name = "standard output on /dev/full",
       .Answers = "tree.dnd\nnames.txt\n;\n\n",
       .Status = 1,
       .Message = "No space left on device",
       .MessageOnErrors = true,
       .StdoutPath = "/dev/full"},
      {.Name = "delimiter of two bytes (UTF-8 section sign)",
       .Setup =
           [](const TTaxBench& b) {
             // The same associations as kNames, but split by the two-byte delimiter given as the
             // third answer.
             WriteWholeFile(b.Work() / "names.txt", "t10\xC2\xA7Ten\nt1\xC2\xA7One\nt3\xC2\xA7Three\n");
           },
       .Answers = "tree.dnd\nnames.txt\n\xC2\xA7\nout.dnd\n",
       .Status = 0,
       .Message = "Searching Three =>1 hits... OK\n",
       .Output = "out.dnd",
       .CheckOutput = [](const std::string& text) { EXPECT_EQ(text, kRenamed); }},
      {.Name = "key that renames inside longer names and branch lengths",
       .Setup = [](const TTaxBench& b) { WriteWholeFile(b.Work() / "names.txt", "1;One\n"); },
       .Answers = "tree.dnd\nnames.txt\n;\nout.dnd\n",
       .Status = 0,
       .Message = "run taxswap --whole-names (or -w)",
       .MessageOnErrors = true,
       .Output = "out.dnd",
       .CheckOutput =
           [](const std::string& text) {
             // Key 1 replaces every "1": t1 becomes tOne, 0.1 becomes 0.One and t10 becomes tOne0,
             // and the hint to use whole names goes to standard error.
             EXPECT_EQ(text, "((tOne:0.One,t2:0.2):0.05,(t3:0.3,tOne0:0.4));\n");
           }},
      {.Name = "whole names: short keys first leave longer names alone",
       .Setup =
           [](const TTaxBench& b) {
             // Keys 1 and 0.1 match no whole name, so branch lengths stay, and t1 is renamed
             // without touching t10.
             WriteWholeFile(b.Work() / "names.txt", "t1;One\nt10;Ten\n1;x\n0.1;y\n");
           },
       .Answers = "tree.dnd\nnames.txt\n;\nout.dnd\n",
       .Status = 0,
       .Message = "Searching Ten =>1 hits... OK\n",
       .Output = "out.dnd",
       .CheckOutput =
           [](const std::string& text) { EXPECT_EQ(text, "((One:0.1,t2:0.2):0.05,(t3:0.3,Ten:0.4));\n"); },
       .Arguments = {"--whole-names"}},
      {.Name = "whole names: 200,000 keys on a tree of 200,000 taxa",
       .Setup =
           [](const TTaxBench& b) {
             // 200,000 taxa and 200,000 keys.
             WriteWholeFile(b.Work() / "tree.dnd", LargeTree(200000));
             WriteWholeFile(b.Work() / "names.txt", LargeNames(200000));
           },
       .Answers = "tree.dnd\nnames.txt\n;\nout.dnd\n",
       .Status = 0,
       .Message = "Searching taxon 0 =>1 hits... OK\n",
       .Output = "out.dnd",
       .CheckOutput =
           [](const std::string& text) {
             // The first 28 bytes hold the first two taxa; names with a space come out in single
             // quotes.
             EXPECT_EQ(text.substr(0, 28), "('taxon 0':0.0,'taxon 1':0.1");
             EXPECT_THAT(text, ::testing::EndsWith(",'taxon 199999':0.199999);\n"));
           },
       .Arguments = {"-w"}},
  };
}

// A failing case is shown by its name.
void PrintTo(const TCase& c, std::ostream* out) { *out << c.Name; }

class TaxSwapHostile : public ::testing::TestWithParam<TCase> {};

// Skips come before the bench is built, so a skipped case creates no folder.
TEST_P(TaxSwapHostile, GivesItsMessageStatusAndNothingElse) {
  const TCase& c = GetParam();
  if (c.NeedsPermissions && PermissionsIgnored()) GTEST_SKIP() << "file permissions do not bind this user";
  TTaxBench bench;
  if (c.Setup) c.Setup(bench);
  // Taken after Setup, so the files a case adds count as inputs that must stay as they are.
  const auto before = Snapshot(bench.Work());

  std::vector<std::string> argv{TAXSWAP_EXE};
  argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
  // The answers are the whole standard input; StdoutPath "" keeps standard output captured.
  const TCommandResult run =
      RunCommand(argv, {.WorkDir = bench.Work(), .Stdin = c.Answers, .StdoutPath = c.StdoutPath});

  // Both streams are printed on failure to show what the program said.
  EXPECT_EQ(run.ExitStatus, c.Status) << run.Output << run.Errors;
  // MessageOnErrors picks standard error for cases where standard output failed or the message is
  // a warning.
  EXPECT_THAT(c.MessageOnErrors ? run.Errors : run.Output, HasSubstr(c.Message)) << run.Output << run.Errors;
  // The inputs stay as they were; the only new file is the output, when the job was done.
  auto after = Snapshot(bench.Work());
  // Only a finished job has an output file: it must be there, is checked, then dropped from the
  // comparison.
  if (!c.Output.empty()) {
    ASSERT_EQ(after.count(c.Output), 1u) << "no output file";
    if (c.CheckOutput) c.CheckOutput(ReadWholeFile(bench.Work() / c.Output));
    after.erase(c.Output);
  }
  // Any other difference in size, time or content of a small file, or any other new entry, fails
  // the case.
  EXPECT_EQ(after, before);
}

// TCaseName turns "output file on /dev/full" into output_file_on_dev_full, since the space-slash
// run becomes one '_'.
INSTANTIATE_TEST_SUITE_P(Files, TaxSwapHostile, ::testing::ValuesIn(Cases()), TCaseName());

// Standard streams that cannot be read or that are already open on a file, and outputs that a
// rename would change: a shell sets them up around the program ("$0" in the script).
struct TStreamCase {
  const char* Name = "";
  std::function<void(const TTaxBench&)> Setup = nullptr;  // may be empty
  // Run by /bin/sh -c with the program's path as "$0".
  std::string Script = "";
  int Status = 0;
  // Gets the bench to inspect files afterwards and the run for its streams.
  std::function<void(const TTaxBench&, const TCommandResult&)> Check = nullptr;
  bool NeedsRoot = false;  // only root can hand a file to another owner
};

// lstat, so a link is described itself rather than what it points to; a failure is recorded and
// the zeroed info returned.
struct stat Stat(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

std::vector<TStreamCase> StreamCases() {
  // Prints the first three answers one per line; each case appends the output file name, printed
  // as the fourth.
  const std::string answers = "printf '%s\\n' tree.dnd names.txt ';' ";
  // A log with a line of its own, so appending can be told from overwriting.
  const auto oldLog = [](const TTaxBench& b) { WriteWholeFile(b.Work() / "run.log", "old\n"); };
  // The log keeps its line; the dialogue (when it went there too) and then the tree follow.
  const auto appended = [](bool withDialogue) {
    return [withDialogue](const TTaxBench& b, const TCommandResult&) {
      const std::string log = ReadWholeFile(b.Work() / "run.log");
      if (withDialogue) {
        EXPECT_THAT(log, ::testing::StartsWith("old\nQuorvane"));
        EXPECT_THAT(log, ::testing::EndsWith(" Name of the modified tree file: " + kRenamed));
      } else {
        EXPECT_EQ(log, "old\n" + kRenamed);
      }
    };
  };
  return {
      {.Name = "standard input closed",
       .Script = "exec \"$0\" <&-",
       .Status = 2,
       .Check =
           [](const TTaxBench&, const TCommandResult& run) {
             EXPECT_THAT(
                 run.Output,
                 HasSubstr("Name of the tree file: Cannot read standard input: Bad file descriptor\n"));
           }},
      {.Name = "standard input is a folder",
       .Script = "exec \"$0\" < .",
       .Status = 2,
       .Check =
           [](const TTaxBench&, const TCommandResult& run) {
             EXPECT_THAT(run.Output, HasSubstr("Cannot read standard input: Is a directory\n"));
           }},
      {.Name = "/dev/stdout appended to a log",
       .Setup = oldLog,
       .Script = answers + "/dev/stdout | \"$0\" >> run.log",
       .Status = 0,
       .Check = appended(true)},
      {.Name = "/dev/fd/1 appended to a log",
       .Setup = oldLog,
       .Script = answers + "/dev/fd/1 | \"$0\" >> run.log",
       .Status = 0,
       .Check = appended(true)},
      {.Name = "/dev/stderr appended to a log",
       .Setup = oldLog,
       .Script = answers + "/dev/stderr | \"$0\" 2>> run.log >/dev/null",
       .Status = 0,
       .Check = appended(false)},
      {.Name = "/proc/self/fd/2 appended to a log",
       .Setup = oldLog,
       .Script = answers + "/proc/self/fd/2 | \"$0\" 2>> run.log >/dev/null",
       .Status = 0,
       .Check = appended(false)},
      {.Name = "a link to /dev/stdout",
       .Setup =
           [](const TTaxBench& b) {
             // The output name is a link to /dev/stdout, which is appended to run.log.
             WriteWholeFile(b.Work() / "run.log", "old\n");
             fs::create_symlink("/dev/stdout", b.Work() / "out");
           },
       .Script = answers + "out | \"$0\" >> run.log",
       .Status = 0,
       .Check = appended(true)},
      {.Name = "dangling links",
       .Setup =
           [](const TTaxBench& b) {
             // A chain first -> second -> made.dnd whose end does not exist: both links must stay
             // links and made.dnd be created at the end.
             fs::create_symlink("second", b.Work() / "first");
             fs::create_symlink("made.dnd", b.Work() / "second");
           },
       .Script = answers + "first | \"$0\"",
       .Status = 0,
       .Check =
           [](const TTaxBench& b, const TCommandResult&) {
             EXPECT_EQ(fs::read_symlink(b.Work() / "first"), "second");
             EXPECT_EQ(fs::read_symlink(b.Work() / "second"), "made.dnd");
             EXPECT_EQ(ReadWholeFile(b.Work() / "made.dnd"), kRenamed);
           }},
      {.Name = "hard-linked output",
       .Setup =
           [](const TTaxBench& b) {
             // Two names for one file: writing shared.dnd must show through other.dnd, and both
             // must keep one inode, so the file is written in place, not replaced.
             WriteWholeFile(b.Work() / "shared.dnd", kTree);
             fs::create_hard_link(b.Work() / "shared.dnd", b.Work() / "other.dnd");
           },
       .Script = answers + "shared.dnd | \"$0\"",
       .Status = 0,
       .Check =
           [](const TTaxBench& b, const TCommandResult&) {
             EXPECT_EQ(ReadWholeFile(b.Work() / "other.dnd"), kRenamed);
             EXPECT_EQ(Stat(b.Work() / "shared.dnd").st_ino, Stat(b.Work() / "other.dnd").st_ino);
           }},
      {.Name = "output of another owner",
       .Setup =
           [](const TTaxBench& b) {
             // Owner and group 65534 with mode 0640; the check needs all three kept after the file
             // is rewritten.
             WriteWholeFile(b.Work() / "theirs.dnd", kTree);
             ASSERT_EQ(::chown((b.Work() / "theirs.dnd").c_str(), 65534, 65534), 0);
             fs::permissions(b.Work() / "theirs.dnd", fs::perms(0640));
           },
       .Script = answers + "theirs.dnd | \"$0\"",
       .Status = 0,
       .Check =
           [](const TTaxBench& b, const TCommandResult&) {
             const struct stat info = Stat(b.Work() / "theirs.dnd");
             EXPECT_EQ(info.st_uid, 65534u);
             EXPECT_EQ(info.st_gid, 65534u);
             EXPECT_EQ(info.st_mode & 07777, 0640u);
             EXPECT_EQ(ReadWholeFile(b.Work() / "theirs.dnd"), kRenamed);
           },
       .NeedsRoot = true},
  };
}

void PrintTo(const TStreamCase& c, std::ostream* out) { *out << c.Name; }

class TaxSwapStreams : public ::testing::TestWithParam<TStreamCase> {};

TEST_P(TaxSwapStreams, StandardStreamsAndOutputsARenameWouldChange) {
  const TStreamCase& c = GetParam();
  // chown to another owner in Setup needs root, so other users skip.
  if (c.NeedsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root";
  TTaxBench bench;
  if (c.Setup) c.Setup(bench);
  // The program's path is passed as "$0" for the script to run.
  const TCommandResult run = RunCommand({"/bin/sh", "-c", c.Script, TAXSWAP_EXE}, bench.Work());
  EXPECT_EQ(run.ExitStatus, c.Status) << run.Output << run.Errors;
  if (c.Check) c.Check(bench, run);
  // Only the top of the work folder is searched for names holding ".taxswap-".
  for (const auto& entry : fs::directory_iterator(bench.Work()))
    EXPECT_EQ(entry.path().filename().string().find(".taxswap-"), std::string::npos)
        << "a temporary file left";
}

// Names go through TCaseName as in the table above.
INSTANTIATE_TEST_SUITE_P(Streams, TaxSwapStreams, ::testing::ValuesIn(StreamCases()), TCaseName());

}  // namespace
}  // namespace dnasuite::hostile
