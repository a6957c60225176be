// Errors said twice: on the console, in its own words, and on standard error, where a user
// who sent the console to a log still sees them, with the system's reason.
#pragma once

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace dnasuite {

// "zl5cmdl: <message> '<path>': <reason>", without a line end; the path part is left out when
// path is empty, the reason part when reason is empty.
std::string ErrorLine(std::string_view message, std::string_view path = {}, std::string_view reason = {});

// Writes ErrorLine(message, path, reason) and a line end to errors, and flushes it: standard
// error may be a log shared with the console.
void ReportError(std::ostream& errors, std::string_view message, std::string_view path = {},
                 std::string_view reason = {});

// The system failed the run (no memory left, no thread to be had) while it was doing
// something: what (such as "reading the probe file"), on which file (may be empty), and the
// system's reason. "std::bad_alloc" alone tells a user nothing.
class TStageError : public std::runtime_error {
 public:
  TStageError(std::string doing, std::string path, std::string reason);
  const std::string& Doing() const { return FDoing; }
  const std::string& Path() const { return FPath; }
  const std::string& Reason() const { return FReason; }

 private:
  std::string FDoing;
  std::string FPath;
  std::string FReason;
};

// Runs work() and returns what it returns; a failure of the system it throws (std::bad_alloc,
// std::length_error for a size beyond any memory, std::system_error) comes out as a
// TStageError of doing and path. Anything else passes unchanged.
template <typename TWork>
decltype(auto) AtStage(std::string_view doing, std::string_view path, TWork&& work) {
  try {
    return std::forward<TWork>(work)();
  } catch (const std::bad_alloc&) {
    throw TStageError(std::string(doing), std::string(path), "not enough memory");
  } catch (const std::length_error&) {
    throw TStageError(std::string(doing), std::string(path), "not enough memory");
  } catch (const std::system_error& error) {
    throw TStageError(std::string(doing), std::string(path), error.code().message());
  }
}

}  // namespace dnasuite
