// Reading numbers and nearest-neighbour keys from the energy files (private to thermo).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "bases/Bases.h"

namespace dnasuite {

// A number in "." notation whatever the locale: optional sign, digits with an optional
// fraction, optional exponent, and nothing else. nullopt for anything else (also for
// "inf", "nan" and values out of the range of a double).
std::optional<double> ParseEnergyNumber(std::string_view text);

// Table index of the four-letter key abcd: its bases::WordNumber, the base-4 code the
// oligonucleotide model gives it (a letter that is not a base takes the digit of its right
// neighbour, 0 for the last letter). Always 0..255. Written out for the four letters: it is
// worked out for every step of every duplex evaluated.
inline int KeyIndex(char a, char b, char c, char d) {
  std::uint8_t digitD = bases::Code(d);
  if (digitD == bases::kNoBase) digitD = 0;
  std::uint8_t digitC = bases::Code(c);
  if (digitC == bases::kNoBase) digitC = digitD;
  std::uint8_t digitB = bases::Code(b);
  if (digitB == bases::kNoBase) digitB = digitC;
  std::uint8_t digitA = bases::Code(a);
  if (digitA == bases::kNoBase) digitA = digitB;
  return digitA * 64 + digitB * 16 + digitC * 4 + digitD;
}

}  // namespace dnasuite
