// The suite's title line, printed first in the banner of both programs, and the version line
// every program prints for --version.
#pragma once

#include <string>
#include <string_view>

// Set by the build from the project's version.
#ifndef DNASUITE_VERSION
#define DNASUITE_VERSION "1.0"
#endif

namespace dnasuite {

inline constexpr std::string_view kSuiteTitleLine =
    "Quorvane: Suite of programs for DNA probe hybridization and sequence work";

inline constexpr std::string_view kSuiteVersion = DNASUITE_VERSION;

// One line: the program's name, the suite and the version, such as
// "zlbed (Quorvane suite) 1.0".
inline std::string VersionLine(std::string_view program) {
  std::string line(program);
  line += " (Quorvane suite) ";
  line += kSuiteVersion;
  return line;
}

}  // namespace dnasuite
