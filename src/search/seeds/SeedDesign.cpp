#include "search/seeds/SeedDesign.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace dnasuite {

using seeds::kMaxWindow;
using seeds::Span;

namespace {

// Heaviest seed: its bitmap of 4^11 keys takes 512 KB and stays in a core's own cache (at 12
// bases, 2 MB, a scan runs three times slower).
constexpr std::int32_t kMaxWeight = 11;
// Mismatch patterns a design search may enumerate; beyond that the plain pieces serve.
constexpr std::uint64_t kMaxPatterns = 12000;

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


}  // namespace dnasuite
