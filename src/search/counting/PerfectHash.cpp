#include "search/counting/PerfectHash.h"

namespace dnasuite {

std::int32_t PerfectHash(std::string_view seq) {
  std::uint32_t acum = 0;
  std::uint32_t prod4 = 1;
  std::uint32_t base4 = 0;  // set once here: a non-base keeps the digit of its right neighbour
  for (auto it = seq.rbegin(); it != seq.rend(); ++it) {
    switch (*it) {
      case 'A':
        base4 = 0;
        break;
      case 'C':
        base4 = 1;
        break;
      case 'G':
        base4 = 2;
        break;
      case 'T':
        base4 = 3;
        break;
      default:
        break;
    }
    acum += prod4 * base4;
    prod4 *= 4;
  }
  return static_cast<std::int32_t>(acum);
}

}  // namespace dnasuite
