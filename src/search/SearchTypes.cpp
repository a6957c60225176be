/*
 * Classifies control probes by their first letter, and gives a sequence's complement as its
 * reverse complement.
 */
#include "search/SearchTypes.h"

#include "bases/Bases.h"

namespace dnasuite {

bool IsControlProbe(std::string_view probe) {
  // An empty probe is never a control probe.
  return !probe.empty() && (probe[0] == 'X' || probe[0] == 'E' || probe[0] == 'x' || probe[0] == 'e');
}

std::string GetComplement(std::string_view seq) { return bases::ReverseComplement(seq); }

}  // namespace dnasuite
