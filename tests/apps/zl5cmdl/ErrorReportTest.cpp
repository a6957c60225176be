#include "ErrorReport.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace dnasuite {
namespace {

// A failure of the system says what the run was doing and on which file, not "std::bad_alloc".
TEST(StageErrorTest, SystemFailuresGetTheirStage) {
  try {
    AtStage("reading the probe file", "p.txt", []() -> int { throw std::bad_alloc(); });
    ADD_FAILURE() << "no exception";
  } catch (const TStageError& error) {
    EXPECT_STREQ(error.what(), "Stopped while reading the probe file p.txt: not enough memory");
    EXPECT_EQ(error.Doing(), "reading the probe file");
    EXPECT_EQ(error.Path(), "p.txt");
    EXPECT_EQ(error.Reason(), "not enough memory");
  }
  try {
    AtStage("counting the targets of the list", "t", [] {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    ADD_FAILURE() << "no exception";
  } catch (const TStageError& error) {
    EXPECT_EQ(error.Reason(), std::make_error_code(std::errc::resource_unavailable_try_again).message());
    EXPECT_EQ(ErrorLine("Stopped while " + error.Doing(), error.Path(), error.Reason()),
              "zl5cmdl: Stopped while counting the targets of the list 't': " + error.Reason());
  }
  EXPECT_THROW(AtStage("x", "", [] { throw std::length_error("too long"); }), TStageError);
  // Anything else passes as it is, and a value comes back.
  EXPECT_THROW(AtStage("x", "", [] { throw std::invalid_argument("no"); }), std::invalid_argument);
  EXPECT_EQ(AtStage("x", "", [] { return 7; }), 7);
}

}  // namespace
}  // namespace dnasuite
