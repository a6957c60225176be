// Running a built program on hostile inputs: its standard streams in files, a time limit, and a
// record of the files around it to show what it wrote.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace dnasuite::hostile {

namespace fs = std::filesystem;

struct TRun {
  int Status = -1;     // exit code; 128 + signal number when killed (SIGALRM: it hung)
  std::string Out;     // standard output
  std::string Errors;  // standard error
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Starts argv (argv[0] a path) in workDir and returns its process id without waiting: standard
// input is the file stdinPath, standard output and error go to the files outPath and errPath.
// A program still running after limitSeconds is killed. environment ("NAME=value" each) is added
// to the program's environment; addressSpace, when not 0, caps its virtual memory in bytes (as
// ulimit -v does); stackSize, when not 0, sets its stack size in bytes (as ulimit -s does), which
// is also the room each of its threads takes. Interruptions act on it as on a terminal, whatever
// the test runner ignores.
inline pid_t Start(const std::vector<std::string>& argv, const fs::path& workDir, const fs::path& stdinPath,
                   const fs::path& outPath, const fs::path& errPath, unsigned limitSeconds = 120,
                   const std::vector<std::string>& environment = {}, std::uint64_t addressSpace = 0,
                   std::uint64_t stackSize = 0) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    const int inFd = ::open(stdinPath.c_str(), O_RDONLY);
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (inFd < 0 || outFd < 0 || errFd < 0 || ::chdir(workDir.c_str()) != 0) ::_exit(126);
    ::dup2(inFd, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    ::alarm(limitSeconds);
    if (addressSpace > 0) {
      const struct rlimit limit = {addressSpace, addressSpace};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (stackSize > 0) {
      const struct rlimit limit = {stackSize, stackSize};
      if (::setrlimit(RLIMIT_STACK, &limit) != 0) ::_exit(126);
    }
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  return pid;
}

// The exit status of a process started by Start: 128 + the signal that ended it.
inline int Finish(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs argv (argv[0] a path) in workDir with stdinText as standard input and waits for it.
// Standard output goes to stdoutPath when given (such as /dev/full), else it is captured; the
// other settings are Start's.
inline TRun Launch(const std::vector<std::string>& argv, const fs::path& workDir, const fs::path& scratch,
                   const std::string& stdinText = "", const std::string& stdoutPath = "",
                   unsigned limitSeconds = 120, const std::vector<std::string>& environment = {},
                   std::uint64_t addressSpace = 0, std::uint64_t stackSize = 0) {
  const fs::path in = scratch / "stdin";
  const fs::path out = stdoutPath.empty() ? scratch / "stdout" : fs::path(stdoutPath);
  const fs::path err = scratch / "stderr";
  WriteFile(in, stdinText);
  TRun run;
  run.Status = Finish(Start(argv, workDir, in, out, err, limitSeconds, environment, addressSpace, stackSize));
  if (stdoutPath.empty()) run.Out = ReadFile(out);
  run.Errors = ReadFile(err);
  return run;
}

// Every file under a folder, by relative path, with its size, its modification time and, for
// a small file, a hash of its bytes (folders by a marker), so a test can tell what a run created
// or changed. Large files (the program itself, a 50 MB input) are not read: hashing them is
// slow under the sanitizers, and writing them would change their time.
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    std::error_code ec;
    if (entry.is_directory(ec)) {
      files[name] = "<dir>";
    } else if (entry.is_regular_file(ec)) {
      const auto size = entry.file_size(ec);
      std::string state =
          std::to_string(size) + ":" + std::to_string(entry.last_write_time(ec).time_since_epoch().count());
      if (size <= (std::uintmax_t{1} << 16))
        state += ":" + std::to_string(std::hash<std::string>{}(ReadFile(entry.path())));
      files[name] = state;
    } else {
      files[name] = "<other>";
    }
  }
  return files;
}

// True when the process can read a file whatever its permissions (root): the tests of
// unreadable files are then skipped.
inline bool PermissionsIgnored(const fs::path& scratch) {
  const fs::path probe = scratch / "permission_probe";
  WriteFile(probe, "x");
  fs::permissions(probe, fs::perms::none);
  const int fd = ::open(probe.c_str(), O_RDONLY);
  if (fd >= 0) ::close(fd);
  fs::permissions(probe, fs::perms::owner_all);
  fs::remove(probe);
  return fd >= 0;
}

}  // namespace dnasuite::hostile
