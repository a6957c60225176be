// Errors said twice: on the console, as they always were, and on standard error, where a user
// who sent the console to a log still sees them, with the system's reason.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace dnasuite {

// "zl5cmdl: <message> '<path>': <reason>", without a line end; the path part is left out when
// path is empty, the reason part when reason is empty.
std::string ErrorLine(std::string_view message, std::string_view path = {}, std::string_view reason = {});

// Writes ErrorLine(message, path, reason) and a line end to errors, and flushes it: standard
// error may be a log shared with the console.
void ReportError(std::ostream& errors, std::string_view message, std::string_view path = {},
                 std::string_view reason = {});

}  // namespace dnasuite
