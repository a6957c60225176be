// Test helper: a built program run as a user would run it, with its standard input given as
// text, its standard output and error caught, its exit status, and the limits a shell or a
// cluster's scheduler may set; in the foreground, or started in the background and finished
// later.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/FileText.h"
#include "common/TempDir.h"

extern char** environ;

namespace dnasuite::testutil {

struct TCommandResult {
  std::string Output;   // standard output, unless it went to a file
  int ExitStatus = -1;  // the exit code; 128 + the signal that ended it (SIGALRM: over its time limit)
  std::string Errors;   // standard error
  int Signal = 0;       // the signal that ended it, 0 when it exited
};

struct TCommandOptions {
  std::filesystem::path WorkDir = {};  // where it runs; the test's current folder when empty
  std::string Stdin = {};              // its standard input
  // Standard output goes to this file (such as /dev/full) when given, and is not caught.
  std::filesystem::path StdoutPath = {};
  unsigned LimitSeconds = 120;                // then it is killed by SIGALRM
  std::vector<std::string> Environment = {};  // "NAME=value" each, over the test's own
  std::uint64_t AddressSpace = 0;             // when not 0, a cap on its virtual memory in bytes (ulimit -v)
  std::uint64_t StackSize = 0;  // when not 0, its stack size in bytes (ulimit -s): each thread's room
};

// A program started in the background: argv[0] is a path, not searched in PATH. Interruptions
// act on it as on a terminal, whatever the test runner ignores. Its standard streams are files
// of a folder of its own. One not finished when this goes is killed and waited for.
class TStartedCommand {
 public:
  explicit TStartedCommand(const std::vector<std::string>& argv, const TCommandOptions& options = {})
      : FStreams("command"),
        FOutPath(options.StdoutPath.empty() ? FStreams.Path() / "stdout" : options.StdoutPath) {
    const std::filesystem::path inPath = FStreams.Path() / "stdin";
    const std::filesystem::path errPath = FStreams.Path() / "stderr";
    WriteWholeFile(inPath, options.Stdin);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The entries given come first, so they win over the test's own of the same name.
    std::vector<char*> env;
    for (const std::string& entry : options.Environment) env.push_back(const_cast<char*>(entry.c_str()));
    for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
    env.push_back(nullptr);
    const std::string workDir = options.WorkDir.string();
    const rlimit addressSpace = {options.AddressSpace, options.AddressSpace};
    const rlimit stackSize = {options.StackSize, options.StackSize};
    FPid = ::fork();
    if (FPid < 0) throw std::runtime_error("fork failed");
    if (FPid == 0) {
      // Only async-signal-safe calls from here to exec.
      const int inFd = ::open(inPath.c_str(), O_RDONLY);
      const int outFd = ::open(FOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (inFd < 0 || outFd < 0 || errFd < 0) ::_exit(126);
      if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
      ::dup2(inFd, 0);
      ::dup2(outFd, 1);
      ::dup2(errFd, 2);
      for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
      ::alarm(options.LimitSeconds);
      if (options.AddressSpace > 0 && ::setrlimit(RLIMIT_AS, &addressSpace) != 0) ::_exit(126);
      if (options.StackSize > 0 && ::setrlimit(RLIMIT_STACK, &stackSize) != 0) ::_exit(126);
      ::execve(args[0], args.data(), env.data());
      ::_exit(127);
    }
    FCaptured = options.StdoutPath.empty();
  }
  TStartedCommand(const TStartedCommand&) = delete;
  TStartedCommand& operator=(const TStartedCommand&) = delete;
  ~TStartedCommand() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGKILL);
    Wait();
  }

  pid_t Pid() const { return FPid; }
  // True while it has not ended (an ended one is left to Finish).
  bool Running() const {
    siginfo_t info{};
    return FPid > 0 && ::waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }
  // Waits for its end; once only.
  TCommandResult Finish() {
    if (FPid <= 0) throw std::logic_error("the command is finished already");
    TCommandResult result;
    const int status = Wait();
    result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (FCaptured) result.Output = ReadWholeFile(FOutPath);
    result.Errors = ReadWholeFile(FStreams.Path() / "stderr");
    return result;
  }

 private:
  // The raw status waitpid gives.
  int Wait() {
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FPid = 0;
    return status;
  }

  TTempDir FStreams;
  std::filesystem::path FOutPath;
  pid_t FPid = 0;
  bool FCaptured = true;
};

// Runs argv (argv[0] a path) and waits for it.
inline TCommandResult RunCommand(const std::vector<std::string>& argv, const TCommandOptions& options = {}) {
  return TStartedCommand(argv, options).Finish();
}

// Runs argv (argv[0] a path) in workDir and waits for it.
inline TCommandResult RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& workDir) {
  return RunCommand(argv, TCommandOptions{.WorkDir = workDir});
}

}  // namespace dnasuite::testutil
