// The word-hit search of one probe on one target: its candidate sites, in the order found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "search/counting/HashTablaclass.h"
#include "search/counting/LookupTable.h"
#include "seqmodel/PackedTarget.h"
#include "search/SitesList.h"
#include "search/SearchTypes.h"

namespace dnasuite {

// Buckets of the hit search's position tables for a target of dnaLength bases: the length
// itself up to 600 bases (at least 1), beyond that one bucket per 300 positions, or per 220
// when more than one mismatch is allowed (rounded to nearest, halves to even), at most
// 2^31-1.
std::int32_t HitTableBuckets(std::int64_t dnaLength, std::int32_t mismatches);

// Appends to sites every start (1-based, per strand) at which at least hitCutoff words of
// hashSize bases of the probe occur in the target at the offsets a full-length pairing
// would need, for the strands that strand selects; only starts where the whole probe fits
// on the dnaLen-base target count. Probe words are hashed as written (PerfectHash), the
// target words come from table, which must hold the target's words of hashSize bases.
//
// Order: by the probe offset (1..L-hashSize+1) whose hit brings a start to the cutoff;
// within one offset direct-strand sites first, in ascending start order, then
// complementary-strand sites in descending start order. Each start is reported at most
// once per strand.
//
// posArrayD and posArrayC count the votes of the direct and the complementary strand:
// each searched strand's table is reset at the start of the call to at least phSize
// buckets and counts in its start counts (one byte per start of the target, kept for the
// next call), or in its cells when the cutoff exceeds 255. Throws std::invalid_argument
// when table was not built for words of hashSize bases.
void HashProbe(THashTablaclass& posArrayD, THashTablaclass& posArrayC, std::int32_t phSize,
               std::string_view probe, std::int32_t hashSize, const TLookupTable& table, std::int64_t dnaLen,
               std::int32_t hitCutoff, TStrand strand, TSitesList& sites);

// Takes the candidates of a search a batch at a time; it may read and empty the list.
using TSitesSink = std::function<void(TSitesList&)>;

// The same search, handing sites to sink whenever it holds batchSize candidates, so that
// a probe with millions of candidates can have them evaluated as they come instead of
// held all at once. The candidates arrive in the same order; the last batch (fewer than
// batchSize) stays in sites.
void HashProbe(THashTablaclass& posArrayD, THashTablaclass& posArrayC, std::int32_t phSize,
               std::string_view probe, std::int32_t hashSize, const TLookupTable& table, std::int64_t dnaLen,
               std::int32_t hitCutoff, TStrand strand, TSitesList& sites, std::size_t batchSize,
               const TSitesSink& sink);

// True when the word rules guarantee every site that differs from probe in at most
// `mismatches` positions at least hitCutoff words of wordSize bases: probe holds A, C, G, T
// only, wordSize is at least 1, and mismatches + 1 disjoint words fit in the probe with
// hitCutoff words left clear of any mismatches. FindCloseSites then finds those sites.
bool CloseSearchApplies(std::string_view probe, std::int32_t wordSize, std::int32_t hitCutoff,
                        std::int32_t mismatches);

// The candidates of HashProbe that differ from the probe in at most `mismatches`
// positions (a target position holding no base differs from every probe base), in
// HashProbe's order, found without counting every word hit: the sites are those of
// mismatches + 1 disjoint probe words (one of them lies clear of every mismatch) whose
// whole stretch differs little enough, counted on packed, the target packed two bits a
// base. The offset whose hit would bring each site to the cutoff, and with it the site's
// place in the order, follows from where its mismatches lie.
//
// Returns false and leaves sites untouched unless CloseSearchApplies; then HashProbe must
// search. Throws std::invalid_argument as HashProbe does, or when packed does not hold
// dnaLen bases.
bool FindCloseSites(const TPackedTarget& packed, std::string_view probe, std::int32_t hashSize,
                    const TLookupTable& table, std::int64_t dnaLen, std::int32_t hitCutoff, std::int32_t mismatches,
                    TStrand strand, TSitesList& sites);

// The 1-based probe offset of the cutoff-th word of wordSize bases (words at offsets
// 1..probeLen-wordSize+1) that holds none of the ascending 0-based mismatch positions; 0
// when fewer words are clear. For a close site this is the offset at which HashProbe's
// count reaches the cutoff, which places the site in the search order.
std::int32_t ReachingOffset(const std::vector<std::int32_t>& mismatchAt, std::int64_t probeLen,
                            std::int64_t wordSize, std::int64_t cutoff);

}  // namespace dnasuite
