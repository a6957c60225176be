// Checking the energy files of the mismatch model before a run relies on them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "thermo/EnergyFileRead.h"

namespace dnasuite {

// The models take what they can of an energy file: a data line they cannot use is skipped, a
// value that is not a number counts 0, a stack no line names counts 0. That keeps the model
// usable, but a damaged or incomplete file would then change free energies without a word.
// These checks find such a file first. They report what the readers of EnergyFileRead.h
// found in the same pass that gives the model its values.

// What a check found in a file, as whole messages naming it: "Energy file <path>, line N: what",
// "Energy file <path>: what", or "Cannot open file <path>: reason".
struct TEnergyFileCheck {
  std::optional<std::string> Fault;
  std::vector<std::string> Warnings;
};

// A mismatch energy file's text. Faults: a data line (one beginning with '>') that does not
// hold exactly two keys of two letters A, C, G, T and three numbers, separated by tabs; a
// value beyond kEnergyValueLimit; no data line at all; a Watson-Crick stack (both pairs
// paired) that no line names. Warnings: stacks of one mismatched pair next to a paired one
// that no line names (they count 0; one warning giving the count and the first few), and a
// stack named again, directly or read from the other strand (the later line counts). Stacks
// of two mismatched pairs may be left out silently.
TEnergyTextCheck CheckMismatchText(std::string_view text);

// The initiation file's text. Faults: a data line that does not hold the key GC, AT or SM and
// three numbers, separated by tabs; a value beyond kEnergyValueLimit; a key without a line.
// Warnings: a key given again (the later line counts).
TEnergyTextCheck CheckInitText(std::string_view text);

// "Energy file <path>, line N: what", or "Energy file <path>: what" for a note on the whole file.
std::string EnergyFileMessage(const std::string& path, const TEnergyFileNote& note);

// Reads and checks an energy file of either kind.
TEnergyFileCheck CheckMismatchFile(const std::string& path);
TEnergyFileCheck CheckInitFile(const std::string& path);

// The names of the two energy files, which a program looks for in one directory (its own,
// unless told another).
inline constexpr const char* kMismatchFileName = "NNdata2.thm";
inline constexpr const char* kInitFileName = "InitialVal.thm";

// Why an energy file cannot be there (a directory, or a dangling link, cannot be read either):
// the system's reason; nothing when it is a regular file.
std::optional<std::string> EnergyFileFault(const std::string& path);

}  // namespace dnasuite
