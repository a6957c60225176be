// Checking the energy files of the mismatch model before a run relies on them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dnasuite {

// The readers of TOligoMismatch take what they can: a data line they cannot use is skipped, a
// value that is not a number counts 0. That keeps the model usable, but a damaged file would
// then change free energies without a word. These checks find such a file first.

// The first fault of a mismatch energy file's text, as "line N: what", or nullopt when every
// data line (a line beginning with '>') holds exactly two keys of two letters A, C, G, T and
// three numbers, separated by tabs, and there is at least one data line.
std::optional<std::string> FindMismatchFileFault(std::string_view text);

// The same for the initiation file: every data line holds the key GC, AT or SM and three
// numbers, separated by tabs, and each of the three keys has a line.
std::optional<std::string> FindInitFileFault(std::string_view text);

// Reads and checks an energy file of either kind: nullopt when it is sound, else a message
// naming the file ("Energy file <path>, line N: what", or "Cannot open file <path>: reason").
std::optional<std::string> CheckMismatchFile(const std::string& path);
std::optional<std::string> CheckInitFile(const std::string& path);

}  // namespace dnasuite
