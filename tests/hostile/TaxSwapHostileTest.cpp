// taxswap on hostile inputs: folders and unreadable files in place of its three files, a huge
// association, a delimiter found nowhere or of several bytes, keys that match inside names and
// numbers, a large tree renamed by whole names, and outputs that cannot take the text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "HostileRun.h"

namespace dnasuite::hostile {
namespace {

using ::testing::HasSubstr;

const std::string kTree = "((t1:0.1,t2:0.2):0.05,(t3:0.3,t10:0.4));\n";
const std::string kNames = "t10;Ten\nt1;One\nt3;Three\n";
const std::string kRenamed = "((One:0.1,t2:0.2):0.05,(Three:0.3,Ten:0.4));\n";

// <root>/work holds tree.dnd and names.txt; standard streams go through <root>/io.
class TTaxBench {
 public:
  TTaxBench() {
    std::string dir = (fs::path(::testing::TempDir()) / "tax_hostile_XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FRoot = dir;
    fs::create_directories(Work());
    fs::create_directories(Io());
    WriteFile(Work() / "tree.dnd", kTree);
    WriteFile(Work() / "names.txt", kNames);
  }
  TTaxBench(const TTaxBench&) = delete;
  TTaxBench& operator=(const TTaxBench&) = delete;
  ~TTaxBench() {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(FRoot, ec))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(FRoot, ec);
  }
  fs::path Work() const { return FRoot / "work"; }
  fs::path Io() const { return FRoot / "io"; }

 private:
  fs::path FRoot;
};

struct TCase {
  const char* Name;
  std::function<void(const TTaxBench&)> Setup;  // may be empty
  std::string Answers;                          // the four answers, one per line
  int Status;
  std::string Message;           // on standard output, or standard error when the
  bool MessageOnErrors = false;  // console itself failed
  std::string StdoutPath = "";   // where standard output goes ("" captures it)
  std::string Output = "";       // the file the run writes, "" for none
  std::function<void(const std::string& text)> CheckOutput = nullptr;
  bool NeedsPermissions = false;
  std::vector<std::string> Arguments = {};
};

// A tree of n taxa t0..t(n-1) with branch lengths 0.<i>, and the associations that name each
// t<i> "taxon <i>", last first.
std::string LargeTree(int n) {
  std::string tree = "(";
  for (int i = 0; i < n; ++i)
    tree.append("t").append(std::to_string(i)).append(":0.").append(std::to_string(i)).append(",");
  tree.back() = ')';
  return tree + ";\n";
}
std::string LargeNames(int n) {
  std::string names;
  for (int i = n; i-- > 0;)
    names.append("t").append(std::to_string(i)).append(";taxon ").append(std::to_string(i)).append("\n");
  return names;
}

std::vector<TCase> Cases() {
  const std::string million(1 << 20, 'x');
  return {
      {"tree file is a folder", [](const TTaxBench& b) { fs::create_directory(b.Work() / "dir"); },
       "dir\nnames.txt\n;\nout.dnd\n", 1, "Cannot open file \"dir\": Is a directory"},
      {"association file is a folder", [](const TTaxBench& b) { fs::create_directory(b.Work() / "dir"); },
       "tree.dnd\ndir\n;\nout.dnd\n", 1, "Cannot open file \"dir\": Is a directory"},
      {"output is a folder", [](const TTaxBench& b) { fs::create_directory(b.Work() / "dir"); },
       "tree.dnd\nnames.txt\n;\ndir\n", 1, "Cannot write file \"dir\": Is a directory"},
      {"tree file without read permission",
       [](const TTaxBench& b) { fs::permissions(b.Work() / "tree.dnd", fs::perms::none); },
       "tree.dnd\nnames.txt\n;\nout.dnd\n", 1, "Cannot open file \"tree.dnd\": Permission denied", false, "",
       "", nullptr, true},
      {"association file without read permission",
       [](const TTaxBench& b) { fs::permissions(b.Work() / "names.txt", fs::perms::none); },
       "tree.dnd\nnames.txt\n;\nout.dnd\n", 1, "Cannot open file \"names.txt\": Permission denied", false, "",
       "", nullptr, true},
      {"association line of 1 MB",
       [million](const TTaxBench& b) { WriteFile(b.Work() / "names.txt", "t2;" + million + "\n"); },
       "tree.dnd\nnames.txt\n;\nout.dnd\n", 0, " =>1 hits... OK\n", false, "", "out.dnd",
       [million](const std::string& text) {
         EXPECT_EQ(text, "((t1:0.1," + million + ":0.2):0.05,(t3:0.3,t10:0.4));\n");
       }},
      {"key of 1 MB", [million](const TTaxBench& b) { WriteFile(b.Work() / "names.txt", million + ";y\n"); },
       "tree.dnd\nnames.txt\n;\nout.dnd\n", 0, "Searching y =>0 hits... OK\n", false, "", "out.dnd",
       [](const std::string& text) { EXPECT_EQ(text, kTree); }},
      {"delimiter that occurs nowhere", nullptr, "tree.dnd\nnames.txt\n#\nout.dnd\n", 0,
       "Searching t3;Three =>0 hits... OK\n", false, "", "out.dnd",
       [](const std::string& text) { EXPECT_EQ(text, kTree); }},
      {"output file on /dev/full", nullptr, "tree.dnd\nnames.txt\n;\n/dev/full\n", 1,
       "Cannot write file \"/dev/full\": No space left on device"},
      {"standard output on /dev/full", nullptr, "tree.dnd\nnames.txt\n;\n\n", 1, "No space left on device",
       true, "/dev/full"},
      {"delimiter of two bytes (UTF-8 section sign)",
       [](const TTaxBench& b) {
         WriteFile(b.Work() / "names.txt", "t10\xC2\xA7Ten\nt1\xC2\xA7One\nt3\xC2\xA7Three\n");
       },
       "tree.dnd\nnames.txt\n\xC2\xA7\nout.dnd\n", 0, "Searching Three =>1 hits... OK\n", false, "",
       "out.dnd", [](const std::string& text) { EXPECT_EQ(text, kRenamed); }},
      {"key that renames inside longer names and branch lengths",
       [](const TTaxBench& b) { WriteFile(b.Work() / "names.txt", "1;One\n"); },
       "tree.dnd\nnames.txt\n;\nout.dnd\n", 0, "run taxswap --whole-names (or -w)", true, "", "out.dnd",
       [](const std::string& text) { EXPECT_EQ(text, "((tOne:0.One,t2:0.2):0.05,(t3:0.3,tOne0:0.4));\n"); }},
      {"whole names: short keys first leave longer names alone",
       [](const TTaxBench& b) { WriteFile(b.Work() / "names.txt", "t1;One\nt10;Ten\n1;x\n0.1;y\n"); },
       "tree.dnd\nnames.txt\n;\nout.dnd\n", 0, "Searching Ten =>1 hits... OK\n", false, "", "out.dnd",
       [](const std::string& text) { EXPECT_EQ(text, "((One:0.1,t2:0.2):0.05,(t3:0.3,Ten:0.4));\n"); }, false,
       {"--whole-names"}},
      {"whole names: 200,000 keys on a tree of 200,000 taxa",
       [](const TTaxBench& b) {
         WriteFile(b.Work() / "tree.dnd", LargeTree(200000));
         WriteFile(b.Work() / "names.txt", LargeNames(200000));
       },
       "tree.dnd\nnames.txt\n;\nout.dnd\n", 0, "Searching taxon 0 =>1 hits... OK\n", false, "", "out.dnd",
       [](const std::string& text) {
         EXPECT_EQ(text.substr(0, 28), "('taxon 0':0.0,'taxon 1':0.1");
         EXPECT_THAT(text, ::testing::EndsWith(",'taxon 199999':0.199999);\n"));
       },
       false,
       {"-w"}},
  };
}

TEST(TaxSwapHostile, EveryCaseGivesItsMessageStatusAndNothingElse) {
  TTaxBench permissionCheck;
  const bool permissionsIgnored = PermissionsIgnored(permissionCheck.Io());
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    if (c.NeedsPermissions && permissionsIgnored) {
      std::cout << "[ SKIPPED  ] " << c.Name << ": file permissions do not bind this user\n";
      continue;
    }
    TTaxBench bench;
    if (c.Setup) c.Setup(bench);
    const auto before = Snapshot(bench.Work());

    std::vector<std::string> argv{TAXSWAP_EXE};
    argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
    const TRun run = Launch(argv, bench.Work(), bench.Io(), c.Answers, c.StdoutPath);

    EXPECT_EQ(run.Status, c.Status) << run.Out << run.Errors;
    EXPECT_THAT(c.MessageOnErrors ? run.Errors : run.Out, HasSubstr(c.Message)) << run.Out << run.Errors;
    // The inputs stay as they were; the only new file is the output, when the job was done.
    auto after = Snapshot(bench.Work());
    if (!c.Output.empty()) {
      ASSERT_EQ(after.count(c.Output), 1u) << "no output file";
      if (c.CheckOutput) c.CheckOutput(ReadFile(bench.Work() / c.Output));
      after.erase(c.Output);
    }
    EXPECT_EQ(after, before);
  }
}

// Standard streams that cannot be read or that are already open on a file, and outputs that a
// rename would change: a shell sets them up around the program ("$0" in the script).
struct TStreamCase {
  const char* Name;
  std::function<void(const TTaxBench&)> Setup;  // may be empty
  std::string Script;
  int Status;
  std::function<void(const TTaxBench&, const TRun&)> Check;
  bool NeedsRoot = false;  // only root can hand a file to another owner
};

struct stat Stat(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

std::vector<TStreamCase> StreamCases() {
  const std::string answers = "printf '%s\\n' tree.dnd names.txt ';' ";
  const auto oldLog = [](const TTaxBench& b) { WriteFile(b.Work() / "run.log", "old\n"); };
  // The log keeps its line; the dialogue (when it went there too) and then the tree follow.
  const auto appended = [](bool withDialogue) {
    return [withDialogue](const TTaxBench& b, const TRun&) {
      const std::string log = ReadFile(b.Work() / "run.log");
      if (withDialogue) {
        EXPECT_THAT(log, ::testing::StartsWith("old\nQuorvane"));
        EXPECT_THAT(log, ::testing::EndsWith(" Name of the modified tree file: " + kRenamed));
      } else {
        EXPECT_EQ(log, "old\n" + kRenamed);
      }
    };
  };
  return {
      {"standard input closed", nullptr, "exec \"$0\" <&-", 2,
       [](const TTaxBench&, const TRun& run) {
         EXPECT_THAT(run.Out, HasSubstr("Name of the tree file: Cannot read standard input: Bad file descriptor\n"));
       }},
      {"standard input is a folder", nullptr, "exec \"$0\" < .", 2,
       [](const TTaxBench&, const TRun& run) {
         EXPECT_THAT(run.Out, HasSubstr("Cannot read standard input: Is a directory\n"));
       }},
      {"/dev/stdout appended to a log", oldLog, answers + "/dev/stdout | \"$0\" >> run.log", 0, appended(true)},
      {"/dev/fd/1 appended to a log", oldLog, answers + "/dev/fd/1 | \"$0\" >> run.log", 0, appended(true)},
      {"/dev/stderr appended to a log", oldLog, answers + "/dev/stderr | \"$0\" 2>> run.log >/dev/null", 0,
       appended(false)},
      {"/proc/self/fd/2 appended to a log", oldLog, answers + "/proc/self/fd/2 | \"$0\" 2>> run.log >/dev/null",
       0, appended(false)},
      {"a link to /dev/stdout", [](const TTaxBench& b) {
         WriteFile(b.Work() / "run.log", "old\n");
         fs::create_symlink("/dev/stdout", b.Work() / "out");
       },
       answers + "out | \"$0\" >> run.log", 0, appended(true)},
      {"dangling links", [](const TTaxBench& b) {
         fs::create_symlink("second", b.Work() / "first");
         fs::create_symlink("made.dnd", b.Work() / "second");
       },
       answers + "first | \"$0\"", 0,
       [](const TTaxBench& b, const TRun&) {
         EXPECT_EQ(fs::read_symlink(b.Work() / "first"), "second");
         EXPECT_EQ(fs::read_symlink(b.Work() / "second"), "made.dnd");
         EXPECT_EQ(ReadFile(b.Work() / "made.dnd"), kRenamed);
       }},
      {"hard-linked output", [](const TTaxBench& b) {
         WriteFile(b.Work() / "shared.dnd", kTree);
         fs::create_hard_link(b.Work() / "shared.dnd", b.Work() / "other.dnd");
       },
       answers + "shared.dnd | \"$0\"", 0,
       [](const TTaxBench& b, const TRun&) {
         EXPECT_EQ(ReadFile(b.Work() / "other.dnd"), kRenamed);
         EXPECT_EQ(Stat(b.Work() / "shared.dnd").st_ino, Stat(b.Work() / "other.dnd").st_ino);
       }},
      {"output of another owner", [](const TTaxBench& b) {
         WriteFile(b.Work() / "theirs.dnd", kTree);
         ASSERT_EQ(::chown((b.Work() / "theirs.dnd").c_str(), 65534, 65534), 0);
         fs::permissions(b.Work() / "theirs.dnd", fs::perms(0640));
       },
       answers + "theirs.dnd | \"$0\"", 0,
       [](const TTaxBench& b, const TRun&) {
         const struct stat info = Stat(b.Work() / "theirs.dnd");
         EXPECT_EQ(info.st_uid, 65534u);
         EXPECT_EQ(info.st_gid, 65534u);
         EXPECT_EQ(info.st_mode & 07777, 0640u);
         EXPECT_EQ(ReadFile(b.Work() / "theirs.dnd"), kRenamed);
       },
       true},
  };
}

TEST(TaxSwapHostile, StandardStreamsAndOutputsARenameWouldChange) {
  for (const TStreamCase& c : StreamCases()) {
    SCOPED_TRACE(c.Name);
    if (c.NeedsRoot && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << c.Name << ": needs root\n";
      continue;
    }
    TTaxBench bench;
    if (c.Setup) c.Setup(bench);
    const TRun run = Launch({"/bin/sh", "-c", c.Script, TAXSWAP_EXE}, bench.Work(), bench.Io());
    EXPECT_EQ(run.Status, c.Status) << run.Out << run.Errors;
    if (c.Check) c.Check(bench, run);
    for (const auto& entry : fs::directory_iterator(bench.Work()))
      EXPECT_EQ(entry.path().filename().string().find(".taxswap-"), std::string::npos) << "a temporary file left";
  }
}

}  // namespace
}  // namespace dnasuite::hostile
