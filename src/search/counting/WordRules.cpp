#include "search/counting/WordRules.h"

#include "bases/Bases.h"
#include "search/counting/LookupTable.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {
// Longest word the counting search picks: a word of 9 bases keeps the word table at 4^9
// chains (a table could hold words of up to TLookupTable::kMaxWordSize).
constexpr std::int32_t kLongestChosenWord = 9;
static_assert(kLongestChosenWord <= TLookupTable::kMaxWordSize);
}  // namespace

std::int32_t CalculateWordSize(std::int32_t probeLen, std::int32_t mismatches) {
  std::int32_t wordSize = 0;
  if (probeLen > 0 && mismatches > 0 && mismatches < probeLen)
    wordSize = probeLen / (mismatches + 1);  // both positive: truncation equals the integer quotient
  else if (mismatches == 0 && probeLen > 0)
    wordSize = probeLen;
  return wordSize > kLongestChosenWord ? kLongestChosenWord : wordSize;
}

std::int32_t CalculateHitCutoff(std::int32_t probeLen, std::int32_t wordSize, std::int32_t mismatches) {
  if (probeLen <= 0 || wordSize > probeLen || mismatches >= probeLen) return 0;
  // 32-bit arithmetic that wraps, as the word rules define it; only reached with
  // absurd arguments, since CalculateWordSize keeps the product within probeLen.
  const auto covered = static_cast<std::int32_t>(static_cast<std::uint32_t>(wordSize) *
                                                 (static_cast<std::uint32_t>(mismatches) + 1U));
  // q-gram bound: a site with at most `mismatches` mismatches shares at least this many words.
  return covered < probeLen ? probeLen - covered + 1 : 1;
}

std::int32_t GetNumChains(std::int32_t wordSize) {
  return XExponenteY(4, static_cast<std::uint8_t>(wordSize));
}

bool SearchBadBases(std::string_view subSeq) {
  for (const char c : subSeq)
    if (!bases::IsBase(c)) return true;
  return false;
}

}  // namespace dnasuite
