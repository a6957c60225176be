#include "ConsoleInput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ios>
#include <istream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>

#include "Dialogue.h"

namespace dnasuite {
namespace {

// A stream buffer that fails to read, the way a file buffer on a closed descriptor does.
class TFailingBuffer : public std::streambuf {
 protected:
  int_type underflow() override {
    errno = EIO;
    throw std::ios_base::failure("read failed");
  }
};

TEST(TConsoleInput, ReadFailureIsAConsoleErrorAndEndsTheDialogueWithStatus2) {
  TFailingBuffer buffer;
  std::istream in(&buffer);
  TConsoleInput console(in);
  EXPECT_THROW(console.ReadLine(), TConsoleReadError);
  EXPECT_THROW(console.ReadText(), TConsoleReadError);

  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunDialogue(in, out, err), kExitInputEnded);
  EXPECT_NE(out.str().find("Name of the tree file: Cannot read standard input: Input/output error\n"),
            std::string::npos)
      << out.str();
}

// The delimiter question takes a whole UTF-8 character when the line is valid UTF-8 (a
// two-byte character cut after its first byte would leave a stray byte in every new name), and
// the first byte of anything else.
TEST(TConsoleInput, ReadCharacterTakesAWholeUtf8Character) {
  struct TCase {
    std::string line;
    std::string expected;
  };
  // clang-format off
  const TCase cases[] = {
      {";rest\n", ";"},
      {"\xC2\xA7\n", "\xC2\xA7"},                        // section sign
      {"\xC2\xA7;\n", "\xC2\xA7"},                       // the rest of the line is dropped
      {"\xE2\x82\xAC\r\n", "\xE2\x82\xAC"},               // euro sign, CR LF
      {"\xF0\x9F\x8C\xB3x\n", "\xF0\x9F\x8C\xB3"},       // four bytes
      {"\xEF\xBF\xBF\n", "\xEF\xBF\xBF"},                  // U+FFFF
      {"\xF4\x8F\xBF\xBF\n", "\xF4\x8F\xBF\xBF"},        // U+10FFFF
      {"\xC2\xA7\xFF\n", "\xC2"},                        // not UTF-8 further on: one byte
      {"\xC2\n", "\xC2"},                                // a cut character
      {"\xA7;\n", "\xA7"},                               // a stray continuation byte
      {"\xC0\xBB\n", "\xC0"},                             // an overlong form
      {"\xE0\x80\xBB\n", "\xE0"},                          // an overlong form of three bytes
      {"\xED\xA0\x80\n", "\xED"},                          // a surrogate
      {"\xF4\x90\x80\x80\n", "\xF4"},                       // past U+10FFFF
      {"\xF0\x8F\xBF\xBF\n", "\xF0"},                       // an overlong form of four bytes
      {"\n", "\n"},                                       // an empty line: its line end
      {"\r", "\r"},
  };
  // clang-format on
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.line));
    std::istringstream in(c.line + "next\n");
    TConsoleInput console(in);
    EXPECT_EQ(console.ReadCharacter(), c.expected);
    EXPECT_EQ(console.ReadLine(), "next");
  }
  std::istringstream empty("");
  TConsoleInput console(empty);
  EXPECT_EQ(console.ReadCharacter(), std::nullopt);
}

}  // namespace
}  // namespace dnasuite
