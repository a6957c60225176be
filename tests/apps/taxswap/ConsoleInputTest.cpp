#include "ConsoleInput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ios>
#include <istream>
#include <sstream>
#include <streambuf>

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

}  // namespace
}  // namespace dnasuite
