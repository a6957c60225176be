#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "search/counting/HitSearch.h"
#include "search/seeds/SeedScan.h"
#include "search/counting/WordRules.h"

namespace dnasuite {
namespace {

constexpr TStrand D = TStrand::TSDIRECT;

// The word table of target for words of w bases, kept for the next probes on the same
// target (building one per probe, 4^w chains each, would be most of the tests' time).
const TLookupTable& WordTable(const std::string& target, std::int32_t w) {
  static std::string cachedTarget;
  static std::map<std::int32_t, TLookupTable> tables;
  if (target != cachedTarget) {
    cachedTarget = target;
    tables.clear();
  }
  auto at = tables.find(w);
  if (at == tables.end()) {
    at = tables.emplace(w, TLookupTable(GetNumChains(w))).first;
    MakeLookupTable(target, w, at->second);
  }
  return at->second;
}

// The counting search's candidates that lie within the mismatch limit: what FindCloseSites
// reports and what the seed scan must reproduce, site for site and in order.
std::vector<TSite> CountingSearch(const std::string& target, const std::string& probe,
                                  std::int32_t mismatches, TStrand strand) {
  const auto len = static_cast<std::int32_t>(probe.size());
  const std::int32_t w = CalculateWordSize(len, mismatches);
  const std::int32_t cutoff = CalculateHitCutoff(len, w, mismatches);
  const TLookupTable& table = WordTable(target, w);
  THashTablaclass posD;
  THashTablaclass posC;
  TSitesList sites;
  const auto n = static_cast<std::int32_t>(target.size());
  HashProbe(posD, posC, 1, probe, w, table, n, cutoff, strand, sites);
  std::vector<TSite> close;
  for (const TSite& site : sites.Items()) {
    // A target letter other than A, C, G, T differs from every probe base.
    const std::string facing = site.Strand == D ? probe : GetComplement(probe);
    const std::int64_t first = site.Strand == D ? site.Position - 1 : n - site.Position - len + 1;
    std::int32_t differences = 0;
    for (std::int32_t k = 0; k < len; ++k) {
      const char t = target[static_cast<std::size_t>(first + k)];
      differences += (SearchBadBases(std::string(1, t)) || t != facing[static_cast<std::size_t>(k)]) ? 1 : 0;
    }
    if (differences <= mismatches) close.push_back(site);
  }
  return close;
}

// The probes the seed scan takes at the mismatch limit (the others go to another search).
std::vector<std::string> SeedScanned(const std::vector<std::string>& probes, std::int32_t mismatches) {
  std::vector<std::string> applied;
  for (const std::string& probe : probes) {
    const auto len = static_cast<std::int32_t>(probe.size());
    const std::int32_t w = CalculateWordSize(len, mismatches);
    if (SeedScanApplies(probe, w, CalculateHitCutoff(len, w, mismatches), mismatches)) applied.push_back(probe);
  }
  return applied;
}

std::vector<TSeedScanProbe> ScanProbes(const std::vector<std::string>& probes, std::int32_t mismatches) {
  std::vector<TSeedScanProbe> scanned;
  for (const std::string& probe : probes) {
    const auto len = static_cast<std::int32_t>(probe.size());
    const std::int32_t w = CalculateWordSize(len, mismatches);
    scanned.push_back({probe, w, CalculateHitCutoff(len, w, mismatches)});
  }
  return scanned;
}

std::vector<TSite> SitesOf(const TSeedScanSites& found, std::size_t probe) {
  TSitesList list;
  found.AppendTo(probe, list);
  return {list.Items().begin(), list.Items().end()};
}

// A random target with repeated motifs (so that many sites lie close to one another),
// letters other than bases, and probes cut from it, mutated, some reverse-complemented,
// some from its very ends.
struct TCase {
  std::string Target;
  std::vector<std::string> Probes;
};

TCase RandomCase(std::mt19937& rng, std::size_t targetLength, std::size_t probes, std::int32_t minLen,
                 std::int32_t maxLen) {
  const auto pick = [&rng](std::uint32_t n) { return static_cast<std::int32_t>(rng() % n); };
  const std::string bases = "ACGT";
  const std::string others = "NRYSWXn ";
  const std::string motif = "ACGTTGCAACGGATCCTTAG";
  TCase c;
  c.Target.resize(targetLength);
  for (std::size_t i = 0; i < targetLength; ++i)
    c.Target[i] = pick(80) == 0  ? others[static_cast<std::size_t>(pick(8))]
                  : pick(4) == 0 ? motif[i % motif.size()]
                                 : bases[static_cast<std::size_t>(pick(4))];
  for (std::size_t p = 0; p < probes; ++p) {
    const std::int32_t len = minLen + pick(static_cast<std::uint32_t>(maxLen - minLen + 1));
    const auto l = static_cast<std::size_t>(len);
    std::size_t from = static_cast<std::size_t>(pick(static_cast<std::uint32_t>(targetLength - l + 1)));
    if (pick(6) == 0) from = 0;
    if (pick(6) == 0) from = targetLength - l;
    std::string probe = c.Target.substr(from, l);
    for (char& base : probe)
      if (SearchBadBases(std::string(1, base))) base = bases[static_cast<std::size_t>(pick(4))];
    if (pick(2) == 0) probe = GetComplement(probe);
    for (int k = pick(4); k > 0; --k)
      probe[static_cast<std::size_t>(pick(static_cast<std::uint32_t>(len)))] =
          bases[static_cast<std::size_t>(pick(4))];
    c.Probes.push_back(probe);
  }
  return c;
}

TEST(TSeedScan, FindsTheCountingSearchsCloseSitesInSetAndOrder) {
  // Families of rounds: any short probes with up to 4 mismatches; then probes of 12 bases
  // and more with 0 or 1 mismatch, whose seeds read only every step-th target position.
  const struct {
    int Rounds;
    std::uint32_t MismatchValues, ShortestFrom, ShortestValues, SpreadValues;
  } families[] = {{160, 5, 8, 14, 20}, {120, 2, 12, 21, 30}};
  std::mt19937 rng(20261213);
  std::size_t sites = 0;
  int round = 0;
  for (const auto& family : families) {
    for (int k = 0; k < family.Rounds; ++k, ++round) {
      const std::int32_t mismatches = static_cast<std::int32_t>(rng() % family.MismatchValues);
      // Mixed lengths in one group, so that one scan serves several word sizes and designs.
      const auto minLen = static_cast<std::int32_t>(family.ShortestFrom + rng() % family.ShortestValues);
      const auto maxLen = static_cast<std::int32_t>(minLen + rng() % family.SpreadValues);
      const TCase c = RandomCase(rng, 300 + rng() % 900, 1 + rng() % 12, minLen, maxLen);
      const auto strand = static_cast<TStrand>(rng() % 3);
      const std::vector<std::string> applied = SeedScanned(c.Probes, mismatches);
      // The hits looked up as they come, and sorted into buckets first (as a large probe
      // set has them).
      const TPackedTarget packed(c.Target);
      const TSeedScanSites found =
          TSeedScan(ScanProbes(applied, mismatches), mismatches, strand).Find(packed, 1);
      const TSeedScanSites joined =
          TSeedScan(ScanProbes(applied, mismatches), mismatches, strand, 1).Find(packed, 1);
      // And those long enough by their pieces (a threshold of 1 probe forces that path).
      const TSeedScanSites pieced =
          TSeedScan(ScanProbes(applied, mismatches), mismatches, strand, 1, 1).Find(packed, 1);
      ASSERT_EQ(found.Probes(), applied.size());
      ASSERT_EQ(joined.Probes(), applied.size());
      ASSERT_EQ(pieced.Probes(), applied.size());
      for (std::size_t p = 0; p < applied.size(); ++p) {
        SCOPED_TRACE("round " + std::to_string(round) + " probe " + applied[p] +
                     " m=" + std::to_string(mismatches) +
                     " strand=" + std::to_string(static_cast<int>(strand)) + " target=" + c.Target);
        const std::vector<TSite> expected = CountingSearch(c.Target, applied[p], mismatches, strand);
        ASSERT_EQ(SitesOf(found, p), expected);
        ASSERT_EQ(SitesOf(joined, p), expected);
        ASSERT_EQ(SitesOf(pieced, p), expected);
        sites += expected.size();
      }
    }
  }
  EXPECT_GT(sites, 1000U);  // the cases do exercise the ordering
}

TEST(TSeedScan, LargeProbeSetsSharingSeedsFindTheCountingSearchsSites) {
  // Ten thousand probes, cut from the target (its ends included) and then from one another
  // with a few substitutions or a shifted start, so that many share seed keys and a bucket
  // holds long runs of entries of one key; each set is searched with its hits sorted into
  // buckets (a threshold of 1 probe forces that path) and as they come.
  const struct {
    std::int32_t Mismatches, MinLen, MaxLen;
    TStrand Strand;
  } cases[] = {{0, 15, 60, TStrand::TSBOTH},
               {1, 15, 45, TStrand::TSDIRECT},
               {2, 18, 60, TStrand::TSCOMPLEMENTARY},
               {3, 15, 60, TStrand::TSBOTH}};
  std::mt19937 rng(4242);
  const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (const auto& k : cases) {
    SCOPED_TRACE("m=" + std::to_string(k.Mismatches) + ", " + std::to_string(k.MinLen) + " to " +
                 std::to_string(k.MaxLen) + " bases, strand " + std::to_string(static_cast<int>(k.Strand)));
    TCase c = RandomCase(rng, 40000, 2000, k.MinLen, k.MaxLen);
    while (c.Probes.size() < 10000) {
      std::string probe = c.Probes[pick(2000)];
      if (pick(3) == 0) {
        // shifted by a few bases along the target, or grown at one end
        const std::size_t cut = 1 + pick(3);
        probe = pick(2) == 0 ? probe.substr(cut) + std::string("ACGT").substr(0, cut)
                             : "GT" + probe.substr(0, probe.size() - 2);
      }
      for (std::size_t m = pick(2); m > 0; --m) probe[pick(probe.size())] = "ACGT"[pick(4)];
      if (static_cast<std::int32_t>(probe.size()) >= k.MinLen) c.Probes.push_back(probe);
    }
    const std::vector<std::string> applied = SeedScanned(c.Probes, k.Mismatches);
    ASSERT_GT(applied.size(), 9000U);
    const std::vector<TSeedScanProbe> scanned = ScanProbes(applied, k.Mismatches);
    const TPackedTarget packed(c.Target);
    const TSeedScanSites joined = TSeedScan(scanned, k.Mismatches, k.Strand, 1).Find(packed, 2);
    const TSeedScanSites direct =
        TSeedScan(scanned, k.Mismatches, k.Strand, applied.size() + 1).Find(packed, 1);
    const TSeedScanSites pieced = TSeedScan(scanned, k.Mismatches, k.Strand, 1, 1).Find(packed, 2);
    std::size_t sites = 0;
    for (std::size_t p = 0; p < applied.size(); ++p) {
      SCOPED_TRACE("probe " + applied[p]);
      const std::vector<TSite> expected = CountingSearch(c.Target, applied[p], k.Mismatches, k.Strand);
      ASSERT_EQ(SitesOf(joined, p), expected);
      ASSERT_EQ(SitesOf(direct, p), expected);
      ASSERT_EQ(SitesOf(pieced, p), expected);
      ASSERT_EQ(pieced.Count(p), expected.size());  // no site held twice
      sites += expected.size();
    }
    EXPECT_GT(sites, 1000U);
  }
}

TEST(TSeedScan, ProbesLongerThanASeedWindowAndManyMismatches) {
  std::mt19937 rng(5150);
  for (const std::int32_t mismatches : {0, 3, 6, 9}) {
    const TCase c = RandomCase(rng, 2000, 8, 33, 70);
    const TSeedScan scan(ScanProbes(c.Probes, mismatches), mismatches, TStrand::TSBOTH);
    const TSeedScanSites found = scan.Find(TPackedTarget(c.Target), 3);
    for (std::size_t p = 0; p < c.Probes.size(); ++p) {
      SCOPED_TRACE("probe " + c.Probes[p] + " m=" + std::to_string(mismatches));
      ASSERT_EQ(SitesOf(found, p), CountingSearch(c.Target, c.Probes[p], mismatches, TStrand::TSBOTH));
    }
  }
}

TEST(TSeedScan, ProbesCutIntoPiecesOfEveryLengthAndCount) {
  // Pieces of 32 bases (the longest key), of 16 (the shortest), 2 to 4 of them up to 7
  // mismatches; probes long enough and too short for pieces in one set. Sites lie at the
  // target ends, across letters other than bases, and close enough to one another that one
  // site is met through several pieces and several variants.
  EXPECT_EQ(PieceLength(40, 3), 20);
  EXPECT_EQ(PieceLength(31, 3), 0);
  EXPECT_EQ(PieceLength(80, 1), 32);
  EXPECT_EQ(PieceLength(15, 0), 0);
  EXPECT_EQ(PieceLength(48, 4), 16);
  EXPECT_EQ(PieceLength(200, 8), 0);
  const struct {
    std::int32_t Mismatches, MinLen, MaxLen;
    std::size_t MinSites;
  } cases[] = {{0, 16, 40, 40},  {1, 30, 70, 100}, {2, 32, 64, 100}, {3, 60, 70, 100},
               {3, 25, 45, 100}, {4, 48, 66, 100}, {7, 64, 70, 100}};
  std::mt19937 rng(8080);
  for (const auto& k : cases) {
    SCOPED_TRACE("m=" + std::to_string(k.Mismatches) + ", " + std::to_string(k.MinLen) + " to " +
                 std::to_string(k.MaxLen) + " bases");
    // Four copies of a target, each with its own substitutions (some of them N): each
    // probe's site recurs with other mismatches.
    TCase c = RandomCase(rng, 800, 150, k.MinLen, k.MaxLen);
    const std::string piece = c.Target;
    for (int copy = 0; copy < 3; ++copy) c.Target += piece;
    for (char& letter : c.Target)
      if (rng() % 40 == 0) letter = "ACGTN"[rng() % 5];
    const std::vector<std::string> applied = SeedScanned(c.Probes, k.Mismatches);
    const TPackedTarget packed(c.Target);
    const TSeedScanSites pieced =
        TSeedScan(ScanProbes(applied, k.Mismatches), k.Mismatches, TStrand::TSBOTH, 1, 1).Find(packed, 2);
    std::size_t sites = 0;
    for (std::size_t p = 0; p < applied.size(); ++p) {
      SCOPED_TRACE("probe " + applied[p]);
      const std::vector<TSite> expected = CountingSearch(c.Target, applied[p], k.Mismatches, TStrand::TSBOTH);
      ASSERT_EQ(SitesOf(pieced, p), expected);
      ASSERT_EQ(pieced.Count(p), expected.size());  // no site held twice
      sites += expected.size();
    }
    EXPECT_GT(sites, k.MinSites);
  }
}

TEST(TSeedScan, ThreadCountNeverChangesTheSites) {
  // Long enough for seven stretches. Short probes with a mismatch give sites everywhere,
  // some across the stretches' borders. Longer ones are read at every step-th position
  // only (10 and 6 here), counted from the target start whatever stretch or block a
  // thread reads: their target repeats a piece of 61 bases, so that sites start at about
  // every position, also within a step of each border. The last target is longer than the
  // part of a stretch whose hits are sorted into buckets at once, so that one thread's
  // stretch holds several such parts. Searched by pieces too, the probes of 16 bases and
  // more have sites whose pieces lie on both sides of a border; on the last target, with 1
  // and 2 threads, in stretches long enough to be looked up partition by partition.
  const struct {
    std::int32_t Mismatches, MinLen, MaxLen;
    std::size_t Probes, Repeat, MinSites, Length;
  } cases[] = {{1, 8, 14, 30, 0, 2500, 600000},
               {0, 20, 40, 120, 61, 200000, 600000},
               {1, 32, 40, 120, 61, 80000, 600000},
               {1, 10, 14, 30, 0, 4000, (std::size_t{1} << 23) + 3000},
               {3, 36, 44, 200, 0, 150, (std::size_t{1} << 22) + 5000}};
  std::mt19937 rng(31337);
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.Mismatches) + " mismatches, " + std::to_string(k.MinLen) + " to " +
                 std::to_string(k.MaxLen) + " bases");
    TCase c = RandomCase(rng, k.Repeat == 0 ? k.Length : k.Repeat, k.Probes, k.MinLen, k.MaxLen);
    if (k.Repeat != 0) {
      const std::string piece = c.Target;
      while (c.Target.size() < k.Length) c.Target += piece;
    }
    const TSeedScan scan(ScanProbes(c.Probes, k.Mismatches), k.Mismatches, TStrand::TSBOTH);
    const TSeedScan joined(ScanProbes(c.Probes, k.Mismatches), k.Mismatches, TStrand::TSBOTH, 1);
    const TSeedScan pieced(ScanProbes(c.Probes, k.Mismatches), k.Mismatches, TStrand::TSBOTH, 1, 1);
    const TPackedTarget packed(c.Target);
    const TSeedScanSites one = scan.Find(packed, 1);
    std::size_t sites = 0;
    for (std::size_t p = 0; p < c.Probes.size(); ++p) sites += one.Count(p);
    EXPECT_GT(sites, k.MinSites);
    for (const std::int32_t threads : {1, 2, 7}) {
      for (const TSeedScan* way : {&scan, &joined, &pieced}) {
        if (way == &scan && threads == 1) continue;
        const TSeedScanSites many = way->Find(packed, threads);
        for (std::size_t p = 0; p < c.Probes.size(); ++p) {
          SCOPED_TRACE(std::to_string(threads) + " threads, probe " + c.Probes[p] +
                       (way == &joined ? ", hits in buckets" : way == &pieced ? ", by pieces" : ""));
          ASSERT_EQ(SitesOf(many, p), SitesOf(one, p));
        }
      }
    }
    for (std::size_t p = 0; p < 3; ++p)
      EXPECT_EQ(SitesOf(one, p), CountingSearch(c.Target, c.Probes[p], k.Mismatches, TStrand::TSBOTH));
  }
}

TEST(TSeedScan, ShortTargetsOneAfterAnotherKeepNothingOfTheLastOne) {
  // A database's records scanned in turn by one thread, which keeps its buffers from one to
  // the next: a record after a longer one (one of more than a block, with sites near its
  // end), an empty one, one shorter than every probe, and scans of other probe sets (another
  // count of seed shapes, hits sorted into buckets, pieces) in between.
  std::mt19937 rng(4242);
  const TCase base = RandomCase(rng, 9000, 40, 14, 24);
  const std::int32_t mismatches = 2;
  const std::vector<std::string> applied = SeedScanned(base.Probes, mismatches);
  const TSeedScan scan(ScanProbes(applied, mismatches), mismatches, TStrand::TSBOTH);
  const std::vector<std::string> others = {"ACGTTGCAACGG", "GGATCCTTAGACGTTGCAACGGATCCTTAGACGTTGCAACGG"};
  const TSeedScan other(ScanProbes(others, 1), 1, TStrand::TSBOTH, 1, 1);
  const TSeedScan joined(ScanProbes(applied, mismatches), mismatches, TStrand::TSDIRECT, 1);
  std::size_t sites = 0;
  for (const std::size_t length : {6000, 300, 4100, 0, 9000, 11, 1500, 4097, 40}) {
    const std::string target = base.Target.substr(base.Target.size() - length);
    const TPackedTarget packed(target);
    const TSeedScanSites found = scan.Find(packed, 1);
    const TSeedScanSites interleaved = other.Find(packed, 1);
    const TSeedScanSites direct = joined.Find(packed, 1);
    for (std::size_t p = 0; p < applied.size(); ++p) {
      SCOPED_TRACE(std::to_string(length) + " bases, probe " + applied[p]);
      ASSERT_EQ(SitesOf(found, p), CountingSearch(target, applied[p], mismatches, TStrand::TSBOTH));
      ASSERT_EQ(SitesOf(direct, p), CountingSearch(target, applied[p], mismatches, TStrand::TSDIRECT));
      sites += found.Count(p);
    }
    for (std::size_t p = 0; p < others.size(); ++p)
      ASSERT_EQ(SitesOf(interleaved, p), CountingSearch(target, others[p], 1, TStrand::TSBOTH)) << length;
  }
  EXPECT_GT(sites, 100U);
}

TEST(TSeedScan, TargetsShorterThanTheProbesHaveNoSites) {
  const std::vector<std::string> probes = {"ACGTACGTAC", "ACGTACGTACGTACGTACGTACGTACGTACGTACG"};
  const TSeedScan scan(ScanProbes(probes, 1), 1, TStrand::TSBOTH);
  for (const std::string target : {"", "A", "ACGTACGTA"}) {
    const TSeedScanSites found = scan.Find(TPackedTarget(target), 4);
    EXPECT_EQ(found.Count(0) + found.Count(1), 0U) << target;
  }
}

TEST(TSeedScan, RefusesProbesItCannotSearchExactly) {
  EXPECT_FALSE(SeedScanApplies("ACGTNACGTACGTACGTACG", 6, 3, 2));  // another letter
  EXPECT_FALSE(SeedScanApplies("ACGTACGT", 0, 0, 9));              // word size 0
  EXPECT_FALSE(SeedScanApplies("ACGTACGTACGTACGTACGT", 6, 9, 2));  // cutoff beyond the guarantee
  EXPECT_TRUE(SeedScanApplies("ACGTACGTACGTACGTACGT", 6, 3, 2));
  const std::vector<TSeedScanProbe> bad = {{"ACGTNACGTACGTACGTACG", 6, 3}};
  EXPECT_THROW(TSeedScan(bad, 2, D), std::invalid_argument);
}

}  // namespace
}  // namespace dnasuite
