// Evaluation of candidate sites: mismatch count and free energy of each probe-target duplex.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/SitesList.h"
#include "search/SearchTypes.h"

namespace dnasuite {

struct TTarget;
class TOligoMismatch;
class TProbeDuplexes;

// Positions of seq1 that do not form a Watson-Crick pair (A-T, T-A, G-C, C-G, upper case
// only) with seq2 read backwards: seq1[i] faces seq2[len(seq1)-1-i] (0-based), seq2 being
// the partner strand 5'->3'. If either string holds an "X", every position counts:
// the length of seq1. Positions of seq1 with no partner (seq2 shorter) count as mismatches.
std::int32_t Compare(std::string_view seq1, std::string_view seq2);

// Compare under the IUPAC reading of the probe: a position of seq1 counts when the letter of
// seq2 facing it is not a base whose partner lies in the probe letter's set (bases::IupacSet),
// so a target N or other non-base always counts. An X in either string, or strings of
// different lengths, count as Compare does.
std::int32_t CompareIupac(std::string_view seq1, std::string_view seq2);

// True when probe holds a letter standing for several bases (bases::IsDegenerate).
bool IsDegenerateProbe(std::string_view probe);

// Variants of a degenerate probe searched by the seed scan at most: beyond this many, the
// probe's sites are found by evaluating every start of the target.
inline constexpr std::size_t kMaxProbeVariants = std::size_t{1} << 12;

// How many A, C, G, T probes probe stands for (the product of its letters' set sizes),
// saturating at limit + 1; a letter with an empty set counts as one.
std::size_t VariantCount(std::string_view probe, std::size_t limit = kMaxProbeVariants);

// Every A, C, G, T probe that probe stands for, its degenerate positions taking their bases
// in the order A, C, G, T, the first position varying slowest. Only for a probe whose
// VariantCount is within kMaxProbeVariants.
std::vector<std::string> ProbeVariants(std::string_view probe);

// The variant of a degenerate probe whose duplex with section (the target strand facing the
// probe, as long as it) stands for the site: each degenerate position takes the base pairing
// with the target letter facing it when its set allows it; the positions left take the
// bases of their sets giving the lowest free energy with model, the first combination in
// ProbeVariants order among equals (every combination is tried up to kMaxProbeVariants of
// them; beyond, the positions are chosen one after another, 5' first). A probe without a
// degenerate letter is its own variant. The model is left holding some tried duplex.
std::string ResolveVariant(TOligoMismatch& model, std::string_view probe, std::string_view section);

// Evaluates every candidate of sites, front to back, as a duplex of probe with the target
// strand facing it (the reverse complement of the target bases under a TSDIRECT site, the
// target bases themselves under a TSCOMPLEMENTARY one, a letter other than a base
// complemented by the IUPAC rule), using model. The target's bases are read from its text
// when it holds one, else from its packed bases; a site not wholly on the target (which no
// search yields) faces an empty strand. A site with at most `mismatches` mismatches (any site
// with ALLSITES) has its free energy G computed (kcal/mol, frayed ends checked) and passes
// when G < gCutoff, strictly; a NaN never passes. RSALLSITES appends every passing site to
// hybSites in candidate order; RSMORESTABLESITE appends only the passing site of lowest G,
// the first one among equals. The model is left holding some duplex; the target is only
// read, so several evaluations, each with a model of its own, may run side
// by side on one target.
// With iupac, a degenerate probe counts its mismatches by CompareIupac and each site's free
// energy is that of its ResolveVariant; a probe without a degenerate letter is unaffected.
void EvaluateSites(const TTarget& target, TOligoMismatch& model, TSitesList& sites, std::string_view probe,
                   std::int32_t mismatches, double gCutoff, TAllowed allowed, TResultStorage resultStorage,
                   THybSitesList& hybSites, bool iupac = false);
// The same with the batch evaluator of a caller that evaluates many batches of sites (kept
// prepared for the last probe it saw, so a probe's batches set it up once).
// With lowestG, a site whose mismatches were counted keeps its text only when its free
// energy lies below *lowestG + 0.01, and *lowestG follows the lowest free energy kept (the
// caller sets it to +infinity before a probe's first batch on a target): see
// TSearchSettings::SiteTexts.
void EvaluateSites(const TTarget& target, TOligoMismatch& model, TProbeDuplexes& duplexes, TSitesList& sites,
                   std::string_view probe, std::int32_t mismatches, double gCutoff, TAllowed allowed,
                   TResultStorage resultStorage, THybSitesList& hybSites, bool iupac = false,
                   double* lowestG = nullptr);

}  // namespace dnasuite
