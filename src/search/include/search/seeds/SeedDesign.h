// Spaced seeds that find every window within a number of mismatches: the shapes and
// placements the seed scan indexes probes by, searched ahead into a stored table or, for a
// window the table lacks, searched when first asked for.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace dnasuite {

namespace seeds {

// Longest seed window: one 64-bit word of codes holds it.
constexpr std::int32_t kMaxWindow = 32;

// Positions from a shape's first to its last compared one.
inline std::int32_t Span(std::uint32_t shape) { return 32 - std::countl_zero(shape); }

}  // namespace seeds

// Spaced seeds for windows of Length probe bases with up to Mismatches mismatches: every
// set of at most Mismatches window positions leaves at least one placement whose cared-for
// positions it avoids. Shapes are bit masks (bit i: shape position i is compared, bit 0
// always set), all of the same weight; Placements lists (shape, window offset) pairs in the
// order that decides which placement reports a site.
//
// With a Step above 1 the target is read only at positions that are multiples of Step: a
// window starting at target position f meets it through the placements whose offset o
// makes f + o a multiple of Step. So the placements of each class of offsets modulo Step
// must avoid every pattern by themselves (as Step consecutive placements of one seed in
// each of Mismatches + 1 disjoint pieces do), and a site is reported by the first
// placement of its class whose compared bases all match.
struct TSeedDesign {
  struct TPlacement {
    std::int32_t Shape = 0;
    std::int32_t Offset = 0;
  };
  std::int32_t Length = 0;
  std::int32_t Mismatches = 0;
  std::int32_t Weight = 0;
  std::int32_t Step = 1;
  std::vector<std::uint32_t> Shapes;
  std::vector<TPlacement> Placements;
};

// The design used for windows of `length` bases (1..32) and `mismatches` (0..length-1):
// the heaviest weight (at most 11 bases) reached with one or two shapes, then a small set
// of placements; plain disjoint pieces when no spaced seed does better. Pieces longer than
// the heaviest seed get a Step: the seed at each of the p - 10 offsets a piece of p bases
// leaves it, so that the target is read only at every (p - 10)-th position. Taken from a
// table searched ahead, or else searched now (seeded, so always the same) and kept. Throws
// std::invalid_argument outside those ranges.
const TSeedDesign& DesignSeeds(std::int32_t length, std::int32_t mismatches);

// The seeded random search behind DesignSeeds, for windows it has no stored design for:
// effort 1 is quick enough for a run; more effort (more trials, and a bounded exact
// search for fewer placements) is for writing the stored table.
TSeedDesign SearchSeedDesign(std::int32_t length, std::int32_t mismatches, std::int32_t effort);

// True when every pattern of up to design.Mismatches positions among design.Length is
// avoided by a placement of design, within each class of offsets modulo design.Step (what
// DesignSeeds promises; for tests).
bool CoversEveryMismatchPattern(const TSeedDesign& design);

}  // namespace dnasuite
