// Temporary files and small helpers shared by the zlbed tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/GzipText.h"

namespace dnasuite::testing_zlbed {

using testutil::Gzip;

// A fresh folder under the test temp directory, removed at the end of the test.
class TTempDir {
 public:
  TTempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    FPath = std::filesystem::path(::testing::TempDir()) /
            ("zlbed_" + std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
  }
  ~TTempDir() { std::filesystem::remove_all(FPath); }
  const std::filesystem::path& Path() const { return FPath; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const auto path = FPath / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

 private:
  std::filesystem::path FPath;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines joined with lineEnd after each one, as a results file holds them.
inline std::string JoinLines(const std::vector<std::string>& lines, const std::string& lineEnd) {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

inline std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

inline std::string ReverseComplement(std::string sequence) {
  std::reverse(sequence.begin(), sequence.end());
  for (char& c : sequence) {
    switch (c) {
      case 'A':
        c = 'T';
        break;
      case 'C':
        c = 'G';
        break;
      case 'G':
        c = 'C';
        break;
      case 'T':
        c = 'A';
        break;
      default:
        break;
    }
  }
  return sequence;
}

// One gzip member holding text, as the gzip tool writes it.

struct TProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a shell command line in dir, its standard output and error caught in files there.
inline TProgramRun RunIn(const std::filesystem::path& dir, const std::string& commandLine) {
  const std::filesystem::path out = dir / "run.out";
  const std::filesystem::path err = dir / "run.err";
  const std::string shell =
      "cd '" + dir.string() + "' && " + commandLine + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(shell.c_str());
  TProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

}  // namespace dnasuite::testing_zlbed
