/*
 * Reverses sections of a sequence and finds a pattern in it by trying each start in turn, two
 * characters matching when their base sets share at least one base.
 */
#include "seqmodel/SectionSearch.h"

#include <algorithm>
#include <cstddef>

namespace dnasuite {

std::string GetInvSection(TDNAClass& dna, std::int64_t position, std::int64_t lenSection) {
  std::string section = dna.GetSection(position, lenSection);
  std::reverse(section.begin(), section.end());
  return section;
}

std::int64_t BruteSearchOf(TDNAClass& dna, const std::string& pattern, std::int64_t beginDNA,
                           std::int64_t endDNA) {
  const std::int64_t length = dna.GetDNALength();
  // Positions count from 1, so -1 marks a bad range, and 0 below means no match.
  if (beginDNA > endDNA || beginDNA < 1 || endDNA > length) return -1;
  const std::string& sequence = dna.Sequence();
  const auto m = static_cast<std::int64_t>(pattern.size());
  std::int64_t i = beginDNA;
  std::int64_t k = 1;
  // On a mismatch the scan starts again one past the failed start.
  while (i + k - 1 <= length && k <= m) {
    // Position i+k-1, counted from 1, is index i+k-2: i = 1, k = 1 reads index 0.
    const TBases target = dna.GetBases(sequence[static_cast<std::size_t>(i + k - 2)]);
    const TBases wanted = dna.GetBases(pattern[static_cast<std::size_t>(k - 1)]);
    if ((target & wanted).none()) {
      ++i;
      k = 1;
    } else {
      ++k;
    }
  }
  return k > m ? i : 0;
}

}  // namespace dnasuite
