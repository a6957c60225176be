// Whether an oligonucleotide repeats a piece of itself. No program of the suite uses it.
#pragma once

#include "thermo/OligoClass.h"

namespace dnasuite {

// 0 when no piece of lengthRepeat letters occurs twice in oligo's sequence, else 2 (0 for
// a length of 0 or longer than the sequence).
int SearchRepeats(const TOligoClass& oligo, int lengthRepeat);

}  // namespace dnasuite
