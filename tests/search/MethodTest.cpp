#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/Method.h"
#include "search/TargetSearch.h"
#include "search/counting/WordRules.h"

namespace dnasuite {
namespace {

constexpr const char* k20 = "ACGTTGCAAGGCTTACCGTA";
constexpr const char* k40 = "ACGTTGCAAGGCTTACCGTAGGATCCTTAGCAGTCAGTTC";

// Every rule of the choice, the fallbacks included: a probe the close-site search cannot
// serve (another letter, a word size of 0) is counted from the start.
TEST(ChooseMethod, EveryRuleInOnePlace) {
  const struct {
    std::string probe;
    std::int32_t mismatches;
    TAllowed allowed;
    TSearchMethod method;
  } cases[] = {
      {std::string("X") + k20, 2, TAllowed::MINOREQUAL, TSearchMethod::CONTROL},
      {std::string("e") + k20, 2, TAllowed::NONE, TSearchMethod::CONTROL},
      {k20, 2, TAllowed::NONE, TSearchMethod::SKIPPED},
      {k20, -1, TAllowed::MINOREQUAL, TSearchMethod::SKIPPED},
      {k20, -1, TAllowed::ALLSITES, TSearchMethod::COUNTING},
      {k20, 2, TAllowed::ALLSITES, TSearchMethod::COUNTING},
      {k20, 2, TAllowed::MINOREQUAL, TSearchMethod::SEEDS},
      {k20, 0, TAllowed::ONLYDEFINED, TSearchMethod::SEEDS},
      {"ACGTT", 4, TAllowed::MINOREQUAL, TSearchMethod::SEEDS},       // words of one base
      {"ACGTT", 5, TAllowed::MINOREQUAL, TSearchMethod::COUNTING},    // word size 0
      {"ACGTTGCAAGNCTTACCGTA", 2, TAllowed::MINOREQUAL, TSearchMethod::COUNTING},  // an N
      {"acgttgcaaggcttaccgta", 2, TAllowed::MINOREQUAL, TSearchMethod::COUNTING},  // lower case
      {k40, 35, TAllowed::MINOREQUAL, TSearchMethod::CLOSE},  // beyond the seed scan's window
  };
  for (const auto& c : cases) {
    TSearchSettings settings;
    settings.Mismatches = c.mismatches;
    settings.Allowed = c.allowed;
    EXPECT_EQ(ChooseMethod(c.probe, settings), c.method) << c.probe << " m=" << c.mismatches;
  }
}

// The plan holds a unit per probe, in probe order, with the word rules of the probes searched
// by words; whether a target's text is needed follows from it, before and after the index.
TEST(PlanSearch, OneUnitPerProbeWithItsWordRules) {
  TSearchSettings settings;
  settings.Mismatches = 2;
  const TProbes probes = {k20, "X" + std::string(k20), "ACGTTGCAAGNCTTACCGTA"};
  const TSearchPlan plan = PlanSearch(probes, settings);
  ASSERT_EQ(plan.Units.size(), probes.size());
  for (std::size_t k = 0; k < probes.size(); ++k) {
    const TSearchUnit& unit = plan.Units[k];
    EXPECT_EQ(unit.Probe, k);
    EXPECT_EQ(unit.Method, ChooseMethod(probes[k], settings));
    const bool byWords = unit.Method != TSearchMethod::CONTROL && unit.Method != TSearchMethod::SKIPPED;
    const std::int32_t w = CalculateWordSize(20, 2);
    EXPECT_EQ(unit.WordSize, byWords ? w : -1) << k;
    EXPECT_EQ(unit.HitCutoff, byWords ? CalculateHitCutoff(20, w, 2) : 0) << k;
  }
  EXPECT_TRUE(plan.Uses(TSearchMethod::SEEDS));
  EXPECT_FALSE(plan.Uses(TSearchMethod::CLOSE));
  EXPECT_TRUE(plan.ReadsWordTables());  // the probe with an N
  EXPECT_TRUE(TProbeIndex::NeedsText(probes, settings));
  EXPECT_TRUE(TProbeIndex(probes, settings).NeedsText());
  const TProbes seedsOnly(probes.begin(), probes.begin() + 2);
  EXPECT_FALSE(TProbeIndex::NeedsText(seedsOnly, settings));
  EXPECT_FALSE(TProbeIndex(seedsOnly, settings).NeedsText());
  EXPECT_EQ(TProbeIndex(seedsOnly, settings).SeedIndexOf(0), 0);
  EXPECT_EQ(TProbeIndex(seedsOnly, settings).SeedIndexOf(1), -1);
}

// A target is searched whole by one thread when its work is too small to share, whatever
// follows; or when it is short and other targets follow to keep the other threads busy. A
// long record, and the last target of a run when its work is worth sharing, are split.
TEST(SearchedWhole, SmallWorkOrShortWithMoreToCome) {
  TSearchSettings settings;
  settings.SmallWork = 1000;
  settings.WholeLength = 5000;
  const struct {
    std::int64_t length;
    std::size_t probes;
    bool more;
    bool whole;
  } cases[] = {
      {99, 10, false, true},      // 990: too little work for threads, even last
      {100, 10, false, false},    // 1,000: the last target, split
      {0, 1000, false, true},     // an empty record
      {100, 10, true, true},      // short, more to come
      {5000, 1000, true, true},   // at the length bound
      {5001, 1000, true, false},  // beyond it: split
      {5001, 0, true, true},      // long, but no probe to search
      {std::int64_t{250} << 20, 10000, true, false},  // a chromosome among contigs
  };
  for (const auto& c : cases)
    EXPECT_EQ(SearchedWhole(c.length, c.probes, c.more, settings), c.whole)
        << c.length << " bases, " << c.probes << " probes, more: " << c.more;
  // The default bound keeps the records of a database or the contigs of an assembly whole.
  const TSearchSettings defaults;
  EXPECT_TRUE(SearchedWhole(1500, 10000, true, defaults));
  EXPECT_TRUE(SearchedWhole(200000, 10000, true, defaults));
  EXPECT_FALSE(SearchedWhole(std::int64_t{50} << 20, 100, true, defaults));
}

}  // namespace
}  // namespace dnasuite
