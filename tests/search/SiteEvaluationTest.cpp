#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "search/counting/HitSearch.h"
#include "search/SiteEvaluation.h"
#include "search/counting/WordRules.h"
#include "seqmodel/DNAClass.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {
namespace {

constexpr TStrand D = TStrand::TSDIRECT;
constexpr TStrand C = TStrand::TSCOMPLEMENTARY;
constexpr double kAny = std::numeric_limits<double>::infinity();  // a cutoff every finite G passes

TEST(Compare, CountsPositionsWithoutAWatsonCrickPartner) {
  struct Case {
    const char* seq1;
    const char* seq2;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"ACGT", "ACGT", 0},  // its own reverse complement
      {"AAAA", "TTTT", 0},  //
      {"AAAA", "TTTA", 1},  // the first base faces the last A
      {"acgt", "ACGT", 4},  // lower case never pairs
      {"AGGT", "ACNT", 1},  // N pairs with nothing
      {"GT", "AT", 1},      // G.T is a mismatch too
      {"AXGT", "ACGT", 4},  // an X anywhere: every position
      {"ACGT", "ACXT", 4},  //
      {"AC", "XXXXXX", 2},  // the length of the first string
      {"AC", "GTAA", 0},    // a longer partner: its first two letters face the probe
      {"ACGT", "AC", 2},    // a shorter partner: unmatched positions count
      {"", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Compare(c.seq1, c.seq2), c.expected) << c.seq1 << " / " << c.seq2;
}

// A target held both ways (as text and packed only), its sequence for the reference
// sections, and a model read from the given mismatch energy file.
struct TBench {
  TDNAClass Sequence;
  TTarget Text;
  TTarget Packed;
  std::unique_ptr<TOligoMismatch> Model;

  void SetBases(const std::string& bases) {
    Sequence.SetSequence(bases);
    Text.WithText = true;
    Text.Text = bases;
    Packed.Packed = TPackedTarget(bases);
  }
};

std::unique_ptr<TBench> Matcher(const std::string& target,
                                const std::string& nnFile = DNASUITE_ENERGY_DIR "/NNdata2.thm") {
  auto bench = std::make_unique<TBench>();
  bench->SetBases(target);
  bench->Model = TOligoMismatch::Create(nnFile, DNASUITE_ENERGY_DIR "/InitialVal.thm");
  return bench;
}

std::vector<THybSite> EvaluateOn(const TTarget& target, TOligoMismatch& model, const std::vector<TSite>& candidates,
                                 const std::string& probe, std::int32_t mismatches, double gCutoff, TAllowed allowed,
                                 TResultStorage storage) {
  TSitesList sites;
  for (const TSite& site : candidates) sites.Insert(site);
  THybSitesList hybSites;
  EvaluateSites(target, model, sites, probe, mismatches, gCutoff, allowed, storage, hybSites);
  return {hybSites.Items().begin(), hybSites.Items().end()};
}

// The evaluation on the target held as text, which must be the same held packed only.
std::vector<THybSite> Evaluate(TBench& bench, const std::vector<TSite>& candidates, const std::string& probe,
                               std::int32_t mismatches, double gCutoff, TAllowed allowed = TAllowed::MINOREQUAL,
                               TResultStorage storage = TResultStorage::RSALLSITES) {
  std::vector<THybSite> text =
      EvaluateOn(bench.Text, *bench.Model, candidates, probe, mismatches, gCutoff, allowed, storage);
  const std::vector<THybSite> packed =
      EvaluateOn(bench.Packed, *bench.Model, candidates, probe, mismatches, gCutoff, allowed, storage);
  EXPECT_EQ(packed.size(), text.size()) << "held packed only";
  for (std::size_t i = 0; i < std::min(packed.size(), text.size()); ++i) {
    EXPECT_EQ(packed[i].Position, text[i].Position) << "held packed only, site " << i;
    EXPECT_EQ(packed[i].Strand, text[i].Strand) << "held packed only, site " << i;
    EXPECT_EQ(packed[i].Sequence, text[i].Sequence) << "held packed only, site " << i;
    if (!std::isnan(text[i].G)) {
      EXPECT_EQ(packed[i].G, text[i].G) << "held packed only, site " << i;
    }
  }
  return text;
}

// ACGTTGCA against its perfect complement: the published stacks AC/TG -1.44, CG/GC -2.17,
// GT/CA -1.44, TT/AA -1.00, TG/AC -1.45, GC/CG -2.24, CA/GT -1.45 kcal/mol.
constexpr double kPerfectProbeG = -11.19;

TEST(EvaluateSites, PartnerStrandAndFreeEnergyOnBothStrands) {
  auto direct = Matcher("TTTTACGTTGCATTTT");
  const auto d = Evaluate(*direct, {{5, D}}, "ACGTTGCA", 0, 0.0);
  ASSERT_EQ(d.size(), 1U);
  EXPECT_EQ(d[0].Position, 5);
  EXPECT_EQ(d[0].Strand, D);
  EXPECT_EQ(d[0].Sequence, "TGCAACGT");  // reverse complement of target bases 5..12
  EXPECT_NEAR(d[0].G, kPerfectProbeG, 0.005);

  auto complementary = Matcher("GGTGCAACGTGG");
  const auto c = Evaluate(*complementary, {{3, C}}, "ACGTTGCA", 0, 0.0);
  ASSERT_EQ(c.size(), 1U);
  EXPECT_EQ(c[0].Sequence, "TGCAACGT");  // target bases 12-3-8+2 = 3 .. 10 as stored
  EXPECT_NEAR(c[0].G, kPerfectProbeG, 0.005);
}

TEST(EvaluateSites, AnNInTheTargetIsAMismatch) {
  auto dna = Matcher("TTTTACGNTGCATTTT");
  EXPECT_TRUE(Evaluate(*dna, {{5, D}}, "ACGTTGCA", 0, kAny).empty());
  const auto kept = Evaluate(*dna, {{5, D}}, "ACGTTGCA", 1, kAny);
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].Sequence, "TGCANCGT");
  EXPECT_EQ(Compare("ACGTTGCA", kept[0].Sequence), 1);
}

TEST(EvaluateSites, CutoffIsStrictAndANaNNeverPasses) {
  auto dna = Matcher("TTTTACGTTGCATTTT");
  const double g = Evaluate(*dna, {{5, D}}, "ACGTTGCA", 0, kAny).at(0).G;
  EXPECT_TRUE(Evaluate(*dna, {{5, D}}, "ACGTTGCA", 0, g).empty());
  EXPECT_EQ(Evaluate(*dna, {{5, D}}, "ACGTTGCA", 0, std::nextafter(g, 0.0)).size(), 1U);
  EXPECT_TRUE(Evaluate(*dna, {{5, D}}, "ACGTTGCA", 0, std::numeric_limits<double>::quiet_NaN()).empty());
  EXPECT_TRUE(Evaluate(*dna, {}, "ACGTTGCA", 0, kAny).empty());
}

TEST(EvaluateSites, MismatchLimitUnlessAllSites) {
  // Probe positions 1, 4 and 7 do not pair with the site at 5: three mismatches.
  auto dna = Matcher("TTTTTCGATGGATTTT");
  ASSERT_EQ(Compare("ACGTTGCA", dna->Sequence.GetComplementarySection(5, 8)), 3);
  EXPECT_TRUE(Evaluate(*dna, {{5, D}}, "ACGTTGCA", 2, kAny, TAllowed::MINOREQUAL).empty());
  EXPECT_TRUE(Evaluate(*dna, {{5, D}}, "ACGTTGCA", 2, kAny, TAllowed::ONLYDEFINED).empty());
  const auto all = Evaluate(*dna, {{5, D}}, "ACGTTGCA", 2, kAny, TAllowed::ALLSITES);
  ASSERT_EQ(all.size(), 1U);
  EXPECT_EQ(all[0].Sequence, dna->Sequence.GetComplementarySection(5, 8));
}

TEST(EvaluateSites, MostStableKeepsTheFirstOfEqualValues) {
  // One mismatch at 3, exact copies at 15 and 27: the two copies tie, the first stays.
  const std::string probe = "ACGTTGCA";
  auto dna = Matcher("TTACGTAGCATTTTACGTTGCATTTTACGTTGCATTT");
  const std::vector<TSite> candidates = {{3, D}, {15, D}, {27, D}};
  const auto all = Evaluate(*dna, candidates, probe, 1, 0.0);
  ASSERT_EQ(all.size(), 3U);
  ASSERT_LT(all[1].G, all[0].G);
  ASSERT_EQ(all[1].G, all[2].G);
  const auto best =
      Evaluate(*dna, candidates, probe, 1, 0.0, TAllowed::MINOREQUAL, TResultStorage::RSMORESTABLESITE);
  EXPECT_EQ(best, (std::vector<THybSite>{all[1]}));
  EXPECT_TRUE(
      Evaluate(*dna, candidates, probe, 1, -100.0, TAllowed::MINOREQUAL, TResultStorage::RSMORESTABLESITE)
          .empty());
}

TEST(EvaluateSites, MostStableWithAPositiveCutoff) {
  // Every paired stack +0.25: the exact copy at 3 scores 7 x 0.25 = 1.75; the copy at 15
  // with a mismatch at probe position 4 loses two stacks, 1.25.
  auto dna = Matcher("TTACGTTGCATTTTACGATGCATT", DNASUITE_TEST_DATA "/search/flat_positive_stacks.thm");
  const std::vector<TSite> candidates = {{3, D}, {15, D}};
  const auto all = Evaluate(*dna, candidates, "ACGTTGCA", 1, 2.0);
  ASSERT_EQ(all.size(), 2U);
  EXPECT_NEAR(all[0].G, 1.75, 1e-9);
  EXPECT_NEAR(all[1].G, 1.25, 1e-9);
  const auto best =
      Evaluate(*dna, candidates, "ACGTTGCA", 1, 2.0, TAllowed::MINOREQUAL, TResultStorage::RSMORESTABLESITE);
  EXPECT_EQ(best, (std::vector<THybSite>{all[1]}));
  EXPECT_TRUE(Evaluate(*dna, candidates, "ACGTTGCA", 1, 1.25).empty());
}

// A site not wholly on the target faces what a linear sequence gives for such a section:
// nothing, on either strand, whichever form holds the target.
TEST(EvaluateSites, ASiteOffTheTargetFacesAnEmptyStrand) {
  auto dna = Matcher("TTTTACGTTGCATTTT");
  for (const TSite& site : {TSite{12, D}, TSite{0, D}, TSite{12, C}, TSite{-3, C}}) {
    SCOPED_TRACE(testing::Message() << "site " << site.Position << (site.Strand == D ? " d" : " c"));
    ASSERT_EQ(site.Strand == D ? dna->Sequence.GetComplementarySection(site.Position, 8)
                               : dna->Sequence.GetSection(16 - site.Position - 8 + 2, 8),
              "");
    for (const THybSite& kept : Evaluate(*dna, {site}, "ACGTTGCA", 8, kAny, TAllowed::ALLSITES))
      EXPECT_EQ(kept.Sequence, "");
  }
}

// Every site with at most m mismatches, by trying each start of each strand.
std::vector<std::tuple<std::int32_t, TStrand, std::string>> ScanAllSites(TDNAClass& dna,
                                                                         const std::string& probe,
                                                                         std::int32_t m) {
  std::vector<std::tuple<std::int32_t, TStrand, std::string>> sites;
  const std::int32_t n = dna.GetDNALength();
  const auto len = static_cast<std::int32_t>(probe.size());
  for (std::int32_t start = 1; start <= n - len + 1; ++start) {
    const std::string direct = dna.GetComplementarySection(start, len);
    if (Compare(probe, direct) <= m) sites.emplace_back(start, D, direct);
    const std::string complementary = dna.GetSection(n - start - len + 2, len);
    if (Compare(probe, complementary) <= m) sites.emplace_back(start, C, complementary);
  }
  std::sort(sites.begin(), sites.end());
  return sites;
}

// The word rules guarantee that the hit search proposes every site within the mismatch
// limit; with a cutoff every finite G passes, the kept sites are exactly those of a scan.
TEST(EvaluateSites, HitSearchAndEvaluationFindEverySiteWithinTheMismatchLimit) {
  std::mt19937 rng(99);
  const auto pick = [&rng](std::uint32_t n) { return static_cast<std::int32_t>(rng() % n); };
  const std::string bases = "ACGT";
  auto dna = Matcher("");
  THashTablaclass posD;
  THashTablaclass posC;
  for (int round = 0; round < 150; ++round) {
    std::string target(static_cast<std::size_t>(pick(300) + 40), 'A');
    for (char& c : target) c = pick(50) == 0 ? 'N' : bases[static_cast<std::size_t>(pick(4))];
    // Repeats of a low-complexity stretch make near-copies of the probe more likely.
    const std::string unit = target.substr(0, static_cast<std::size_t>(pick(6) + 2));
    for (std::size_t at = 40; at + unit.size() < target.size() && pick(3) != 0; at += unit.size())
      target.replace(at, unit.size(), unit);
    dna->SetBases(target);
    const std::int32_t len = pick(16) + 5;
    std::string probe =
        target.substr(static_cast<std::size_t>(
                          pick(static_cast<std::uint32_t>(target.size()) - static_cast<std::uint32_t>(len))),
                      static_cast<std::size_t>(len));
    if (pick(2) == 0) probe = GetComplement(probe);
    for (char& c : probe)
      if (c == 'N' || pick(8) == 0) c = bases[static_cast<std::size_t>(pick(4))];
    const std::int32_t m = pick(5);
    SCOPED_TRACE("target=" + target + " probe=" + probe + " m=" + std::to_string(m));

    const std::int32_t w = CalculateWordSize(len, m);
    TLookupTable table(GetNumChains(w));
    MakeLookupTable(target, w, table);
    TSitesList sites;
    HashProbe(posD, posC, pick(30), probe, w, table, dna->Text.Length(), CalculateHitCutoff(len, w, m),
              TStrand::TSBOTH, sites);
    std::vector<std::tuple<std::int32_t, TStrand, std::string>> found;
    for (const THybSite& site : Evaluate(*dna, {sites.Items().begin(), sites.Items().end()}, probe, m, kAny))
      found.emplace_back(site.Position, site.Strand, site.Sequence);
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found, ScanAllSites(dna->Sequence, probe, m));
  }
}

}  // namespace
}  // namespace dnasuite
