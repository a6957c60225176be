// What a base is and what pairs with what, for every layer: 2-bit codes, Watson-Crick
// partners, the ambiguity letters' complements, base-4 numbers of short words and the
// marks of 2-bit packed words. Only the upper-case bases A, C, G, T are bases here; every
// other letter (lower case, N, ambiguity codes) is not, and pairs with nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
constexpr std::array<char, 256> MakeAmbiguityComplements() {
  std::array<char, 256> complements = MakePartners();
  // Each ambiguity letter stands for a set of bases; its complement stands for the set of
  // their partners. S, W and N are their own complements, and so is X (an unknown letter).
  constexpr std::pair<char, char> kPairs[] = {{'R', 'Y'}, {'K', 'M'}, {'B', 'V'}, {'D', 'H'}};
  for (const auto& [a, b] : kPairs) {
    complements[static_cast<unsigned char>(a)] = b;
    complements[static_cast<unsigned char>(b)] = a;
  }
  for (const char self : {'S', 'W', 'N', 'X'}) complements[static_cast<unsigned char>(self)] = self;
  return complements;
}
constexpr std::array<std::uint8_t, 256> MakeIupacSets() {
  std::array<std::uint8_t, 256> sets{};
  // Bit Code(base) of a letter's set is set for each base the letter stands for.
  constexpr std::pair<char, std::uint8_t> kSets[] = {
      {'A', 0b0001}, {'C', 0b0010}, {'G', 0b0100}, {'T', 0b1000}, {'R', 0b0101}, {'Y', 0b1010},
      {'S', 0b0110}, {'W', 0b1001}, {'K', 0b1100}, {'M', 0b0011}, {'B', 0b1110}, {'D', 0b1101},
      {'H', 0b1011}, {'V', 0b0111}, {'N', 0b1111}};
  for (const auto& [letter, set] : kSets) sets[static_cast<unsigned char>(letter)] = set;
  return sets;
}
}  // namespace detail

// The bases in the order of their codes: kLetters[Code(base)] == base.
inline constexpr std::string_view kLetters = "ACGT";

// 2-bit code of each letter: A 0, C 1, G 2, T 3, kNoBase for anything else.
inline constexpr std::array<std::uint8_t, 256> kCode = detail::MakeCodes();

// Watson-Crick partner of each letter: A-T, C-G; '\0' for anything else.
inline constexpr std::array<char, 256> kPartner = detail::MakePartners();

// Complement of each upper-case letter of the ambiguity alphabet (A, C, G, T, R, Y, K, M,
// B, V, D, H, S, W, N) and of X; '\0' for anything else, lower case included.
inline constexpr std::array<char, 256> kAmbiguityComplement = detail::MakeAmbiguityComplements();

constexpr std::uint8_t Code(char letter) { return kCode[static_cast<unsigned char>(letter)]; }
constexpr bool IsBase(char letter) { return Code(letter) != kNoBase; }
constexpr char Partner(char letter) { return kPartner[static_cast<unsigned char>(letter)]; }
// True only for the Watson-Crick pairs A.T, T.A, C.G, G.C.
constexpr bool Pairs(char a, char b) { return Partner(a) != '\0' && Partner(a) == b; }
constexpr char AmbiguityComplement(char letter) {
  return kAmbiguityComplement[static_cast<unsigned char>(letter)];
}
// The ambiguity letters proper: R, Y, K, M, B, V, D, H, S, W, N (not a base, not X).
constexpr bool IsAmbiguityLetter(char letter) {
  return AmbiguityComplement(letter) != '\0' && !IsBase(letter) && letter != 'X';
}

// The bases each upper-case IUPAC letter stands for, as a set of codes (bit Code(base)):
// one base for A, C, G, T, two to four for R, Y, S, W, K, M, B, D, H, V, N; empty for any
// other character (X, U, lower case).
inline constexpr std::array<std::uint8_t, 256> kIupacSet = detail::MakeIupacSets();

constexpr std::uint8_t IupacSet(char letter) { return kIupacSet[static_cast<unsigned char>(letter)]; }
// True for a letter standing for more than one base (R, Y, S, W, K, M, B, D, H, V, N).
constexpr bool IsDegenerate(char letter) {
  const std::uint8_t set = IupacSet(letter);
  return (set & (set - 1)) != 0;
}
// True when a probe letter pairs with a target base under the IUPAC reading: the base's
// partner is among the letter's bases (a target letter that is not a base pairs with none).
constexpr bool IupacPairs(char probeLetter, char targetBase) {
  const std::uint8_t partner = Code(Partner(targetBase));
  return partner != kNoBase && (IupacSet(probeLetter) >> partner & 1U) != 0;
}

// The two reverse complements of a text, 5'->3' both. They differ only in what a letter
// without a Watson-Crick partner becomes:
// - ReverseComplement (the search's): it stays as it is, so a probe's other strand keeps
//   its N or lower-case letter in place;
// - AmbiguityReverseComplement (the thermodynamic model's): an ambiguity letter or X gets
//   its AmbiguityComplement, anything else becomes '\0'.
inline std::string ReverseComplement(std::string_view text) {
  std::string result(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char letter = text[text.size() - 1 - i];
    const char partner = Partner(letter);
    result[i] = partner != '\0' ? partner : letter;
  }
  return result;
}
// Writes into out, reusing its capacity.
inline void AmbiguityReverseComplement(std::string_view text, std::string& out) {
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = AmbiguityComplement(text[text.size() - 1 - i]);
}

// Base-4 number of a word, last letter least significant (ACGT 27). A letter that is not a
// base takes the digit of its right neighbour, 0 at the end. Wraps modulo 2^32, so only
// the last 16 letters count.
constexpr std::uint32_t WordNumber(std::string_view word) {
  std::uint32_t number = 0;
  std::uint32_t factor = 1;
  std::uint32_t digit = 0;
  for (std::size_t k = word.size(); k > 0; --k) {
    const std::uint8_t code = Code(word[k - 1]);
    if (code != kNoBase) digit = code;
    number += factor * digit;
    factor *= 4;
  }
  return number;
}

// A 2-bit packed word holds base k in bits 2k and 2k+1; a mark is one set bit on an even place.
inline constexpr std::uint64_t kLowBits = 0x5555555555555555ULL;

// Marks of a word whose bits all lie on even places: a few shifts and one multiply, the
// same on every processor (no popcount instruction needed).
constexpr std::int32_t CountMarks(std::uint64_t marks) {
  marks = (marks & 0x3333333333333333ULL) + ((marks >> 2) & 0x3333333333333333ULL);
  marks = (marks + (marks >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<std::int32_t>((marks * 0x0101010101010101ULL) >> 56);
}

}  // namespace dnasuite::bases
