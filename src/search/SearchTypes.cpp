#include "search/SearchTypes.h"

#include "bases/Bases.h"

namespace dnasuite {

bool IsControlProbe(std::string_view probe) {
  return !probe.empty() && (probe[0] == 'X' || probe[0] == 'E' || probe[0] == 'x' || probe[0] == 'e');
}

std::string GetComplement(std::string_view seq) {
  std::string result(seq.size(), '\0');
  for (std::size_t i = 0; i < seq.size(); ++i) {
    // A letter without a partner stays as it is.
    const char letter = seq[seq.size() - 1 - i];
    const char partner = bases::Partner(letter);
    result[i] = partner != '\0' ? partner : letter;
  }
  return result;
}

}  // namespace dnasuite
