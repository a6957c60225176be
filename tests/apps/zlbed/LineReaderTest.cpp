/*
 * Checks that TLineReader, which reads a file in blocks of 1 MiB, yields the same lines whatever
 * the line ends: CR LF, LF or a lone CR. It also checks a line end or a whole line that straddles
 * a block boundary, text that ends with or without a line end, and a Ctrl-Z that stops the text
 * early.
 */
#include <gtest/gtest.h>

#include "LineReader.h"
#include "ZlbedTestFiles.h"

namespace dnasuite {
namespace {

using testing_zlbed::TTempDir;

// Reads every line, then checks that the reader did not fail and that its line number equals the
// count of lines returned, so empty lines are counted and nothing is counted after the last.
std::vector<std::string> ReadLines(const std::string& path) {
  TInputFile file;
  EXPECT_TRUE(file.Open(path)) << file.Error();
  TLineReader reader(file);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(line)) lines.emplace_back(line);
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(reader.LineNumber(), static_cast<std::int64_t>(lines.size()));
  return lines;
}

TEST(TLineReader, LineEndsAcrossBlocksAndAtTheEnd) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;  // the reader's block size
  const std::string longLine(kBlock - 1, 'A');          // its CR ends the first block
  using V = std::vector<std::string>;
  const struct {
    const char* what;
    std::string text;
    V lines;
  } cases[] = {
      {"CR LF split between blocks", longLine + "\r\nB\r\n", V{longLine, "B"}},
      {"CR then CR across blocks", longLine + "\r\rB", V{longLine, "", "B"}},
      {"line longer than a block", longLine + "AA\nB", V{longLine + "AA", "B"}},
      {"CR at the very end", "a\r\nb\r", V{"a", "b"}},
      {"no line end at the end", "a\nb", V{"a", "b"}},
      {"empty lines kept", "a\n\n\r\nb\n", V{"a", "", "", "b"}},
      {"Ctrl-Z ends the text", std::string("a\nb\x1a") + "c\nd\n", V{"a", "b"}},
      {"empty file", "", V{}},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadLines(dir.Write("lines.txt", c.text)), c.lines);
  }
}

}  // namespace
}  // namespace dnasuite
