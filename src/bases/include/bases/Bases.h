// The per-letter tables of the search: 2-bit base codes and Watson-Crick partners. Only
// the upper-case bases A, C, G, T are bases here; every other letter (lower case, N,
// IUPAC codes) is not, and pairs with nothing.
#pragma once

#include <array>
#include <cstdint>

namespace dnasuite::bases {

// The code a letter that is not a base gets in kCode.
inline constexpr std::uint8_t kNoBase = 4;

namespace detail {
constexpr std::array<std::uint8_t, 256> MakeCodes() {
  std::array<std::uint8_t, 256> codes{};
  codes.fill(kNoBase);
  codes['A'] = 0;
  codes['C'] = 1;
  codes['G'] = 2;
  codes['T'] = 3;
  return codes;
}
constexpr std::array<char, 256> MakePartners() {
  std::array<char, 256> partners{};
  partners['A'] = 'T';
  partners['T'] = 'A';
  partners['C'] = 'G';
  partners['G'] = 'C';
  return partners;
}
}  // namespace detail

// 2-bit code of each letter: A 0, C 1, G 2, T 3 (the digits of PerfectHash), kNoBase
// for anything else.
inline constexpr std::array<std::uint8_t, 256> kCode = detail::MakeCodes();

// Watson-Crick partner of each letter: A-T, C-G; '\0' for anything else.
inline constexpr std::array<char, 256> kPartner = detail::MakePartners();

constexpr std::uint8_t Code(char letter) { return kCode[static_cast<unsigned char>(letter)]; }
constexpr char Partner(char letter) { return kPartner[static_cast<unsigned char>(letter)]; }

}  // namespace dnasuite::bases
