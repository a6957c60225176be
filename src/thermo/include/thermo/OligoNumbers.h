// An oligonucleotide as a base-4 number (A=0 C=1 G=2 T=3, last letter least significant,
// as TOligoClass::SequenceToNumeric reads it) and back. No program of the suite uses these;
// they serve a caller that enumerates short oligonucleotides by number.
#pragma once

#include <cstdint>

#include "thermo/OligoClass.h"

namespace dnasuite {

// 4 to the power oligo.Len() in wrapping signed 32-bit arithmetic (0 from 16 letters on):
// how many oligonucleotides of that length there are.
std::int32_t MaxOligoNumber(const TOligoClass& oligo);

// Loads into oligo the sequence of `length` letters whose number is `number`. Len() becomes
// length even when the call is refused (number > 4^15 or length outside 0..15); the
// sequence then stays as it was.
void SetOligoNumber(TOligoClass& oligo, std::int32_t number, int length);

// The number of oligo's sequence.
std::int32_t OligoNumber(const TOligoClass& oligo);

}  // namespace dnasuite
