// The suite's title line, printed first in the banner of both programs.
#pragma once

#include <string_view>

namespace dnasuite {

inline constexpr std::string_view kSuiteTitleLine =
    "Quorvane: Suite of programs for DNA probe hybridization and sequence work";

}  // namespace dnasuite
