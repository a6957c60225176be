#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "textutil/FileLinks.h"

namespace dnasuite {
namespace {

namespace fs = std::filesystem;

class FileLinksTest : public ::testing::Test {
 protected:
  // One folder per process and test, as the tests run side by side.
  fs::path dir =
      fs::temp_directory_path() / ("filelinks_" + std::to_string(::getpid()) + "_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "file.txt") << "x";
    fs::create_symlink("../file.txt", dir / "sub" / "up");  // relative to the folder of the link
    fs::create_symlink(dir / "file.txt", dir / "absolute");
    fs::create_symlink("sub/up", dir / "twice");
    fs::create_symlink("hop2", dir / "hop1");  // a dangling chain that changes folder
    fs::create_symlink("sub/dangling", dir / "hop2");
    fs::create_symlink("missing.txt", dir / "sub" / "dangling");
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    fs::create_symlink("self", dir / "self");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

TEST_F(FileLinksTest, LeadsWhereOpeningOrCreatingWould) {
  struct TCase {
    const char* name;
    const char* end;  // relative to dir; empty: too many links
  };
  const TCase cases[] = {
      {"file.txt", "file.txt"},
      {"missing.txt", "missing.txt"},
      {"sub", "sub"},
      {"sub/up", "file.txt"},
      {"absolute", "file.txt"},
      {"twice", "file.txt"},
      {"hop1", "sub/missing.txt"},
      {"sub/dangling", "sub/missing.txt"},
      {"loop1", ""},
      {"self", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code error = std::make_error_code(std::errc::io_error);  // cleared on success
    const fs::path end = FollowLinks(dir / c.name, error);
    if (*c.end == '\0') {
      EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels);
      EXPECT_TRUE(end.empty());
    } else {
      EXPECT_FALSE(error) << error.message();
      EXPECT_EQ(end.lexically_normal(), (dir / c.end).lexically_normal());
    }
  }
}

// The stop test sees every path on the way, the name itself first and the end last, and ends
// the walk where it says so, even on a link or inside a loop.
TEST_F(FileLinksTest, StopIsAskedAtEveryHop) {
  std::vector<fs::path> seen;
  std::error_code error;
  const fs::path end = FollowLinks(dir / "hop1", error, [&seen](const fs::path& hop) {
    seen.push_back(hop.lexically_normal());
    return false;
  });
  EXPECT_FALSE(error);
  const std::vector<fs::path> expected = {dir / "hop1", dir / "hop2", dir / "sub" / "dangling",
                                          dir / "sub" / "missing.txt"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(end.lexically_normal(), dir / "sub" / "missing.txt");

  const auto stopAt = [](const char* name) {
    return [name](const fs::path& hop) { return hop.filename() == name; };
  };
  EXPECT_EQ(FollowLinks(dir / "hop1", error, stopAt("hop1")), dir / "hop1");
  EXPECT_EQ(FollowLinks(dir / "hop1", error, stopAt("dangling")).lexically_normal(),
            dir / "sub" / "dangling");
  EXPECT_EQ(FollowLinks(dir / "loop1", error, stopAt("loop2")), dir / "loop2");
  EXPECT_FALSE(error);
}

}  // namespace
}  // namespace dnasuite
