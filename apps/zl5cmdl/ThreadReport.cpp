/*
 * Formats the line for a thread start that fell short and reports it while a TThreadReport lives;
 * a test start limit from the environment is set on construction and the earlier limit restored on
 * destruction.
 */
#include "ThreadReport.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "ErrorReport.h"

namespace dnasuite {

std::string ThreadShortfallMessage(const TThreadShortfall& shortfall) {
  // Wanted 8 and Running 5 read "3 of 8 threads ... goes on with 5".
  return std::to_string(shortfall.Wanted - shortfall.Running) + " of " + std::to_string(shortfall.Wanted) +
         " threads could not be started (" + shortfall.Reason + "); the run goes on with " +
         std::to_string(shortfall.Running);
}

std::optional<std::size_t> TestThreadStartLimit() {
  const char* text = std::getenv("ZL5CMDL_TEST_THREAD_STARTS");
  if (text == nullptr) return std::nullopt;
  const std::string_view value(text);
  std::size_t limit = 0;
  const auto result = std::from_chars(value.data(), value.data() + value.size(), limit);
  // Trailing characters, a sign or a value too large give no limit; "0" is a limit of zero.
  if (result.ec != std::errc() || result.ptr != value.data() + value.size()) return std::nullopt;
  return limit;
}

TThreadReport::TThreadReport(std::ostream& errors)
    : FWatch([&errors](const TThreadShortfall& shortfall) {
        ReportError(errors, ThreadShortfallMessage(shortfall));
      }) {
  if (const std::optional<std::size_t> limit = TestThreadStartLimit()) {
    FLimitBefore = SetThreadStartLimit(limit);
    FLimited = true;
  }
}

TThreadReport::~TThreadReport() {
  if (FLimited) SetThreadStartLimit(FLimitBefore);
}

}  // namespace dnasuite
