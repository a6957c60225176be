// Small helpers shared by the zlbed tests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/GzipText.h"
#include "common/RunCommand.h"

namespace dnasuite::testing_zlbed {

using testutil::Gzip;
using testutil::TTempDir;

// The lines joined with lineEnd after each one, as a results file holds them.
inline std::string JoinLines(const std::vector<std::string>& lines, const std::string& lineEnd) {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

inline std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

inline std::string ReverseComplement(std::string sequence) {
  std::reverse(sequence.begin(), sequence.end());
  for (char& c : sequence) {
    switch (c) {
      case 'A':
        c = 'T';
        break;
      case 'C':
        c = 'G';
        break;
      case 'G':
        c = 'C';
        break;
      case 'T':
        c = 'A';
        break;
      default:
        break;
    }
  }
  return sequence;
}

}  // namespace dnasuite::testing_zlbed
