#include "textutil/TextUtil.h"

#include <gtest/gtest.h>

namespace dnasuite {
namespace {

struct SplitCase {
  std::string line;
  std::string delimiter;
  bool removeSpace;
  TArrayData expected;
};

TEST(GetDataFromLine, SplitsAsDocumented) {
  const std::vector<SplitCase> cases = {
      {"a  b", " ", false, {"a", "b"}},        // two blanks: two fields, not three
      {"  a b  ", " ", false, {"a", "b"}},     // leading/trailing blanks give no field
      {"", " ", false, {""}},                  // never empty
      {"   ", " ", false, {""}},
      {"x\t\ty", "\t", false, {"x", "y"}},     // empty column moves later fields up
      {"x\t  \ty", "\t", false, {"x", "", "y"}},  // a field of blanks is an empty element
      {"A T\tC", "\t", true, {"AT", "C"}},
      {" A T \tC", "\t", false, {"A T", "C"}},
      {"a;b", ";;", false, {"a;b"}},           // a two-character delimiter never splits
      {" a b ", "", false, {"a b"}},
      {"\t\t", "\t", false, {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetDataFromLine(c.line, c.delimiter, c.removeSpace), c.expected) << '[' << c.line << ']';
  }
}

TEST(ExtractDataFromLine, MovesFirstFieldOut) {
  std::string line = "ab;cd;ef";
  std::string data;
  ExtractDataFromLine(";", line, data);
  EXPECT_EQ(data, "ab");
  EXPECT_EQ(line, "cd;ef");
  line = "no delimiter";
  ExtractDataFromLine(";", line, data);
  EXPECT_EQ(data, "no delimiter");
  EXPECT_EQ(line, "");
}

TEST(Blanks, TrimAndRemove) {
  EXPECT_EQ(EliminateExtremeBlanks("  a b  "), "a b");
  EXPECT_EQ(EliminateExtremeBlanks("   "), "");
  EXPECT_EQ(EliminateExtremeBlanks("\ta\t"), "\ta\t");  // tabs are not blanks
  EXPECT_EQ(EliminateBlank(" a b c "), "abc");
}

TEST(XExponenteY, WrapsLikeSigned32Bit) {
  EXPECT_EQ(XExponenteY(4, 9), 262144);
  EXPECT_EQ(XExponenteY(2, 31), INT32_MIN);
  EXPECT_EQ(XExponenteY(2, 32), 0);
  EXPECT_EQ(XExponenteY(0, 0), 1);
  EXPECT_EQ(XExponenteY(-3, 3), -27);
  EXPECT_EQ(XExponenteY(4, 16), 0);
}

}  // namespace
}  // namespace dnasuite
