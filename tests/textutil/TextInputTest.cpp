#include "textutil/TextInput.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/TempDir.h"

namespace dnasuite {
namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  TLineSplitter splitter(text);
  std::string_view line;
  while (splitter.Next(line)) out.emplace_back(line);
  return out;
}

TEST(TLineSplitter, EveryLineEndConvention) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\rb\r"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\r\n\r\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines("a\n\rb"), (V{"a", "", "b"}));  // LF then CR is two line ends
  EXPECT_EQ(Lines(""), V{});
  EXPECT_EQ(Lines("\n"), V{""});
  EXPECT_EQ(Lines("x"), V{"x"});
}

class ReadTextFileTest : public ::testing::Test {
 protected:
  testutil::TTempDir folder{"textinput"};
  std::filesystem::path dir = folder.Path();
  std::string Write(const std::string& name, const std::string& bytes) { return folder.Write(name, bytes); }
};

TEST_F(ReadTextFileTest, CutsAtCtrlZ) {
  EXPECT_EQ(ReadTextFile(Write("z", std::string("ab\ncd\x1a" "ef"))), "ab\ncd");
  EXPECT_EQ(ReadTextFile(Write("e", "")), "");
}

TEST_F(ReadTextFileTest, LargeFileReadWhole) {
  std::string big(3 * 1024 * 1024 + 17, 'A');
  big[2 * 1024 * 1024] = '\n';
  EXPECT_EQ(ReadTextFile(Write("big", big)), big);
}

TEST_F(ReadTextFileTest, MissingFileOrDirectoryIsUnreadable) {
  std::string reason;
  EXPECT_FALSE(ReadTextFile((dir / "missing").string(), &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(ReadTextFile(dir.string(), &reason));
  EXPECT_NE(reason.find("directory"), std::string::npos);
}

}  // namespace
}  // namespace dnasuite
