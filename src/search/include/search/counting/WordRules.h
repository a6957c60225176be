// The rules that size a word-hit search: word size, hit cutoff, chain count, unusable words.
#pragma once

#include <cstdint>
#include <string_view>

namespace dnasuite {

// Length of the words that index a target for a probe of probeLen bases searched with up
// to `mismatches` mismatches: probeLen / (mismatches + 1), capped at 9; the whole probe (up
// to 9) without mismatches; 0 when mismatches >= probeLen, probeLen <= 0 or mismatches < 0.
std::int32_t CalculateWordSize(std::int32_t probeLen, std::int32_t mismatches);

// Word hits a start position needs to become a candidate: probeLen - wordSize*(mismatches+1)
// + 1, at least 1; 0 when probeLen <= 0, wordSize > probeLen or mismatches >= probeLen.
std::int32_t CalculateHitCutoff(std::int32_t probeLen, std::int32_t wordSize, std::int32_t mismatches);

// 4 to the power wordSize (the exponent taken modulo 256): the chains of a word table.
std::int32_t GetNumChains(std::int32_t wordSize);

// True when subSeq holds a character other than the upper-case bases A, C, G, T.
bool SearchBadBases(std::string_view subSeq);

}  // namespace dnasuite
