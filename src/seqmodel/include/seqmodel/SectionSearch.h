// A section of a sequence read backwards, and a plain position-by-position search for a
// pattern with ambiguity codes. No program of the suite uses these: the run finds its sites
// through the search library's seed scan and counting search; they serve a caller that looks
// into one sequence by hand.
#pragma once

#include <cstdint>
#include <string>

#include "seqmodel/DNAClass.h"

namespace dnasuite {

// dna.GetSection(position, lenSection) read backwards, not complemented; the section is
// taken through GetSection, so IndexDNA becomes position as it does there.
std::string GetInvSection(TDNAClass& dna, std::int64_t position, std::int64_t lenSection);

// First position >= beginDNA where pattern matches dna, ambiguity codes honoured on both
// sides (through dna.GetBases); 0 when none; -1 unless 1 <= beginDNA <= endDNA <=
// dna.GetDNALength(). endDNA only bounds the check: the scan runs to the end of the sequence.
// An empty pattern matches at beginDNA.
std::int64_t BruteSearchOf(TDNAClass& dna, const std::string& pattern, std::int64_t beginDNA,
                           std::int64_t endDNA);

}  // namespace dnasuite
