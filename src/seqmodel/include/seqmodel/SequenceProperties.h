// Where a sequence comes from and its molecular weight. No program of the suite uses these:
// a run reads every target from the files it is given, and nothing computes a weight; they
// serve a caller that keeps such a description beside a sequence.
#pragma once

#include <cstdint>

#include "seqmodel/DNAClass.h"

namespace dnasuite {

// The database a sequence comes from: internal, external, the user's, or a new one.
enum class TOrigin : std::uint8_t { intDB, extDB, userDB, newDB };

// Molecular weight of the two strands.
struct TMolWeight {
  std::int32_t Direct = 0;
  std::int32_t Complementary = 0;
};

// Every sequence counts as one of the internal database: nothing sets another origin.
inline TOrigin Origin(const TDNAClass& /*dna*/) { return TOrigin::intDB; }

// Nothing computes the weight: it is 0 and 0 for every sequence.
inline TMolWeight MolWeight(const TDNAClass& /*dna*/) { return {}; }

}  // namespace dnasuite
