#include "thermo/OligoNumbers.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "bases/Bases.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

std::int32_t MaxOligoNumber(const TOligoClass& oligo) {
  // 4^16 = 2^32 wraps to 0, and so does every higher power.
  if (oligo.Len() >= 16) return 0;
  return XExponenteY(4, static_cast<std::uint8_t>(std::max(oligo.Len(), 0)));
}

void SetOligoNumber(TOligoClass& oligo, std::int32_t number, int length) {
  oligo.FLength = std::max(length, 0);
  if (number > 1073741824 || length < 0 || length > 15) return;
  std::int32_t divisor = MaxOligoNumber(oligo);
  std::int32_t residue = number;
  // A digit outside 0..3 (a number beyond the length's range, or a negative one) repeats
  // the letter before it, X at the start.
  char letter = 'X';
  std::string text;
  while (divisor > 1) {
    divisor /= 4;
    const std::int32_t digit = residue / divisor;
    residue %= divisor;
    if (digit >= 0 && digit <= 3) letter = bases::kLetters[static_cast<std::size_t>(digit)];
    text.push_back(letter);
  }
  oligo.SetOligonucleotide(text);
}

std::int32_t OligoNumber(const TOligoClass& oligo) { return oligo.SequenceToNumeric(oligo.Sequence()); }

}  // namespace dnasuite
