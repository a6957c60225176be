#include "thermo/OligoRepeats.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace dnasuite {

int SearchRepeats(const TOligoClass& oligo, int lengthRepeat) {
  const std::string_view sequence =
      std::string_view(oligo.Sequence()).substr(0, static_cast<std::size_t>(std::max(oligo.Len(), 0)));
  if (lengthRepeat <= 0 || static_cast<std::size_t>(lengthRepeat) > sequence.size()) return 0;
  const std::size_t pieceLength = static_cast<std::size_t>(lengthRepeat);
  const std::size_t starts = sequence.size() - pieceLength + 1;
  // Each repeated piece is met once from each of its two starts, so a repeat gives 2.
  int total = 0;
  for (std::size_t i = 0; i < starts && total <= 1; ++i) {
    for (std::size_t j = 0; j < starts && total <= 1; ++j) {
      if (i != j && sequence.substr(i, pieceLength) == sequence.substr(j, pieceLength)) ++total;
    }
  }
  return total;
}

}  // namespace dnasuite
