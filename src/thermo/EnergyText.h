// Reading numbers and nearest-neighbour keys from the energy files (private to thermo).
#pragma once

#include <optional>
#include <string_view>

#include "bases/Bases.h"

namespace dnasuite {

// A number in "." notation whatever the locale: optional sign, digits with an optional
// fraction, optional exponent, and nothing else. nullopt for anything else (also for
// "inf", "nan" and values out of the range of a double).
std::optional<double> ParseEnergyNumber(std::string_view text);

// Table index of the four-letter key abcd: its bases::WordNumber, the base-4 code the
// oligonucleotide model gives it. Always 0..255.
inline int KeyIndex(char a, char b, char c, char d) {
  const char key[4] = {a, b, c, d};
  return static_cast<int>(bases::WordNumber(std::string_view(key, 4)));
}

}  // namespace dnasuite
