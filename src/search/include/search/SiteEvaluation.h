// Evaluation of candidate sites: mismatch count and free energy of each probe-target duplex.
#pragma once

#include <cstdint>
#include <string_view>

#include "search/SitesList.h"
#include "search/SearchTypes.h"

namespace dnasuite {

struct TTarget;
class TOligoMismatch;

// Positions of seq1 that do not form a Watson-Crick pair (A-T, T-A, G-C, C-G, upper case
// only) with seq2 read backwards: seq1[i] faces seq2[len(seq1)-1-i] (0-based), seq2 being
// the partner strand 5'->3'. If either string holds an "X", every position counts:
// the length of seq1. Positions of seq1 with no partner (seq2 shorter) count as mismatches.
std::int32_t Compare(std::string_view seq1, std::string_view seq2);

// Evaluates every candidate of sites, front to back, as a duplex of probe with the target
// strand facing it (the reverse complement of the target bases under a TSDIRECT site, the
// target bases themselves under a TSCOMPLEMENTARY one, a letter other than a base
// complemented by the IUPAC rule), using model. The target's bases are read from its text
// when it holds one, else from its packed bases; a site not wholly on the target (which no
// search yields) faces an empty strand. A site with at most `mismatches` mismatches (any site
// with ALLSITES) has its free energy G computed (kcal/mol, frayed ends checked) and passes
// when G < gCutoff, strictly; a NaN never passes. RSALLSITES appends every passing site to
// hybSites in candidate order; RSMORESTABLESITE appends only the passing site of lowest G,
// the first one among equals. The model keeps the duplex of the last site evaluated; the
// target is only read, so several evaluations, each with a model of its own, may run side
// by side on one target.
void EvaluateSites(const TTarget& target, TOligoMismatch& model, TSitesList& sites, std::string_view probe,
                   std::int32_t mismatches, double gCutoff, TAllowed allowed, TResultStorage resultStorage,
                   THybSitesList& hybSites);

}  // namespace dnasuite
