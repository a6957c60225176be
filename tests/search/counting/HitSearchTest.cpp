#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "search/counting/HitSearch.h"
#include "search/counting/PerfectHash.h"
#include "search/counting/WordRules.h"

namespace dnasuite {
namespace {

constexpr TStrand D = TStrand::TSDIRECT;
constexpr TStrand C = TStrand::TSCOMPLEMENTARY;

// Builds the word table and runs the search the way a run does for one probe.
std::vector<TSite> Search(const std::string& target, const std::string& probe, std::int32_t wordSize,
                          std::int32_t hitCutoff, TStrand strand, std::int32_t phSize = 1) {
  TLookupTable table(GetNumChains(wordSize));
  MakeLookupTable(target, wordSize, table);
  THashTablaclass posD;
  THashTablaclass posC;
  TSitesList sites;
  HashProbe(posD, posC, phSize, probe, wordSize, table, static_cast<std::int32_t>(target.size()), hitCutoff,
            strand, sites);
  return {sites.Items().begin(), sites.Items().end()};
}

std::vector<TSite> SearchWithMismatches(const std::string& target, const std::string& probe,
                                        std::int32_t mismatches, TStrand strand) {
  const auto len = static_cast<std::int32_t>(probe.size());
  const std::int32_t w = CalculateWordSize(len, mismatches);
  return Search(target, probe, w, CalculateHitCutoff(len, w, mismatches), strand);
}

TEST(HashProbe, ExactProbeOnTheDirectStrand) {
  EXPECT_EQ(SearchWithMismatches("TTTTACGTTGCATTTT", "ACGTTGCA", 0, TStrand::TSBOTH),
            (std::vector<TSite>{{5, D}}));
}

TEST(HashProbe, ExactProbeOnTheComplementaryStrand) {
  // TGCAACGT, the probe's reverse complement, lies at target position 3: start 12-3-8-1+3.
  EXPECT_EQ(SearchWithMismatches("GGTGCAACGTGG", "ACGTTGCA", 0, C), (std::vector<TSite>{{3, C}}));
  EXPECT_TRUE(SearchWithMismatches("GGTGCAACGTGG", "ACGTTGCA", 0, D).empty());
}

TEST(HashProbe, SiteIsReportedAtTheHitThatReachesTheCutoff) {
  // 20 bases, 1 mismatch: words of 9, cutoff 3. A copy with its 10th base changed at 5 is
  // hit only by offsets 1, 11 and 12; an exact copy at 60 reaches the cutoff at offset 3,
  // so it comes first although it lies further on.
  const std::string probe = "ACGTACGGCATGCAAGCTCA";
  std::string mutated = probe;
  mutated[9] = 'T';
  std::string target = std::string(4, 'T') + mutated + std::string(35, 'T') + probe + std::string(6, 'T');
  ASSERT_EQ(target.find(probe), 59U);
  EXPECT_EQ(SearchWithMismatches(target, probe, 1, D), (std::vector<TSite>{{60, D}, {5, D}}));
}

TEST(HashProbe, StartsWhereTheProbeRunsPastTheEndAreNeverReported) {
  const std::string probe = "ACGTACGGCATGCAAGCTCA";
  EXPECT_TRUE(SearchWithMismatches("GGGGG" + probe.substr(0, 19), probe, 1, D).empty());
  EXPECT_EQ(SearchWithMismatches("GGGGG" + probe, probe, 1, D), (std::vector<TSite>{{6, D}}));
  EXPECT_TRUE(SearchWithMismatches("ACGTACG", probe, 0, TStrand::TSBOTH).empty());  // target shorter
  EXPECT_TRUE(SearchWithMismatches("ACGTACG", probe, 25, TStrand::TSBOTH).empty());
}

TEST(HashProbe, WordSizeZeroMakesEveryStartACandidate) {
  // Target of 7, probe of 3: starts 1..5, direct ascending then complementary descending.
  const std::vector<TSite> expected = {{1, D}, {2, D}, {3, D}, {4, D}, {5, D},
                                       {5, C}, {4, C}, {3, C}, {2, C}, {1, C}};
  EXPECT_EQ(SearchWithMismatches("ACGNNTT", "GGG", 3, TStrand::TSBOTH), expected);
  // A cutoff of 2 takes the counting path: every start is reached at offset 2 instead.
  EXPECT_EQ(Search("ACGNNTT", "GGG", 0, 2, TStrand::TSBOTH), expected);
}

TEST(HashProbe, SelfComplementaryProbeIsSeenFromBothStrands) {
  // ACGCGT is its own reverse complement; at direct start 4 of a 15-base target the
  // complementary strand sees it at 15-4-6+2 = 7.
  EXPECT_EQ(SearchWithMismatches("TTTACGCGTTTTTTT", "ACGCGT", 0, TStrand::TSBOTH),
            (std::vector<TSite>{{4, D}, {7, C}}));
}

TEST(HashProbe, ProbeWordsAreHashedAsWritten) {
  // ACNT hashes as ACTT and so finds it; no screening on the probe side.
  EXPECT_EQ(Search("GGACTTGG", "ACNT", 4, 1, D), (std::vector<TSite>{{3, D}}));
}

TEST(HashProbe, RefusesATableBuiltForAnotherWordSize) {
  TLookupTable table(GetNumChains(4));
  THashTablaclass posD;
  THashTablaclass posC;
  TSitesList sites;
  EXPECT_THROW(HashProbe(posD, posC, 1, "ACGTACGT", 5, table, 10, 1, D, sites), std::invalid_argument);
}

// The slow reference: for every start that fits, the probe offsets whose word occurs at
// the matching target place (a target word only counts when it is made of bases); a start
// is reported at its max(cutoff,1)-th hit, and candidates are ordered by that offset, then
// direct before complementary, then direct ascending and complementary descending.
std::vector<TSite> BruteForce(const std::string& target, const std::string& probe, std::int32_t w,
                              std::int32_t cutoff, TStrand strand) {
  const auto n = static_cast<std::int64_t>(target.size());
  const auto len = static_cast<std::int64_t>(probe.size());
  const auto targetHash = [&](std::int64_t p) -> std::int64_t {  // -1: not in the table
    if (p < 1 || p + w - 1 > n) return -1;
    const std::string word = target.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(w));
    return SearchBadBases(word) ? -1 : PerfectHash(word);
  };
  std::vector<std::tuple<std::int64_t, int, std::int64_t, TSite>> found;
  for (int s = 0; s < 2; ++s) {
    const TStrand st = s == 0 ? D : C;
    if ((st == D && strand == C) || (st == C && strand == D)) continue;
    for (std::int64_t start = 1; start <= n - len + 1; ++start) {
      std::int32_t hits = 0;
      for (std::int64_t offset = 1; offset <= len - w + 1; ++offset) {
        const std::string word =
            probe.substr(static_cast<std::size_t>(offset - 1), static_cast<std::size_t>(w));
        const bool hit = st == D ? targetHash(start + offset - 1) == PerfectHash(word)
                                 : targetHash(n - start - w - offset + 3) == PerfectHash(GetComplement(word));
        if (hit && ++hits == std::max(cutoff, 1)) {
          found.emplace_back(offset, s, st == D ? start : -start,
                             TSite{static_cast<std::int32_t>(start), st});
          break;
        }
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
           std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
  });
  std::vector<TSite> sites;
  for (const auto& f : found) sites.push_back(std::get<3>(f));
  return sites;
}

TEST(HashProbe, MatchesABruteForceScanInSetAndOrder) {
  std::mt19937 rng(424242);
  const auto pick = [&rng](std::uint32_t n) { return static_cast<std::int32_t>(rng() % n); };
  const std::string bases = "ACGT";
  for (int round = 0; round < 400; ++round) {
    std::string target(static_cast<std::size_t>(pick(160)), 'A');
    for (char& c : target) c = pick(40) == 0 ? 'N' : bases[static_cast<std::size_t>(pick(4))];
    const std::int32_t len = pick(24) + 1;
    std::string probe(static_cast<std::size_t>(len), 'A');
    if (!target.empty() && pick(3) > 0) {  // mostly a mutated piece of the target, so there are hits
      for (std::int32_t i = 0; i < len; ++i)
        probe[static_cast<std::size_t>(i)] = target[(static_cast<std::size_t>(i) + 7) % target.size()];
      if (pick(2) == 0) probe = GetComplement(probe);
      for (int k = pick(4); k > 0; --k)
        probe[static_cast<std::size_t>(pick(static_cast<std::uint32_t>(len)))] =
            bases[static_cast<std::size_t>(pick(4))];
    } else {
      for (char& c : probe) c = pick(30) == 0 ? 'N' : bases[static_cast<std::size_t>(pick(4))];
    }
    const std::int32_t mismatches = pick(static_cast<std::uint32_t>(len) + 2);
    const std::int32_t w = CalculateWordSize(len, mismatches);
    const std::int32_t cutoff = pick(4) == 0 ? pick(5) : CalculateHitCutoff(len, w, mismatches);
    const TStrand strand = static_cast<TStrand>(pick(3));
    SCOPED_TRACE("target=" + target + " probe=" + probe + " w=" + std::to_string(w) +
                 " cutoff=" + std::to_string(cutoff) + " strand=" + std::to_string(static_cast<int>(strand)));
    ASSERT_EQ(Search(target, probe, w, cutoff, strand, pick(20)),
              BruteForce(target, probe, w, cutoff, strand));
  }
}

// Positions where the probe and the target stretch under a site differ; a target letter
// other than A, C, G, T differs from every probe base.
std::int32_t Differences(const std::string& target, const std::string& probe, const TSite& site) {
  const auto n = static_cast<std::int64_t>(target.size());
  const auto len = static_cast<std::int64_t>(probe.size());
  const std::string facing = site.Strand == D ? probe : GetComplement(probe);
  const std::int64_t first = site.Strand == D ? site.Position : n - site.Position - len + 2;
  std::int32_t count = 0;
  for (std::int64_t k = 0; k < len; ++k) {
    const char t = target[static_cast<std::size_t>(first - 1 + k)];
    count += (SearchBadBases(std::string(1, t)) || t != facing[static_cast<std::size_t>(k)]) ? 1 : 0;
  }
  return count;
}

TEST(HitTableBuckets, OneBucketPerFewHundredPositionsBeyond600) {
  const struct {
    std::int32_t length, mismatches, buckets;
  } cases[] = {{0, 0, 1},    {1, 0, 1},    {600, 0, 600}, {600, 3, 600}, {601, 0, 2},
               {750, 1, 2},  {1050, 0, 4}, {1050, 1, 4},  {1050, 2, 5},  {5000000, 1, 16667},
               {1100, 2, 5}, {1210, 2, 6}};  // 1100/220 = 5 exactly; 1210/220 = 5.5 goes to 6
  for (const auto& c : cases)
    EXPECT_EQ(HitTableBuckets(c.length, c.mismatches), c.buckets) << c.length << " bases, " << c.mismatches;
}

TEST(FindCloseSites, GivesTheCandidatesWithinTheMismatchLimitInTheirOrder) {
  std::mt19937 rng(777);
  const auto pick = [&rng](std::uint32_t n) { return static_cast<std::int32_t>(rng() % n); };
  const std::string bases = "ACGT";
  const std::string others = "NRYSWX c";
  int searched = 0;
  for (int round = 0; round < 600; ++round) {
    // Short runs of a few words make many sites close to one another.
    std::string target(static_cast<std::size_t>(pick(300)), 'A');
    const std::string motif = "ACGTTGCAAC";
    for (std::size_t i = 0; i < target.size(); ++i)
      target[i] = pick(60) == 0   ? others[static_cast<std::size_t>(pick(8))]
                  : pick(3) == 0  ? motif[i % motif.size()]
                                  : bases[static_cast<std::size_t>(pick(4))];
    const std::int32_t len = pick(70) + 1;
    std::string probe(static_cast<std::size_t>(len), 'A');
    for (std::int32_t i = 0; i < len; ++i)
      probe[static_cast<std::size_t>(i)] =
          target.empty() ? 'A' : target[(static_cast<std::size_t>(i) + 11) % target.size()];
    for (char& c : probe)
      if (SearchBadBases(std::string(1, c))) c = bases[static_cast<std::size_t>(pick(4))];
    if (pick(2) == 0) probe = GetComplement(probe);
    for (int k = pick(5); k > 0; --k)
      probe[static_cast<std::size_t>(pick(static_cast<std::uint32_t>(len)))] = bases[static_cast<std::size_t>(pick(4))];
    const bool oddLetter = pick(10) == 0;
    if (oddLetter) probe[static_cast<std::size_t>(pick(static_cast<std::uint32_t>(len)))] = 'N';
    const std::int32_t mismatches = pick(static_cast<std::uint32_t>(std::min(len, 12)) + 1);
    const std::int32_t w = CalculateWordSize(len, mismatches);
    const std::int32_t cutoff = CalculateHitCutoff(len, w, mismatches);
    const TStrand strand = static_cast<TStrand>(pick(3));
    SCOPED_TRACE("target=" + target + " probe=" + probe + " m=" + std::to_string(mismatches) +
                 " strand=" + std::to_string(static_cast<int>(strand)));

    TLookupTable table(GetNumChains(w));
    MakeLookupTable(target, w, table);
    const TPackedTarget packed(target);
    TSitesList close;
    const bool done = FindCloseSites(packed, probe, w, table, static_cast<std::int32_t>(target.size()), cutoff,
                                     mismatches, strand, close);
    // Every ACGT probe with a word size of at least one base is searched this way, as the
    // plan's rule says beforehand.
    ASSERT_EQ(done, !oddLetter && w > 0);
    ASSERT_EQ(done, CloseSearchApplies(probe, w, cutoff, mismatches));
    if (!done) {
      EXPECT_EQ(close.Count(), 0);
      continue;
    }
    ++searched;
    std::vector<TSite> expected;
    for (const TSite& site : Search(target, probe, w, cutoff, strand))
      if (Differences(target, probe, site) <= mismatches) expected.push_back(site);
    ASSERT_EQ(std::vector<TSite>(close.Items().begin(), close.Items().end()), expected);
  }
  EXPECT_GT(searched, 300);
}

TEST(FindCloseSites, RefusesAPackedTargetOfAnotherLength) {
  TLookupTable table(GetNumChains(2));
  MakeLookupTable("ACGTACGTAC", 2, table);
  TSitesList sites;
  EXPECT_THROW(FindCloseSites(TPackedTarget("ACGT"), "ACGTA", 2, table, 10, 1, 1, D, sites), std::invalid_argument);
}

}  // namespace
}  // namespace dnasuite
