#include "search/seeds/SeedScan.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <bit>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "search/counting/HitSearch.h"
#include "search/counting/WordRules.h"
#include "concurrency/ParallelFor.h"

namespace dnasuite {

namespace {

// Heaviest seed: its bitmap of 4^11 keys takes 512 KB and stays in a core's own cache (at 12
// bases, 2 MB, a scan ran three times slower).
constexpr std::int32_t kMaxWeight = 11;
// Longest seed window: one 64-bit word of codes holds it.
constexpr std::int32_t kMaxWindow = 32;
// Mismatch patterns a design search may enumerate; beyond that the plain pieces serve.
constexpr std::uint64_t kMaxPatterns = 12000;

// One bit per 2-bit code: bit i of mask moves to bit 2i.
std::uint64_t SpreadLow(std::uint32_t mask) {
  std::uint64_t spread = 0;
  for (unsigned i = 0; i < 32; ++i)
    if ((mask >> i) & 1U) spread |= std::uint64_t{1} << (2 * i);
  return spread;
}

std::int32_t Span(std::uint32_t shape) { return 32 - std::countl_zero(shape); }

// Set bits of a word whose bits all lie on even places (a multiply instead of a popcount
// instruction the baseline processor lacks).
std::int32_t CountMarks(std::uint64_t marks) {
  marks = (marks & 0x3333333333333333ULL) + ((marks >> 2) & 0x3333333333333333ULL);
  marks = (marks + (marks >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<std::int32_t>((marks * 0x0101010101010101ULL) >> 56);
}

constexpr std::uint64_t kLowBits = 0x5555555555555555ULL;

std::int32_t CountBits(std::uint64_t bits) {
  return CountMarks(bits & kLowBits) + CountMarks((bits >> 1) & kLowBits);
}

// ---- Seed design ------------------------------------------------------------------------

// Every set of exactly `mismatches` positions among length, as masks (smaller sets are
// avoided whenever their supersets are). Empty when there are more than kMaxPatterns.
std::vector<std::uint32_t> MismatchPatterns(std::int32_t length, std::int32_t mismatches) {
  std::uint64_t count = 1;
  for (std::int32_t i = 0; i < mismatches; ++i) {
    count = count * static_cast<std::uint64_t>(length - i) / static_cast<std::uint64_t>(i + 1);
    if (count > kMaxPatterns) return {};
  }
  std::vector<std::uint32_t> patterns;
  patterns.reserve(static_cast<std::size_t>(count));
  if (mismatches == 0) return {0};
  // Gosper's next subset of the same size, in 64 bits so that the last step cannot overflow.
  const std::uint64_t limit = std::uint64_t{1} << length;
  for (std::uint64_t set = (std::uint64_t{1} << mismatches) - 1; set < limit;) {
    patterns.push_back(static_cast<std::uint32_t>(set));
    const std::uint64_t low = set & (~set + 1);
    const std::uint64_t ripple = set + low;
    set = (((ripple ^ set) >> 2) / low) | ripple;
  }
  return patterns;
}

// Masks of every placement of shape within length positions.
void AddPlacements(std::uint32_t shape, std::int32_t length, std::vector<std::uint32_t>& masks) {
  for (std::int32_t offset = 0; offset + Span(shape) <= length; ++offset) masks.push_back(shape << offset);
}

bool Avoided(std::uint32_t pattern, const std::vector<std::uint32_t>& masks) {
  for (const std::uint32_t mask : masks)
    if ((mask & pattern) == 0) return true;
  return false;
}

// A random shape of weight bases within length positions, both ends compared.
std::uint32_t RandomShape(std::int32_t length, std::int32_t weight, std::mt19937& rng) {
  if (weight == 1) return 1;
  const std::int32_t longest = std::min(length, kMaxWindow);
  const std::int32_t span =
      weight + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(longest - weight + 1));
  std::uint32_t shape = 1U | (1U << (span - 1));
  for (std::int32_t placed = 2; placed < weight;) {
    const auto at = 1 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(span - 2));
    if ((shape >> at) & 1U) continue;
    shape |= 1U << at;
    ++placed;
  }
  return shape;
}

// True when the placements of shapes avoid every pattern; the pattern that failed moves
// to the front, so that the next trial, which usually fails on it too, stops at once.
bool CoversAll(const std::vector<std::uint32_t>& shapes, std::int32_t length,
               std::vector<std::uint32_t>& patterns) {
  std::vector<std::uint32_t> masks;
  for (const std::uint32_t shape : shapes) AddPlacements(shape, length, masks);
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (Avoided(patterns[i], masks)) continue;
    std::swap(patterns[i], patterns[0]);
    return false;
  }
  return true;
}

// Keeps only the placements a greedy cover needs: each step takes the placement that
// avoids the most patterns still open.
std::vector<TSeedDesign::TPlacement> FewestPlacements(const std::vector<std::uint32_t>& shapes,
                                                      std::int32_t length,
                                                      const std::vector<std::uint32_t>& patterns) {
  std::vector<TSeedDesign::TPlacement> all;
  for (std::size_t s = 0; s < shapes.size(); ++s)
    for (std::int32_t offset = 0; offset + Span(shapes[s]) <= length; ++offset)
      all.push_back({static_cast<std::int32_t>(s), offset});
  std::vector<std::uint32_t> open = patterns;
  std::vector<TSeedDesign::TPlacement> chosen;
  while (!open.empty()) {
    std::size_t best = 0;
    std::size_t bestCount = 0;
    for (std::size_t p = 0; p < all.size(); ++p) {
      const std::uint32_t mask = shapes[static_cast<std::size_t>(all[p].Shape)] << all[p].Offset;
      const auto count = static_cast<std::size_t>(std::count_if(
          open.begin(), open.end(), [mask](std::uint32_t pattern) { return (pattern & mask) == 0; }));
      if (count > bestCount) {
        best = p;
        bestCount = count;
      }
    }
    if (bestCount == 0) return {};  // cannot happen for shapes that cover
    const std::uint32_t mask = shapes[static_cast<std::size_t>(all[best].Shape)] << all[best].Offset;
    std::erase_if(open, [mask](std::uint32_t pattern) { return (pattern & mask) == 0; });
    chosen.push_back(all[best]);
  }
  return chosen;
}

// Drops every placement the others can do without, last ones first.
void DropRedundant(const std::vector<std::uint32_t>& shapes, const std::vector<std::uint32_t>& patterns,
                   std::vector<TSeedDesign::TPlacement>& placements) {
  for (std::size_t i = placements.size(); i-- > 0;) {
    std::vector<std::uint32_t> masks;
    for (std::size_t k = 0; k < placements.size(); ++k)
      if (k != i)
        masks.push_back(shapes[static_cast<std::size_t>(placements[k].Shape)] << placements[k].Offset);
    if (std::all_of(patterns.begin(), patterns.end(),
                    [&](std::uint32_t pattern) { return Avoided(pattern, masks); }))
      placements.erase(placements.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// The smallest set of placements (indexes into masks) that avoids every pattern, found
// by branch and bound: the first pattern no chosen placement avoids must be avoided by one
// of the next. Gives up after `budget` steps, keeping the best found; best holds a cover
// to beat (or more indexes than any cover needs).
void SmallestCover(const std::vector<std::uint32_t>& masks, const std::vector<std::uint32_t>& patterns,
                   std::vector<std::size_t>& chosen, std::vector<std::size_t>& best, std::int64_t& budget) {
  if (--budget < 0) return;
  const auto open = std::find_if(patterns.begin(), patterns.end(), [&](std::uint32_t pattern) {
    return std::none_of(chosen.begin(), chosen.end(),
                        [&](std::size_t i) { return (masks[i] & pattern) == 0; });
  });
  if (open == patterns.end()) {
    if (chosen.size() < best.size()) best = chosen;
    return;
  }
  if (chosen.size() + 1 >= best.size()) return;
  for (std::size_t i = 0; i < masks.size(); ++i) {
    if ((masks[i] & *open) != 0) continue;
    chosen.push_back(i);
    SmallestCover(masks, patterns, chosen, best, budget);
    chosen.pop_back();
  }
}

// Fewer placements for shapes than the greedy cover, by a bounded exact search.
std::vector<TSeedDesign::TPlacement> SmallerCover(const std::vector<std::uint32_t>& shapes,
                                                  std::int32_t length,
                                                  const std::vector<std::uint32_t>& patterns,
                                                  std::vector<TSeedDesign::TPlacement> greedy,
                                                  std::int64_t budget) {
  std::vector<TSeedDesign::TPlacement> all;
  std::vector<std::uint32_t> masks;
  for (std::size_t s = 0; s < shapes.size(); ++s)
    for (std::int32_t offset = 0; offset + Span(shapes[s]) <= length; ++offset) {
      all.push_back({static_cast<std::int32_t>(s), offset});
      masks.push_back(shapes[s] << offset);
    }
  std::vector<std::size_t> best(greedy.size());
  std::vector<std::size_t> chosen;
  SmallestCover(masks, patterns, chosen, best, budget);
  if (best.size() >= greedy.size()) return greedy;
  std::vector<TSeedDesign::TPlacement> placements;
  for (const std::size_t i : best) placements.push_back(all[i]);
  return placements;
}

// One or two shapes of the given weight whose placements cover every pattern, with the
// fewest placements among the covers found; empty when the random search finds none. The
// effort multiplies the trials and the covers compared.
std::pair<std::vector<std::uint32_t>, std::vector<TSeedDesign::TPlacement>> FindShapes(
    std::int32_t length, std::int32_t weight, std::vector<std::uint32_t>& patterns, std::mt19937& rng,
    std::int32_t effort) {
  std::pair<std::vector<std::uint32_t>, std::vector<TSeedDesign::TPlacement>> best;
  int found = 0;
  const int wanted = 4 * effort;
  const auto consider = [&](std::vector<std::uint32_t> shapes) {
    std::vector<TSeedDesign::TPlacement> placements = FewestPlacements(shapes, length, patterns);
    if (placements.empty()) return;
    DropRedundant(shapes, patterns, placements);
    if (effort > 1)
      placements =
          SmallerCover(shapes, length, patterns, std::move(placements), 20000 * std::int64_t{effort});
    ++found;
    if (best.second.empty() || placements.size() < best.second.size())
      best = {std::move(shapes), std::move(placements)};
  };
  for (int trial = 0; trial < 2000 * effort && found < wanted; ++trial) {
    std::vector<std::uint32_t> one = {RandomShape(length, weight, rng)};
    if (CoversAll(one, length, patterns)) consider(std::move(one));
  }
  if (found > 0) return best;
  // Two shapes: a first one that leaves few patterns open, then a second for those.
  for (int trial = 0; trial < 150 * effort && found < wanted; ++trial) {
    const std::uint32_t first = RandomShape(length, weight, rng);
    std::vector<std::uint32_t> masks;
    AddPlacements(first, length, masks);
    std::vector<std::uint32_t> open;
    for (const std::uint32_t pattern : patterns) {
      if (!Avoided(pattern, masks)) open.push_back(pattern);
      if (open.size() * 2 > patterns.size()) break;
    }
    if (open.size() * 2 > patterns.size()) continue;
    for (int second = 0; second < 150; ++second) {
      const std::vector<std::uint32_t> other = {RandomShape(length, weight, rng)};
      if (!CoversAll(other, length, open)) continue;
      consider({first, other[0]});
      break;
    }
  }
  return best;
}

// The number of ways to choose k of n, or more than limit when it exceeds it.
std::uint64_t Choose(std::int32_t n, std::int32_t k, std::uint64_t limit) {
  if (k < 0 || k > n) return 0;
  std::uint64_t count = 1;
  for (std::int32_t i = 0; i < k; ++i) {
    count = count * static_cast<std::uint64_t>(n - i) / static_cast<std::uint64_t>(i + 1);
    if (count > limit) return limit + 1;
  }
  return count;
}

// Two shapes of the given weight that cover every pattern with all their placements, fewer
// than `fewerThan` of them in all: every pair of shapes whose spans leave that many
// placements is tried, from fewerThan - 1 placements down while some pair is found, so
// that the result is the fewest a full search of such pairs reaches within `budget` steps
// (a step: one pattern tested against one placement, or one pair of shapes compared).
// Empty when no pair beats fewerThan.
std::vector<std::uint32_t> FewestPlacedPair(std::int32_t length, std::int32_t weight,
                                            const std::vector<std::uint32_t>& patterns, std::size_t fewerThan,
                                            std::int64_t budget) {
  const std::int32_t longest = std::min(length, kMaxWindow);
  if (weight < 2 || weight > longest) return {};
  const std::size_t words = (patterns.size() + 63) / 64;
  // Per span, its shapes and the patterns all their placements avoid (words bits each),
  // made when first asked for.
  struct TSpan {
    bool Made = false;
    std::vector<std::uint32_t> Shapes;
    std::vector<std::uint64_t> Avoided;
  };
  std::vector<TSpan> spans(static_cast<std::size_t>(longest) + 1);
  const auto make = [&](std::int32_t span) -> const TSpan* {
    TSpan& entry = spans[static_cast<std::size_t>(span)];
    if (entry.Made) return &entry;
    const std::uint64_t count = Choose(span - 2, weight - 2, static_cast<std::uint64_t>(budget));
    const auto placements = static_cast<std::uint64_t>(length - span + 1);
    const std::int64_t cost = static_cast<std::int64_t>(std::min<std::uint64_t>(
        count * placements * patterns.size(), static_cast<std::uint64_t>(budget) + 1));
    if (cost > budget) return nullptr;
    budget -= cost;
    // The inner positions (1..span-2) chosen by Gosper's next subset of the same size.
    const std::uint64_t limit = std::uint64_t{1} << (span - 2);
    for (std::uint64_t inner = (std::uint64_t{1} << (weight - 2)) - 1; inner < limit;) {
      const auto shape = static_cast<std::uint32_t>(1U | (inner << 1) | (std::uint64_t{1} << (span - 1)));
      entry.Shapes.push_back(shape);
      entry.Avoided.resize(entry.Avoided.size() + words, 0);
      std::uint64_t* avoided = entry.Avoided.data() + entry.Avoided.size() - words;
      for (std::int32_t offset = 0; offset + span <= length; ++offset)
        for (std::size_t p = 0; p < patterns.size(); ++p)
          if ((patterns[p] & (shape << offset)) == 0) avoided[p / 64] |= std::uint64_t{1} << (p % 64);
      if (inner == 0) break;
      const std::uint64_t low = inner & (~inner + 1);
      const std::uint64_t ripple = inner + low;
      inner = (((ripple ^ inner) >> 2) / low) | ripple;
    }
    entry.Made = true;
    return &entry;
  };
  std::vector<std::uint64_t> every(words, ~std::uint64_t{0});
  if (patterns.size() % 64 != 0) every.back() = (std::uint64_t{1} << (patterns.size() % 64)) - 1;
  std::vector<std::uint32_t> best;
  for (auto total = static_cast<std::int32_t>(fewerThan) - 1; total >= 2; --total) {
    bool found = false;
    // Spans a <= b whose placements add up to total.
    for (std::int32_t a = weight; a <= longest && !found; ++a) {
      const std::int32_t b = 2 * (length + 1) - total - a;
      if (b < a || b > longest) continue;
      const TSpan* first = make(a);
      const TSpan* second = first != nullptr ? make(b) : nullptr;
      if (second == nullptr) return best;
      const auto pairs = static_cast<std::int64_t>(first->Shapes.size() * second->Shapes.size());
      if (pairs > budget) return best;
      budget -= pairs;
      for (std::size_t i = 0; i < first->Shapes.size() && !found; ++i) {
        const std::uint64_t* x = first->Avoided.data() + i * words;
        for (std::size_t k = a == b ? i + 1 : 0; k < second->Shapes.size() && !found; ++k) {
          const std::uint64_t* y = second->Avoided.data() + k * words;
          std::size_t w = 0;
          while (w < words && (x[w] | y[w]) == every[w]) ++w;
          if (w < words) continue;
          best = {first->Shapes[i], second->Shapes[k]};
          found = true;
        }
      }
    }
    if (!found) break;
  }
  return best;
}

}  // namespace

TSeedDesign SearchSeedDesign(std::int32_t length, std::int32_t mismatches, std::int32_t effort) {
  if (length < 1 || length > kMaxWindow || mismatches < 0 || mismatches >= length)
    throw std::invalid_argument("seed design: no design for windows of " + std::to_string(length) +
                                " bases with " + std::to_string(mismatches) + " mismatches");
  TSeedDesign design;
  design.Length = length;
  design.Mismatches = mismatches;
  // Plain pieces: mismatches + 1 disjoint stretches, one of which no mismatch touches.
  // A piece longer than the heaviest seed holds it at piece - weight + 1 offsets, one of
  // which lands on a multiple of that many: the target need be read only there.
  const std::int32_t piece = length / (mismatches + 1);
  design.Weight = std::min(piece, kMaxWeight);
  design.Step = piece - design.Weight + 1;
  design.Shapes = {(design.Weight >= 32 ? ~0U : (1U << design.Weight) - 1)};
  for (std::int32_t k = 0; k <= mismatches; ++k)
    for (std::int32_t offset = 0; offset < design.Step; ++offset)
      design.Placements.push_back({0, k * piece + offset});
  if (mismatches == 0 || design.Weight == kMaxWeight) return design;
  design.Step = 1;
  design.Placements.clear();
  for (std::int32_t k = 0; k <= mismatches; ++k) design.Placements.push_back({0, k * piece});

  std::vector<std::uint32_t> patterns = MismatchPatterns(length, mismatches);
  if (patterns.empty()) return design;
  std::mt19937 rng(static_cast<std::uint32_t>(length * 131 + mismatches));
  for (std::int32_t weight = std::min(kMaxWeight, length - mismatches); weight > design.Weight; --weight) {
    auto [shapes, placements] = FindShapes(length, weight, patterns, rng, std::max(effort, 1));
    if (placements.empty()) continue;
    if (effort > 1 && shapes.size() == 2) {
      // Random pairs of shapes may leave room for fewer placements: a full search of the
      // pairs that would need fewer, each with every placement kept, then the redundant
      // dropped. (One shape stays one: a second gather of each position would cost more
      // than the checks it saves.)
      std::vector<std::uint32_t> pair =
          FewestPlacedPair(length, weight, patterns, placements.size(), 200'000'000 * std::int64_t{effort});
      if (!pair.empty()) {
        std::vector<TSeedDesign::TPlacement> all;
        for (std::size_t s = 0; s < pair.size(); ++s)
          for (std::int32_t offset = 0; offset + Span(pair[s]) <= length; ++offset)
            all.push_back({static_cast<std::int32_t>(s), offset});
        DropRedundant(pair, patterns, all);
        shapes = std::move(pair);
        placements = std::move(all);
      }
    }
    // Shapes no placement kept are dropped.
    std::vector<std::uint32_t> used;
    for (TSeedDesign::TPlacement& placement : placements) {
      const std::uint32_t shape = shapes[static_cast<std::size_t>(placement.Shape)];
      const auto at = std::find(used.begin(), used.end(), shape);
      placement.Shape = static_cast<std::int32_t>(at - used.begin());
      if (at == used.end()) used.push_back(shape);
    }
    design.Weight = weight;
    design.Shapes = std::move(used);
    design.Placements = std::move(placements);
    return design;
  }
  return design;
}

namespace {

// ---- Sort keys of sites -------------------------------------------------------------------
//
// A site's place in the search order packed into 64 bits, so that plain integer order is
// the search order: the reaching offset, then the strand (direct first), then the start,
// complemented on the complementary strand so that its starts descend.
constexpr unsigned kStartBits = 40;
constexpr std::uint64_t kStartMask = (std::uint64_t{1} << kStartBits) - 1;
constexpr std::int64_t kMaxOffset = (std::int64_t{1} << 23) - 1;

std::uint64_t SortKey(std::int32_t offset, bool complementary, std::int64_t start) {
  const auto position = static_cast<std::uint64_t>(start);
  return (static_cast<std::uint64_t>(offset) << (kStartBits + 1)) |
         (complementary ? (std::uint64_t{1} << kStartBits) | (kStartMask - position) : position);
}

TSite SiteOf(std::uint64_t key) {
  const bool complementary = ((key >> kStartBits) & 1U) != 0;
  const std::uint64_t low = key & kStartMask;
  const std::uint64_t start = complementary ? kStartMask - low : low;
  return TSite{static_cast<std::int64_t>(start),
               complementary ? TStrand::TSCOMPLEMENTARY : TStrand::TSDIRECT};
}

// Positions taken together by the scan: the seed hits of one block are gathered without a
// branch, then checked.
constexpr std::int64_t kBlock = 4096;

}  // namespace

namespace {

// Designs searched ahead with a large effort (tools/MakeSeedTable.cpp writes the file):
// length, mismatches, weight, shapes, then (shape, offset) pairs.
struct TStoredDesign {
  std::uint8_t Length;
  std::uint8_t Mismatches;
  std::uint8_t Weight;
  std::uint8_t ShapeCount;
  std::array<std::uint32_t, 2> Shapes;
  std::uint8_t PlacementCount;
  std::array<std::uint8_t, 96> Placements;
};

constexpr TStoredDesign kStoredDesigns[] = {
#include "SeedTable.inc"
    {0, 0, 0, 0, {}, 0, {}},  // no window has length 0: the table is never empty
};

TSeedDesign StoredDesign(std::int32_t length, std::int32_t mismatches) {
  // Pieces that hold the heaviest seed need no search (nor a row of the table).
  if (length / (mismatches + 1) >= kMaxWeight) return SearchSeedDesign(length, mismatches, 1);
  for (const TStoredDesign& stored : kStoredDesigns) {
    if (stored.Length != length || stored.Mismatches != mismatches) continue;
    TSeedDesign design;
    design.Length = length;
    design.Mismatches = mismatches;
    design.Weight = stored.Weight;
    design.Shapes.assign(stored.Shapes.begin(), stored.Shapes.begin() + stored.ShapeCount);
    for (std::size_t k = 0; k < stored.PlacementCount; ++k)
      design.Placements.push_back({stored.Placements[2 * k], stored.Placements[2 * k + 1]});
    return design;
  }
  return SearchSeedDesign(length, mismatches, 1);
}

}  // namespace

const TSeedDesign& DesignSeeds(std::int32_t length, std::int32_t mismatches) {
  if (length < 1 || length > kMaxWindow || mismatches < 0 || mismatches >= length)
    throw std::invalid_argument("seed design: no design for windows of " + std::to_string(length) +
                                " bases with " + std::to_string(mismatches) + " mismatches");
  static std::mutex lock;
  static std::map<std::pair<std::int32_t, std::int32_t>, std::unique_ptr<TSeedDesign>> designs;
  const std::lock_guard<std::mutex> guard(lock);
  std::unique_ptr<TSeedDesign>& design = designs[{length, mismatches}];
  if (!design) design = std::make_unique<TSeedDesign>(StoredDesign(length, mismatches));
  return *design;
}

bool CoversEveryMismatchPattern(const TSeedDesign& design) {
  if (design.Step < 1) return false;
  // Per class of offsets modulo the step, the masks of its placements.
  std::vector<std::vector<std::uint32_t>> classes(static_cast<std::size_t>(design.Step));
  for (const TSeedDesign::TPlacement& placement : design.Placements) {
    const std::uint32_t shape = design.Shapes.at(static_cast<std::size_t>(placement.Shape));
    if (placement.Offset < 0 || placement.Offset + Span(shape) > design.Length) return false;
    classes[static_cast<std::size_t>(placement.Offset % design.Step)].push_back(shape << placement.Offset);
  }
  const auto avoided = [&classes](std::uint32_t pattern) {
    return std::all_of(classes.begin(), classes.end(), [pattern](const std::vector<std::uint32_t>& masks) {
      return Avoided(pattern, masks);
    });
  };
  // Every pattern of exactly Mismatches positions, enumerated without a limit.
  const std::int32_t length = design.Length;
  std::vector<std::int32_t> at(static_cast<std::size_t>(design.Mismatches));
  for (std::size_t i = 0; i < at.size(); ++i) at[i] = static_cast<std::int32_t>(i);
  for (;;) {
    std::uint32_t pattern = 0;
    for (const std::int32_t p : at) pattern |= 1U << p;
    if (!avoided(pattern)) return false;
    // Next combination in lexicographic order.
    auto i = static_cast<std::int64_t>(at.size()) - 1;
    while (i >= 0 && at[static_cast<std::size_t>(i)] == length - static_cast<std::int32_t>(at.size()) + i)
      --i;
    if (i < 0) return true;
    ++at[static_cast<std::size_t>(i)];
    for (auto k = static_cast<std::size_t>(i) + 1; k < at.size(); ++k) at[k] = at[k - 1] + 1;
  }
}

bool SeedScanApplies(std::string_view probe, std::int32_t wordSize, std::int32_t hitCutoff,
                     std::int32_t mismatches) {
  const auto probeLen = static_cast<std::int64_t>(probe.size());
  const std::int64_t pieces = std::int64_t{mismatches} + 1;
  const std::int64_t cutoff = std::max(hitCutoff, 1);
  if (wordSize < 1 || mismatches < 0 || pieces * wordSize > probeLen ||
      cutoff > probeLen - pieces * wordSize + 1)
    return false;
  if (probeLen > kMaxOffset || mismatches >= std::min<std::int64_t>(probeLen, kMaxWindow)) return false;
  return !SearchBadBases(probe);
}

void TSeedScanSites::AppendTo(std::size_t probe, std::size_t from, std::size_t count,
                              TSitesList& sites) const {
  const std::size_t end = FFirst[probe] + std::min(from + count, Count(probe));
  for (std::size_t k = FFirst[probe] + std::min(from, Count(probe)); k < end; ++k)
    sites.Insert(SiteOf(FKeys[k]));
}

// One pattern (a probe or its reverse complement, as it lies on the stored target).
struct TSeedScan::TPattern {
  std::uint32_t Probe = 0;
  bool Complementary = false;
  std::int32_t Length = 0;
  std::int32_t WordSize = 0;
  std::int32_t HitCutoff = 0;
  std::size_t CodesAt = 0;   // first word in FCodes
  std::uint32_t Design = 0;  // its design's placements in FReporting
};

// The probes' keys under one seed shape.
struct TSeedScan::TIndex {
  struct TEntry {
    std::uint64_t Codes;  // the pattern's first 32 bases
    std::uint32_t Pattern;
    std::uint8_t Offset;     // where the placement lies in the pattern
    std::uint8_t Placement;  // its rank in the design
    std::uint16_t Length;    // pattern length when at most 32, else 0
  };
  // Runs of contiguous compared positions: (shift to the run, bits, shift into the key).
  struct TRun {
    unsigned From;
    std::uint64_t Mask;
    unsigned To;
  };
  std::uint32_t Shape = 0;
  std::uint64_t CareCodes = 0;  // both bits of each compared position's code
  std::int32_t Span = 0;
  std::int32_t Step = 1;  // windows are read at multiples of it only
  std::vector<TRun> Runs;
  std::vector<std::uint64_t> Bits;   // one bit per key held by some probe
  std::vector<std::uint32_t> Rank;   // keys held before each word of Bits
  std::vector<std::uint32_t> First;  // per held key (in key order), its first entry; one more at the end
  std::vector<TEntry> Entries;

  std::uint32_t Key(std::uint64_t codes) const {
    std::uint64_t key = 0;
    for (const TRun& run : Runs) key |= ((codes >> run.From) & run.Mask) << run.To;
    return static_cast<std::uint32_t>(key);
  }
  bool Held(std::uint32_t key) const { return ((Bits[key >> 6] >> (key & 63)) & 1U) != 0; }
  // Keys held below key: the rank of a held key among them.
  std::uint32_t HeldBefore(std::uint32_t key) const {
    return Rank[key >> 6] +
           static_cast<std::uint32_t>(CountBits(Bits[key >> 6] & ((std::uint64_t{1} << (key & 63)) - 1)));
  }
};

namespace {

// The windows of one block whose key an index holds: their offsets from the block start
// and their keys, gathered without a branch (the bitmap decides only whether the write
// position moves on).
// Sized for the windows of a block at most (a short target's own length, so that scanning
// one of thousands of short targets clears no more than it needs).
struct TBlockHits {
  explicit TBlockHits(std::size_t windows) : Offsets(windows), Keys(windows) {}
  std::vector<std::uint32_t> Offsets;
  std::vector<std::uint32_t> Keys;
  std::size_t Count = 0;
};

// The first window at or after from (at least 0) that an index with that step reads: the
// multiples of the step counted from the target start, whichever thread reads the block.
std::int64_t FirstRead(std::int64_t from, std::int32_t step) {
  const std::int64_t rest = from % step;
  return rest == 0 ? from : from + step - rest;
}

void CollectPortable(const TSeedScan::TIndex& index, const TPackedTarget& target, std::int64_t block,
                     std::int64_t from, std::int64_t last, TBlockHits& hits) {
  std::size_t count = hits.Count;
  for (std::int64_t j = FirstRead(from, index.Step); j < last; j += index.Step) {
    const std::uint32_t key = index.Key(target.Codes(j));
    hits.Offsets[count] = static_cast<std::uint32_t>(j - block);
    hits.Keys[count] = key;
    count += index.Held(key) ? 1 : 0;
  }
  hits.Count = count;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same with the processor's bit-gather instruction, which takes a key out of a window
// in one go, for processors where that instruction is fast; two indexes of one step share
// each window. Reading every position is compiled on its own: a step held in a register
// costs the pair of gathers a spilled register in the loop (about a tenth of its time).
template <bool kEveryPosition>
__attribute__((target("bmi2"))) void GatherKeys(const TSeedScan::TIndex& index, const TPackedTarget& target,
                                                std::int64_t block, std::int64_t from, std::int64_t last,
                                                TBlockHits& hits) {
  const std::uint64_t care = index.CareCodes;
  const std::uint64_t* bits = index.Bits.data();
  std::uint32_t* offsets = hits.Offsets.data();
  std::uint32_t* keys = hits.Keys.data();
  const std::int64_t step = kEveryPosition ? 1 : index.Step;
  std::size_t count = hits.Count;
  for (std::int64_t j = kEveryPosition ? from : FirstRead(from, index.Step); j < last; j += step) {
    const auto key = static_cast<std::uint64_t>(__builtin_ia32_pext_di(target.Codes(j), care));
    offsets[count] = static_cast<std::uint32_t>(j - block);
    keys[count] = static_cast<std::uint32_t>(key);
    count += (bits[key >> 6] >> (key & 63)) & 1U;
  }
  hits.Count = count;
}

template <bool kEveryPosition>
__attribute__((target("bmi2"))) void GatherKeyPairs(const TSeedScan::TIndex& first,
                                                    const TSeedScan::TIndex& second,
                                                    const TPackedTarget& target, std::int64_t block,
                                                    std::int64_t last, TBlockHits& hitsFirst,
                                                    TBlockHits& hitsSecond) {
  const std::uint64_t care0 = first.CareCodes;
  const std::uint64_t care1 = second.CareCodes;
  const std::uint64_t* bits0 = first.Bits.data();
  const std::uint64_t* bits1 = second.Bits.data();
  std::uint32_t* offsets0 = hitsFirst.Offsets.data();
  std::uint32_t* keys0 = hitsFirst.Keys.data();
  std::uint32_t* offsets1 = hitsSecond.Offsets.data();
  std::uint32_t* keys1 = hitsSecond.Keys.data();
  const std::int64_t step = kEveryPosition ? 1 : first.Step;
  std::size_t count0 = hitsFirst.Count;
  std::size_t count1 = hitsSecond.Count;
  for (std::int64_t j = kEveryPosition ? block : FirstRead(block, first.Step); j < last; j += step) {
    const std::uint64_t codes = target.Codes(j);
    const auto key0 = static_cast<std::uint64_t>(__builtin_ia32_pext_di(codes, care0));
    const auto key1 = static_cast<std::uint64_t>(__builtin_ia32_pext_di(codes, care1));
    offsets0[count0] = static_cast<std::uint32_t>(j - block);
    keys0[count0] = static_cast<std::uint32_t>(key0);
    count0 += (bits0[key0 >> 6] >> (key0 & 63)) & 1U;
    offsets1[count1] = static_cast<std::uint32_t>(j - block);
    keys1[count1] = static_cast<std::uint32_t>(key1);
    count1 += (bits1[key1 >> 6] >> (key1 & 63)) & 1U;
  }
  hitsFirst.Count = count0;
  hitsSecond.Count = count1;
}

void CollectGather(const TSeedScan::TIndex& index, const TPackedTarget& target, std::int64_t block,
                   std::int64_t from, std::int64_t last, TBlockHits& hits) {
  if (index.Step == 1)
    GatherKeys<true>(index, target, block, from, last, hits);
  else
    GatherKeys<false>(index, target, block, from, last, hits);
}

// Two indexes of one step.
void CollectGatherPair(const TSeedScan::TIndex& first, const TSeedScan::TIndex& second,
                       const TPackedTarget& target, std::int64_t block, std::int64_t last,
                       TBlockHits& hitsFirst, TBlockHits& hitsSecond) {
  if (first.Step == 1)
    GatherKeyPairs<true>(first, second, target, block, last, hitsFirst, hitsSecond);
  else
    GatherKeyPairs<false>(first, second, target, block, last, hitsFirst, hitsSecond);
}

bool FastGather() {
  // Some processors run the gather as a slow microcoded loop.
  static const bool fast =
      __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("znver1") && !__builtin_cpu_is("znver2");
  return fast;
}
#endif

// The hits of every index in the windows block..end-1 that lie wholly on the n-base target.
void CollectHits(const std::vector<TSeedScan::TIndex>& indexes, const TPackedTarget& target,
                 std::int64_t block, std::int64_t end, std::vector<TBlockHits>& hits) {
  const std::int64_t n = target.Length();
  for (TBlockHits& h : hits) h.Count = 0;
  std::size_t i = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (FastGather()) {
    while (i < indexes.size()) {
      const std::int64_t last0 = std::min(end, n - indexes[i].Span + 1);
      if (i + 1 == indexes.size() || indexes[i + 1].Step != indexes[i].Step) {
        CollectGather(indexes[i], target, block, block, last0, hits[i]);
        ++i;
        continue;
      }
      const std::int64_t last1 = std::min(end, n - indexes[i + 1].Span + 1);
      const std::int64_t both = std::min(last0, last1);
      CollectGatherPair(indexes[i], indexes[i + 1], target, block, both, hits[i], hits[i + 1]);
      CollectGather(indexes[i], target, block, std::max(both, block), last0, hits[i]);
      CollectGather(indexes[i + 1], target, block, std::max(both, block), last1, hits[i + 1]);
      i += 2;
    }
    return;
  }
#endif
  for (; i < indexes.size(); ++i)
    CollectPortable(indexes[i], target, block, block, std::min(end, n - indexes[i].Span + 1), hits[i]);
}

}  // namespace

TSeedScan::~TSeedScan() = default;
TSeedScan::TSeedScan(TSeedScan&&) noexcept = default;
TSeedScan& TSeedScan::operator=(TSeedScan&&) noexcept = default;

namespace {

// The design each window length uses: lengths whose own design is at most one base heavier
// than that of a shorter length in the group share the shorter one's, so that a group of
// many lengths scans the target with few shapes.
std::map<std::int32_t, const TSeedDesign*> DesignsFor(const std::vector<TSeedScanProbe>& probes,
                                                      std::int32_t mismatches) {
  std::map<std::int32_t, const TSeedDesign*> designs;
  for (const TSeedScanProbe& probe : probes)
    designs[std::min(static_cast<std::int32_t>(probe.Sequence.size()), kMaxWindow)] = nullptr;
  const TSeedDesign* shared = nullptr;
  for (auto& [length, design] : designs) {
    const TSeedDesign& own = DesignSeeds(length, mismatches);
    if (shared == nullptr || own.Weight > shared->Weight + 1) shared = &own;
    design = shared;
  }
  return designs;
}

}  // namespace

TSeedScan::TSeedScan(const std::vector<TSeedScanProbe>& probes, std::int32_t mismatches, TStrand strand)
    : FProbes(probes.size()), FMismatches(mismatches) {
  for (const TSeedScanProbe& probe : probes)
    if (!SeedScanApplies(probe.Sequence, probe.WordSize, probe.HitCutoff, mismatches))
      throw std::invalid_argument("seed scan: probe " + std::string(probe.Sequence) +
                                  " is not searched by seeds with " + std::to_string(mismatches) +
                                  " mismatches");
  const std::map<std::int32_t, const TSeedDesign*> designs = DesignsFor(probes, mismatches);
  // The designs in use, each with its placements' compared bases (in FReporting) and the
  // indexes of its shapes.
  std::map<const TSeedDesign*, std::pair<std::uint32_t, std::vector<std::size_t>>> used;
  for (const auto& [length, design] : designs) {
    if (used.contains(design)) continue;
    auto& [care, indexes] = used[design];
    care = static_cast<std::uint32_t>(FReporting.size());
    TReporting& reporting = FReporting.emplace_back();
    for (const TSeedDesign::TPlacement& placement : design->Placements) {
      reporting.Care.push_back(
          SpreadLow(design->Shapes[static_cast<std::size_t>(placement.Shape)] << placement.Offset));
      reporting.Class.push_back(placement.Offset % design->Step);
    }
    for (const std::uint32_t shape : design->Shapes) {
      TIndex index;
      index.Shape = shape;
      index.CareCodes = SpreadLow(shape) * 3;
      index.Span = Span(shape);
      index.Step = design->Step;
      unsigned to = 0;
      for (unsigned from = 0; from < 32;) {
        if (((shape >> from) & 1U) == 0) {
          ++from;
          continue;
        }
        unsigned run = 0;
        while (from + run < 32 && ((shape >> (from + run)) & 1U) != 0) ++run;
        index.Runs.push_back(
            {2 * from, run >= 32 ? ~std::uint64_t{0} : (std::uint64_t{1} << (2 * run)) - 1, to});
        to += 2 * run;
        from += run;
      }
      indexes.push_back(FIndexes.size());
      FIndexes.push_back(std::move(index));
    }
  }

  // The patterns: each probe as written for the direct strand, its reverse complement for
  // the complementary one.
  const bool direct = strand != TStrand::TSCOMPLEMENTARY;
  const bool complementary = strand != TStrand::TSDIRECT;
  struct TKeyed {
    std::uint32_t Key;
    TIndex::TEntry Entry;
  };
  std::vector<std::vector<TKeyed>> keyed(FIndexes.size());
  // Every list at its size at once: grown entry by entry, a large probe set's lists were
  // copied to fresh memory again and again (a fifth of building the index).
  {
    std::vector<std::size_t> entries(FIndexes.size(), 0);
    const std::size_t strands = (direct ? 1 : 0) + (complementary ? 1 : 0);
    for (const TSeedScanProbe& probe : probes) {
      const TSeedDesign* design = designs.at(std::min(static_cast<std::int32_t>(probe.Sequence.size()), kMaxWindow));
      const std::vector<std::size_t>& indexes = used.at(design).second;
      for (const TSeedDesign::TPlacement& placement : design->Placements)
        entries[indexes[static_cast<std::size_t>(placement.Shape)]] += strands;
    }
    for (std::size_t i = 0; i < FIndexes.size(); ++i) keyed[i].reserve(entries[i]);
    FPatterns.reserve(strands * probes.size());
  }
  for (std::size_t p = 0; p < probes.size(); ++p) {
    const TSeedScanProbe& probe = probes[p];
    const auto length = static_cast<std::int32_t>(probe.Sequence.size());
    const TSeedDesign* design = designs.at(std::min(length, kMaxWindow));
    const auto& [care, indexes] = used.at(design);
    for (const bool reverse : {false, true}) {
      if (reverse ? !complementary : !direct) continue;
      const std::vector<std::uint64_t> codes =
          TPackedTarget::Pack(reverse ? std::string_view(GetComplement(probe.Sequence)) : probe.Sequence);
      TPattern pattern;
      pattern.Probe = static_cast<std::uint32_t>(p);
      pattern.Complementary = reverse;
      pattern.Length = length;
      pattern.WordSize = probe.WordSize;
      pattern.HitCutoff = probe.HitCutoff;
      pattern.CodesAt = FCodes.size();
      pattern.Design = care;
      FCodes.insert(FCodes.end(), codes.begin(), codes.end());
      const auto patternIndex = static_cast<std::uint32_t>(FPatterns.size());
      FPatterns.push_back(pattern);
      for (std::size_t r = 0; r < design->Placements.size(); ++r) {
        const TSeedDesign::TPlacement& placement = design->Placements[r];
        const std::size_t i = indexes[static_cast<std::size_t>(placement.Shape)];
        const std::uint64_t window = codes[0] >> (2 * placement.Offset);
        const TIndex::TEntry entry{codes[0], patternIndex, static_cast<std::uint8_t>(placement.Offset),
                                   static_cast<std::uint8_t>(r),
                                   static_cast<std::uint16_t>(length <= 32 ? length : 0)};
        keyed[i].push_back({FIndexes[i].Key(window), entry});
      }
    }
  }
  for (std::size_t i = 0; i < FIndexes.size(); ++i) {
    TIndex& index = FIndexes[i];
    const std::int32_t weight = std::popcount(index.Shape);
    const std::size_t keys = std::size_t{1} << (2 * weight);
    index.Bits.assign(std::max<std::size_t>(keys / 64, 1), 0);
    index.Rank.assign(index.Bits.size(), 0);
    std::vector<TKeyed>& list = keyed[i];
    // Ordered by key, entries of one key in the order they were made: a radix sort, 11 bits of
    // the key at a time (a merge sort took a third of building the index of 10,000 probes).
    {
      constexpr unsigned kDigit = 11;
      std::vector<TKeyed> sorted(list.size());
      std::vector<std::size_t> start(std::size_t{1} << kDigit);
      for (unsigned shift = 0; shift < static_cast<unsigned>(2 * weight); shift += kDigit) {
        std::fill(start.begin(), start.end(), 0);
        const auto digit = [shift](const TKeyed& k) { return (k.Key >> shift) & ((1U << kDigit) - 1); };
        for (const TKeyed& k : list) ++start[digit(k)];
        std::size_t at = 0;
        for (std::size_t& count : start) at += std::exchange(count, at);
        for (const TKeyed& k : list) sorted[start[digit(k)]++] = k;
        list.swap(sorted);
      }
    }
    index.Entries.reserve(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (k == 0 || list[k].Key != list[k - 1].Key) {
        index.First.push_back(static_cast<std::uint32_t>(k));
        index.Bits[list[k].Key >> 6] |= std::uint64_t{1} << (list[k].Key & 63);
      }
      index.Entries.push_back(list[k].Entry);
    }
    index.First.push_back(static_cast<std::uint32_t>(list.size()));
    std::uint32_t held = 0;
    for (std::size_t w = 0; w < index.Bits.size(); ++w) {
      index.Rank[w] = held;
      held += static_cast<std::uint32_t>(std::popcount(index.Bits[w]));
    }
  }
}

namespace {

// Shortest stretch of the target worth a thread of its own.
constexpr std::int64_t kMinStretch = std::int64_t{1} << 16;
// Chunks of the target per scanning thread.
constexpr std::int64_t kChunksPerThread = 32;

}  // namespace

// The sites found in one stretch of the target: probe numbers and sort keys side by side.
struct TSeedScan::TFound {
  std::vector<std::uint32_t> Probes;
  std::vector<std::uint64_t> Keys;
};

void TSeedScan::Check(const TIndex& index, const TPackedTarget& target, std::int64_t j, std::uint32_t begin,
                      std::uint32_t end, TScratch& scratch, TFound& found) const {
  const std::int64_t n = target.Length();
  const bool marks = target.HasNonBases();
  for (std::uint32_t e = begin; e < end; ++e) {
    const TIndex::TEntry& entry = index.Entries[e];
    const std::int64_t first = j - entry.Offset;
    if (first < 0) continue;
    const std::int64_t length = entry.Length != 0 ? entry.Length : FPatterns[entry.Pattern].Length;
    if (first + length > n) continue;
    // The first 32 bases against the entry's copy of them, one low bit per differing base.
    const std::uint64_t lengthMask =
        length >= 32 ? ~std::uint64_t{0} : (std::uint64_t{1} << (2 * length)) - 1;
    const std::uint64_t diff = target.Codes(first) ^ entry.Codes;
    std::uint64_t differs = (diff | (diff >> 1)) & kLowBits;
    if (marks) differs |= target.NonBaseMarks(first);
    differs &= lengthMask;
    std::int32_t count = CountMarks(differs);
    if (count > FMismatches) continue;
    const TPattern& pattern = FPatterns[entry.Pattern];
    // A site is reported by the first placement of its design that no mismatch touches
    // among those that meet its window on a read position: of the placement's class (a
    // seed can match where the target holds no base: those positions read as A).
    const TReporting& reporting = FReporting[pattern.Design];
    if ((differs & reporting.Care[entry.Placement]) != 0) continue;
    const std::int32_t cls = reporting.Class[entry.Placement];
    bool earlier = false;
    for (std::uint32_t r = 0; r < entry.Placement && !earlier; ++r)
      earlier = reporting.Class[r] == cls && (differs & reporting.Care[r]) == 0;
    if (earlier) continue;
    std::vector<std::uint64_t>& words = scratch.Differs;
    words.assign(1, differs);
    for (std::int64_t done = 32; done < length && count <= FMismatches; done += 32) {
      const std::int64_t bases = std::min<std::int64_t>(length - done, 32);
      const std::uint64_t more =
          target.Codes(first + done) ^ FCodes[pattern.CodesAt + static_cast<std::size_t>(done / 32)];
      std::uint64_t moreDiffers = (more | (more >> 1)) & kLowBits;
      if (marks) moreDiffers |= target.NonBaseMarks(first + done);
      if (bases < 32) moreDiffers &= (std::uint64_t{1} << (2 * bases)) - 1;
      count += CountMarks(moreDiffers);
      words.push_back(moreDiffers);
    }
    if (count > FMismatches) continue;
    // The mismatches in probe positions, ascending, give the site its place in the order.
    std::vector<std::int32_t>& at = scratch.MismatchAt;
    at.clear();
    for (std::size_t w = 0; w < words.size(); ++w)
      for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
        at.push_back(static_cast<std::int32_t>(32 * w) + std::countr_zero(bits) / 2);
    if (pattern.Complementary) {
      for (std::int32_t& p : at) p = static_cast<std::int32_t>(length - 1 - p);
      std::reverse(at.begin(), at.end());
    }
    const std::int32_t reached = ReachingOffset(at, length, pattern.WordSize, std::max(pattern.HitCutoff, 1));
    if (reached <= 0) continue;
    const std::int64_t start = pattern.Complementary ? n - first - length + 1 : first + 1;
    found.Probes.push_back(pattern.Probe);
    found.Keys.push_back(SortKey(reached, pattern.Complementary, start));
  }
}

void TSeedScan::Scan(const TPackedTarget& target, std::int64_t from, std::int64_t to, TFound& found) const {
  const auto windows = static_cast<std::size_t>(std::clamp<std::int64_t>(to - from, 0, kBlock));
  std::vector<TBlockHits> hits(FIndexes.size(), TBlockHits(windows));
  std::vector<std::uint32_t> held(windows);
  TScratch scratch;
  for (std::int64_t block = from; block < to; block += kBlock) {
    CollectHits(FIndexes, target, block, std::min(block + kBlock, to), hits);
    for (std::size_t i = 0; i < FIndexes.size(); ++i) {
      const TIndex& index = FIndexes[i];
      const TBlockHits& h = hits[i];
      // The hits' entries lie anywhere in the index: their places are asked for in one
      // pass and read in the next, so that the memory serves many at once.
      for (std::size_t k = 0; k < h.Count; ++k) {
        held[k] = index.HeldBefore(h.Keys[k]);
        __builtin_prefetch(index.First.data() + held[k]);
      }
      for (std::size_t k = 0; k < h.Count; ++k)
        __builtin_prefetch(index.Entries.data() + index.First[held[k]]);
      for (std::size_t k = 0; k < h.Count; ++k)
        Check(index, target, block + h.Offsets[k], index.First[held[k]], index.First[held[k] + 1], scratch,
              found);
    }
  }
}

TSeedScanSites TSeedScan::Find(const TPackedTarget& target, std::int32_t threads) const {
  const std::int64_t n = target.Length();
  if (n > static_cast<std::int64_t>(kStartMask))
    throw std::invalid_argument("seed scan: target of " + std::to_string(n) + " bases is too long");
  // The target is read in chunks that the threads take one after another, so a thread slowed
  // down (a core shared with other work, a stretch dense in hits) leaves more of them to the
  // others instead of holding up the end of the scan: several chunks per thread, each a few
  // blocks at least.
  const auto workers = static_cast<std::size_t>(
      std::clamp<std::int64_t>(std::min<std::int64_t>(threads, n / kMinStretch), 1, 1024));
  const std::int64_t perChunk =
      workers == 1 ? std::max<std::int64_t>(n, 1)
                   : std::max(kMinStretch, (n / static_cast<std::int64_t>(workers * kChunksPerThread) + kBlock - 1) /
                                               kBlock * kBlock);
  const std::int64_t chunks = (n + perChunk - 1) / perChunk;
  // What each thread found, by its slot.
  std::vector<TFound> found(workers);
  ParallelFor(static_cast<std::size_t>(chunks), workers, [&](std::size_t c, std::size_t slot) {
    const auto chunk = static_cast<std::int64_t>(c);
    Scan(target, chunk * perChunk, std::min(n, (chunk + 1) * perChunk), found[slot]);
  });

  // Each probe's sites side by side, then sorted into the search order (which makes the
  // order in which the threads found them irrelevant). Each thread counts its sites per
  // probe and moves them to their places itself.
  TSeedScanSites sites;
  std::vector<std::vector<std::size_t>> at(workers);
  ParallelFor(workers, workers, [&](std::size_t w) {
    at[w].assign(FProbes, 0);
    for (const std::uint32_t probe : found[w].Probes) ++at[w][probe];
  });
  sites.FFirst.assign(FProbes + 1, 0);
  for (std::size_t p = 0; p < FProbes; ++p) {
    std::size_t next = sites.FFirst[p];
    for (std::vector<std::size_t>& counts : at) next += std::exchange(counts[p], next);
    sites.FFirst[p + 1] = next;
  }
  // Left uninitialized: every key is written below, by the thread that found it, and the
  // memory's pages are first touched there, by all threads at once (clearing millions of
  // keys first cost a twentieth of the scan).
  sites.FKeys = std::make_unique_for_overwrite<std::uint64_t[]>(sites.FFirst[FProbes]);
  ParallelFor(workers, workers, [&](std::size_t w) {
    TFound& part = found[w];
    std::vector<std::size_t>& next = at[w];
    for (std::size_t i = 0; i < part.Probes.size(); ++i) sites.FKeys[next[part.Probes[i]]++] = part.Keys[i];
    part = TFound();
    next = {};
  });
  // Probes taken a few at a time: one probe may hold most of the sites.
  constexpr std::size_t kProbesAtOnce = 64;
  ParallelFor((FProbes + kProbesAtOnce - 1) / kProbesAtOnce, workers, [&](std::size_t piece) {
    const std::size_t first = piece * kProbesAtOnce;
    for (std::size_t p = first; p < std::min(FProbes, first + kProbesAtOnce); ++p)
      std::sort(sites.FKeys.get() + sites.FFirst[p], sites.FKeys.get() + sites.FFirst[p + 1]);
  });
  return sites;
}

}  // namespace dnasuite
