// FindProducts against every pair of sites tried in turn: site lists drawn at random, with
// sites of one strand sharing a Start now and then, and lengths near the rules' bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "Products.h"

namespace dnasuite {
namespace {

std::vector<TOligoSite> RandomSites(std::mt19937& random, int count, int span) {
  std::vector<TOligoSite> sites;
  std::uniform_int_distribution<int> start(1, span);
  std::uniform_int_distribution<int> strand(0, 1);
  for (int k = 0; k < count; ++k) {
    TOligoSite site;
    site.Start = start(random);
    site.Strand = strand(random) == 0 ? TStrand::TSDIRECT : TStrand::TSCOMPLEMENTARY;
    sites.push_back(site);
  }
  std::stable_sort(sites.begin(), sites.end(), [](const TOligoSite& a, const TOligoSite& b) {
    return a.Start != b.Start ? a.Start < b.Start : a.Strand < b.Strand;
  });
  return sites;
}

// The products of the rightward sites of right with the leftward sites of left, each pair
// tried.
void AllFacing(const std::vector<TOligoSite>& right, const std::vector<TOligoSite>& left, std::size_t leftLength,
               TProductKind kind, bool swap, const TProductRules& rules, std::vector<TProduct>& products) {
  for (std::size_t r = 0; r < right.size(); ++r)
    for (std::size_t l = 0; l < left.size(); ++l) {
      if (right[r].Strand != TStrand::TSDIRECT || left[l].Strand != TStrand::TSCOMPLEMENTARY) continue;
      if (left[l].Start < right[r].Start) continue;
      const std::int64_t end = left[l].Start + static_cast<std::int64_t>(leftLength) - 1;
      const std::int64_t length = end - right[r].Start + 1;
      if (length < rules.MinLength || length > rules.MaxLength) continue;
      products.push_back({right[r].Start, end, kind, swap ? l : r, swap ? r : l});
    }
}

TEST(FindProducts, AsEveryPairOfSitesInOrder) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 400; ++round) {
    // Few places for many sites: a Start shared by two sites of a strand is common.
    const int span = round % 4 == 0 ? 40 : 400;
    const std::vector<TOligoSite> forward = RandomSites(random, 1 + round % 37, span);
    const std::vector<TOligoSite> reverse = RandomSites(random, 1 + round % 29, span);
    const std::size_t forwardLength = 12 + round % 9;
    const std::size_t reverseLength = 15 + round % 7;
    TProductRules rules;
    rules.MinLength = round % 3 == 0 ? 1 : 30;
    rules.MaxLength = rules.MinLength + (round % 5) * 60;
    const bool same = round % 11 == 0;
    const std::vector<TOligoSite>& second = same ? forward : reverse;
    const std::size_t secondLength = same ? forwardLength : reverseLength;

    std::vector<TProduct> expected;
    AllFacing(forward, second, secondLength, TProductKind::FR, false, rules, expected);
    if (!same) {
      AllFacing(reverse, forward, forwardLength, TProductKind::FR, true, rules, expected);
      AllFacing(forward, forward, forwardLength, TProductKind::FF, false, rules, expected);
      AllFacing(reverse, reverse, reverseLength, TProductKind::RR, false, rules, expected);
    }
    std::sort(expected.begin(), expected.end(), [](const TProduct& a, const TProduct& b) {
      return std::tie(a.Start, a.End, a.Kind, a.First, a.Second) < std::tie(b.Start, b.End, b.Kind, b.First, b.Second);
    });
    EXPECT_EQ(FindProducts(forward, forwardLength, second, secondLength, same, rules), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace dnasuite
