#include "textutil/OutputFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "common/TempDir.h"

namespace dnasuite {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  testutil::TTempDir folder{"outputfile"};
  fs::path dir = folder.Path();
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const { return folder.Write(name, bytes); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
  }
  static mode_t Mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
  }
  // The step and errno of the failure to open name; none when it opens.
  static std::pair<int, int> OpenFailure(const std::string& name) {
    try {
      TOutputFile output(name, "test");
    } catch (const TOutputFileError& error) {
      return {static_cast<int>(error.Step()), error.Error()};
    }
    return {-1, 0};
  }
};

// A regular file keeps its old text until the new one is complete, written in several pieces
// to a temporary file beside it that takes its mode; an output dropped before its commit
// leaves the old file as it was and no temporary file.
TEST_F(OutputFileTest, RegularFileReplacedWholeAtCommit) {
  const std::string path = Write("out.txt", "old text\n");
  fs::permissions(path, fs::perms(0640));
  {
    TOutputFile output(path, "test");
    EXPECT_TRUE(output.Replaces());
    EXPECT_FALSE(output.ThroughDescriptor());
    EXPECT_EQ(fs::path(output.TemporaryPath()).parent_path(), dir);
    EXPECT_EQ(fs::path(output.TemporaryPath()).filename().string().rfind(".out.txt.test-", 0), 0u);
    output.Write("new ");
    output.Write("text\n");
    EXPECT_EQ(Read(path), "old text\n");
    EXPECT_EQ(Read(output.TemporaryPath()), "new text\n");
    output.Commit();
    output.Commit();  // a second commit does nothing
  }
  EXPECT_EQ(Read(path), "new text\n");
  EXPECT_EQ(Mode(path) & 07777, 0640u);
  EXPECT_EQ(Listing(), std::set<std::string>{"out.txt"});

  {
    TOutputFile dropped(path, "test");
    dropped.Write("cut short");
  }
  EXPECT_EQ(Read(path), "new text\n");
  EXPECT_EQ(Listing(), std::set<std::string>{"out.txt"});

  // A new file gets the mode any new file gets.
  const mode_t mask = ::umask(022);
  {
    TOutputFile fresh(Path("new.txt"), "test");
    fresh.Commit();
  }
  ::umask(mask);
  EXPECT_EQ(Mode(Path("new.txt")) & 07777, 0644u);
  EXPECT_EQ(Read(Path("new.txt")), "");

  // A name near the longest a folder takes still finds room for its temporary file.
  const std::string longName(250, 'n');
  {
    TOutputFile output(Path(longName), "test");
    EXPECT_LE(fs::path(output.TemporaryPath()).filename().string().size(), 255u);
    output.Write("long");
    output.Commit();
  }
  EXPECT_EQ(Read(Path(longName)), "long");
  EXPECT_EQ(Listing(), (std::set<std::string>{"out.txt", "new.txt", longName}));
}

// Links are followed hop by hop to the file they lead to, which is replaced while the links
// stay links; a dangling link creates the file it points to. A hard-linked file is written in
// place, so that every name keeps showing the same file.
TEST_F(OutputFileTest, LinksStayAndHardLinksShareTheText) {
  fs::create_directory(dir / "sub");
  Write("sub/target.txt", "old");
  fs::create_symlink("sub/target.txt", dir / "hop2");
  fs::create_symlink("hop2", dir / "hop1");
  fs::create_symlink("missing.txt", dir / "sub" / "dangling");
  fs::create_hard_link(Write("hard.txt", "old"), dir / "hard2.txt");
  for (const auto& [name, shown] : {std::pair<std::string, std::string>{"hop1", "sub/target.txt"},
                                    {"sub/dangling", "sub/missing.txt"},
                                    {"hard.txt", "hard2.txt"}}) {
    SCOPED_TRACE(name);
    TOutputFile output(Path(name), "test");
    output.Write("new");
    output.Commit();
    EXPECT_EQ(Read(Path(shown)), "new");
  }
  for (const char* link : {"hop1", "hop2", "sub/dangling"}) EXPECT_TRUE(S_ISLNK(Mode(Path(link)))) << link;
  EXPECT_EQ(fs::hard_link_count(Path("hard.txt")), 2u);
  EXPECT_EQ(Listing(), (std::set<std::string>{"sub", "hop1", "hop2", "hard.txt", "hard2.txt"}));
}

// Names that cannot be written are refused before anything changes, each at its step.
TEST_F(OutputFileTest, NamesThatCannotBeWrittenAreRefused) {
  fs::create_directory(dir / "folder");
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  const std::pair<int, int> open = {static_cast<int>(TOutputStep::Open), 0};
  EXPECT_EQ(OpenFailure(Path("folder")), std::make_pair(open.first, EISDIR));
  EXPECT_EQ(OpenFailure(Path("loop1")), std::make_pair(open.first, ELOOP));
  EXPECT_EQ(OpenFailure(Path("no/such/file")), std::make_pair(static_cast<int>(TOutputStep::Temporary), ENOENT));
  const std::string locked = Write("locked.txt", "keep");
  fs::permissions(locked, fs::perms(0444));
  if (::access(locked.c_str(), W_OK) != 0) {  // permissions bind this user
    EXPECT_EQ(OpenFailure(locked), std::make_pair(open.first, EACCES));
    EXPECT_EQ(Read(locked), "keep");
    fs::permissions(dir, fs::perms(0555));
    EXPECT_EQ(OpenFailure(Path("new.txt")), std::make_pair(static_cast<int>(TOutputStep::Temporary), EACCES));
    fs::permissions(dir, fs::perms(0755));
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"folder", "loop1", "loop2", "locked.txt"}));
}

// A descriptor of the process is written through itself, at its offset and in its mode: a
// file opened for appending keeps what it had, through any of the names of the descriptor or
// a link to one. A device is written in place and reports what it refuses.
TEST_F(OutputFileTest, DescriptorsAndDevicesAreWrittenInPlace) {
  const std::string log = Write("log.txt", "first line\n");
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  fs::create_symlink("/dev/fd/" + std::to_string(fd), dir / "link-to-fd");
  int lines = 1;
  for (const std::string& name : {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd),
                                  "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd),
                                  Path("link-to-fd")}) {
    SCOPED_TRACE(name);
    TOutputFile output(name, "test");
    EXPECT_TRUE(output.ThroughDescriptor());
    output.Write("line " + std::to_string(++lines) + "\n");
    output.Commit();
  }
  EXPECT_EQ(Read(log), "first line\nline 2\nline 3\nline 4\nline 5\n");
  EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC) << "the descriptor stays open";
  ::close(fd);

  {
    TOutputFile null("/dev/null", "test");
    EXPECT_FALSE(null.Replaces());
    null.Write("gone");
    null.Commit();
  }
  EXPECT_TRUE(S_ISCHR(Mode("/dev/null")));
  if (::access("/dev/full", W_OK) == 0) {
    TOutputFile full("/dev/full", "test");
    try {
      full.Write("x");
      ADD_FAILURE() << "a write to /dev/full succeeded";
    } catch (const TOutputFileError& error) {
      EXPECT_EQ(error.Step(), TOutputStep::Write);
      EXPECT_EQ(error.Error(), ENOSPC);
    }
  }
  // A pipe with a reader: written, and still a pipe.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  {
    TOutputFile pipe(Path("fifo"), "test");
    pipe.Write("through the pipe");
    pipe.Commit();
  }
  char got[64] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 16);
  EXPECT_EQ(std::string(got), "through the pipe");
  ::close(reader);
  EXPECT_TRUE(S_ISFIFO(Mode(Path("fifo"))));
  EXPECT_EQ(Listing(), (std::set<std::string>{"log.txt", "link-to-fd", "fifo"}));
}

// After an interruption the process ends by the signal, its temporary file removed and the old
// output whole; an interruption that was ignored stays ignored.
TEST_F(OutputFileTest, InterruptionRemovesTheTemporaryFile) {
  const std::string path = Write("out.txt", "old\n");
  const struct {
    int Signal;
    bool IgnoreInterrupt;  // SIGINT ignored before the handlers are installed
  } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGINT, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.Signal) + std::string(c.IgnoreInterrupt ? ", SIGINT ignored" : ""));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // The interruptions act as they do on a terminal, whatever the test runner ignores.
      for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
      if (c.IgnoreInterrupt) ::signal(SIGINT, SIG_IGN);
      RemoveTemporariesOnInterrupt();
      try {
        TOutputFile output(path, "test");
        output.Write("new, cut short\n");
        const std::string& temporary = output.TemporaryPath();
        if (::write(ready[1], temporary.data(), temporary.size()) < 0) ::_exit(3);
        ::close(ready[1]);
        for (;;) ::pause();
      } catch (...) {
        ::_exit(4);
      }
    }
    ::close(ready[1]);
    char name[4096] = {};
    ASSERT_GT(::read(ready[0], name, sizeof name - 1), 0);
    ::close(ready[0]);
    EXPECT_TRUE(fs::exists(name));
    ::kill(child, c.Signal);
    // An ignored SIGINT leaves the process to the SIGTERM that follows it.
    if (c.IgnoreInterrupt) ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.IgnoreInterrupt ? SIGTERM : c.Signal);
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(Read(path), "old\n");
    EXPECT_EQ(Listing(), std::set<std::string>{"out.txt"});
  }
}

}  // namespace
}  // namespace dnasuite
