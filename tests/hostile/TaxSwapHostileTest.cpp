// taxswap on hostile inputs: folders and unreadable files in place of its three files, a huge
// association, a delimiter found nowhere, and outputs that cannot take the text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HostileRun.h"

namespace dnasuite::hostile {
namespace {

using ::testing::HasSubstr;

const std::string kTree = "((t1:0.1,t2:0.2):0.05,(t3:0.3,t10:0.4));\n";
const std::string kNames = "t10;Ten\nt1;One\nt3;Three\n";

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
};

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

    const TRun run = Launch({TAXSWAP_EXE}, bench.Work(), bench.Io(), c.Answers, c.StdoutPath);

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

}  // namespace
}  // namespace dnasuite::hostile
