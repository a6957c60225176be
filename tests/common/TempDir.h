// Test helper: a fresh folder under the test temporary folder, removed with all it holds.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/FileText.h"

namespace dnasuite::testutil {

class TTempDir {
 public:
  // prefix starts the folder's name, so a folder left by a killed test shows whose it was.
  explicit TTempDir(const std::string& prefix = "dnasuite") {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / (prefix + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    FPath = pattern;
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  ~TTempDir() {
    std::error_code ec;
    // Permissions a test took away are given back first, or the folder could not go.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FPath, ec))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
  }
  const std::filesystem::path& Path() const { return FPath; }
  // Writes bytes exactly as given (no line-end translation) to name inside the folder and
  // returns the file's path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = FPath / name;
    WriteWholeFile(path, bytes);
    return path.string();
  }

 private:
  std::filesystem::path FPath;
};

// Writes bytes to name in a folder of this test program's own, removed when the program ends,
// and returns the file's path: for a test that needs a file only while it runs.
inline std::string WriteScratchFile(const std::string& name, const std::string& bytes) {
  static const TTempDir folder("scratch");
  return folder.Write(name, bytes);
}

}  // namespace dnasuite::testutil
