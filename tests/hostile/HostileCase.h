// What the hostile cases of every program share: a case's name as a test name, the record of
// the files around a run that shows what it wrote, and whether file permissions bind here.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "common/FileText.h"
#include "common/RunCommand.h"
#include "common/TempDir.h"

namespace dnasuite::hostile {

namespace fs = std::filesystem;
using testutil::ReadWholeFile;
using testutil::RunCommand;
using testutil::TCommandResult;
using testutil::TTempDir;
using testutil::WriteWholeFile;

// A case's name as a test name: its letters and digits, each run of anything else one '_'.
inline std::string TestName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      out += c;
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

// The name generator of a table of cases that have a Name.
struct TCaseName {
  template <class TCaseType>
  std::string operator()(const ::testing::TestParamInfo<TCaseType>& info) const {
    return TestName(info.param.Name);
  }
};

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
        state += ":" + std::to_string(std::hash<std::string>{}(ReadWholeFile(entry.path())));
      files[name] = state;
    } else {
      files[name] = "<other>";
    }
  }
  return files;
}

// True when this process can read a file whatever its permissions (root): the cases of
// unreadable files are then skipped.
inline bool PermissionsIgnored() {
  static const bool ignored = [] {
    const TTempDir scratch("permission_probe");
    const fs::path probe = scratch.Write("probe", "x");
    fs::permissions(probe, fs::perms::none);
    const int fd = ::open(probe.c_str(), O_RDONLY);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }();
  return ignored;
}

}  // namespace dnasuite::hostile
