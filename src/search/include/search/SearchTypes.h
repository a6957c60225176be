// What a search is told besides its target: the strands searched, which sites are reported,
// the probe list, and the two rules on probes every layer shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite {

// Strand(s) of the target searched; also the strand of a site (never TSBOTH there).
enum class TStrand : std::uint8_t { TSDIRECT = 0, TSCOMPLEMENTARY = 1, TSBOTH = 2 };

// Which sites are reported with respect to their number of mismatches.
enum class TAllowed : std::uint8_t {
  ONLYDEFINED = 0,  // exactly the allowed number
  MINOREQUAL = 1,   // the allowed number or fewer
  ALLSITES = 2,     // also sites with more mismatches
  NONE = 3          // no site
};

enum class TResultStorage : std::uint8_t { RSALLSITES = 0, RSMORESTABLESITE = 1 };

// Probe sequences, indexed from 0; the index is the probe number in the results.
using TProbes = std::vector<std::string>;

// True for a probe that is only copied to the results: one beginning with "X" or "E" (in
// either case, as lower-case letters of a probe stand for upper-case ones).
bool IsControlProbe(std::string_view probe);

// Reverse complement of seq: reversed, with A<->T and C<->G complemented and every
// other character kept as it is.
std::string GetComplement(std::string_view seq);

}  // namespace dnasuite
