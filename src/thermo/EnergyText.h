// Reading numbers and nearest-neighbour keys from the energy files (private to thermo).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dnasuite {

// A number in "." notation whatever the locale: optional sign, digits with an optional
// fraction, optional exponent, and nothing else. nullopt for anything else (also for
// "inf", "nan" and values out of the range of a double).
std::optional<double> ParseEnergyNumber(std::string_view text);

// Base digit of a letter: A 0, C 1, G 2, T 3, -1 for any other character.
inline constexpr std::array<std::int8_t, 256> kBaseDigit = [] {
  std::array<std::int8_t, 256> digits{};
  digits.fill(-1);
  digits['A'] = 0;
  digits['C'] = 1;
  digits['G'] = 2;
  digits['T'] = 3;
  return digits;
}();

inline int BaseDigit(char letter) { return kBaseDigit[static_cast<unsigned char>(letter)]; }

// Table index of the four-letter key abcd, the base-4 code the oligonucleotide model
// gives it: a letter other than A, C, G, T takes the digit of its right neighbour (0 for
// the last letter). Always 0..255.
inline int KeyIndex(char a, char b, char c, char d) {
  int digitD = BaseDigit(d);
  if (digitD < 0) digitD = 0;
  int digitC = BaseDigit(c);
  if (digitC < 0) digitC = digitD;
  int digitB = BaseDigit(b);
  if (digitB < 0) digitB = digitC;
  int digitA = BaseDigit(a);
  if (digitA < 0) digitA = digitB;
  return digitA * 64 + digitB * 16 + digitC * 4 + digitD;
}

}  // namespace dnasuite
