#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bases/Bases.h"
#include "search/Method.h"
#include "search/SiteEvaluation.h"
#include "search/TargetSearch.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {
namespace {

std::unique_ptr<TOligoMismatch> Model() {
  return TOligoMismatch::Create(DNASUITE_ENERGY_DIR "/NNdata2.thm", DNASUITE_ENERGY_DIR "/InitialVal.thm");
}

// The IUPAC sets written out, independent of the table the search uses.
const std::map<char, std::string>& Sets() {
  static const std::map<char, std::string> sets = {
      {'A', "A"},   {'C', "C"},   {'G', "G"},   {'T', "T"},   {'R', "AG"},  {'Y', "CT"},
      {'S', "CG"},  {'W', "AT"},  {'K', "GT"},  {'M', "AC"},  {'B', "CGT"}, {'D', "AGT"},
      {'H', "ACT"}, {'V', "ACG"}, {'N', "ACGT"}};
  return sets;
}

char PartnerOf(char base) {
  switch (base) {
    case 'A': return 'T';
    case 'T': return 'A';
    case 'C': return 'G';
    case 'G': return 'C';
    default: return '\0';
  }
}

// The target strand facing a probe of length len at a site, 5'->3' (empty off the target).
std::string Section(const std::string& target, std::int64_t position, TStrand strand, std::size_t len) {
  const auto n = static_cast<std::int64_t>(target.size());
  const auto l = static_cast<std::int64_t>(len);
  if (strand == TStrand::TSCOMPLEMENTARY) return target.substr(static_cast<std::size_t>(n - position - l + 1), len);
  std::string section;
  for (std::int64_t i = position - 1 + l - 1; i >= position - 1; --i) {
    const char p = PartnerOf(target[static_cast<std::size_t>(i)]);
    section += p == '\0' ? target[static_cast<std::size_t>(i)] : p;
  }
  return section;
}

// Positions whose facing target letter is not a base pairing with one of the probe letter's set.
std::int32_t Mismatches(const std::string& probe, const std::string& section) {
  std::int32_t count = 0;
  for (std::size_t i = 0; i < probe.size(); ++i) {
    const char facing = section[probe.size() - 1 - i];
    const char wanted = PartnerOf(facing);
    if (wanted == '\0' || Sets().at(probe[i]).find(wanted) == std::string::npos) ++count;
  }
  return count;
}

// Every A, C, G, T probe of probe's sets, the first position varying slowest.
std::vector<std::string> Expand(const std::string& probe) {
  std::vector<std::string> all{""};
  for (const char letter : probe) {
    std::vector<std::string> next;
    for (const std::string& head : all)
      for (const char base : Sets().at(letter)) next.push_back(head + base);
    all = std::move(next);
  }
  return all;
}

double Gibbs(TOligoMismatch& model, const std::string& oligo, const std::string& section) {
  model.SetOligonucleotide(oligo);
  model.SetComplement(section);
  model.SetCheckEnds(true);
  model.CheckPairingProperties();
  return model.GetGibbs();
}

// The variant standing for a site, chosen among all of them: those pairing wherever the
// sets allow, the lowest free energy, the first in Expand order among equals.
std::string ExhaustiveVariant(TOligoMismatch& model, const std::string& probe, const std::string& section) {
  std::string best;
  double bestG = 0.0;
  for (const std::string& variant : Expand(probe)) {
    bool pairs = true;
    for (std::size_t i = 0; i < probe.size() && pairs; ++i) {
      const char wanted = PartnerOf(section[probe.size() - 1 - i]);
      if (wanted != '\0' && Sets().at(probe[i]).find(wanted) != std::string::npos) pairs = variant[i] == wanted;
    }
    if (!pairs) continue;
    const double g = Gibbs(model, variant, section);
    if (best.empty() || g < bestG) {
      best = variant;
      bestG = g;
    }
  }
  return best;
}

TTarget TextTarget(const std::string& bases) {
  TTarget target;
  target.WithText = true;
  target.Text = bases;
  return target;
}

std::vector<TProbeOutcome> RunSearch(const std::string& bases, TOligoMismatch& model, const TProbes& probes,
                                     const TSearchSettings& s) {
  std::vector<TProbeOutcome> outcomes;
  SearchTarget(TextTarget(bases), model, probes, s, TProbeIndex(probes, s),
               [&](std::size_t, const TProbeOutcome& outcome) { outcomes.push_back(outcome); });
  return outcomes;
}

std::string RandomBases(std::mt19937& rng, std::size_t n) {
  std::string s(n, 'A');
  for (char& ch : s) ch = "ACGT"[rng() % 4];
  return s;
}

// A random target with runs of N, and probes with `degenerate` ambiguity letters, most of
// them written over target stretches so that they have sites.
struct TFixture {
  std::string Target;
  TProbes Probes;
};

TFixture MakeFixture(std::mt19937& rng, std::size_t length, std::size_t probes, std::size_t minDegenerate,
                     std::size_t maxDegenerate) {
  TFixture f;
  f.Target = RandomBases(rng, length);
  for (std::size_t run = 0; run < 6; ++run) {
    const std::size_t at = rng() % (length - 5);
    for (std::size_t k = 0; k < 1 + rng() % 4; ++k) f.Target[at + k] = 'N';
  }
  static constexpr std::string_view kAmbiguous = "RYSWKMBDHVN";
  for (std::size_t p = 0; p < probes; ++p) {
    const std::size_t len = 12 + rng() % 11;
    std::string probe = f.Target.substr(rng() % (length - len), len);
    for (char& c : probe)
      if (c == 'N') c = 'A';
    if (rng() % 2 == 0) probe = bases::ReverseComplement(probe);
    const std::size_t degenerate = minDegenerate + rng() % (maxDegenerate - minDegenerate + 1);
    for (std::size_t k = 0; k < degenerate; ++k) probe[rng() % len] = kAmbiguous[rng() % kAmbiguous.size()];
    if (rng() % 3 == 0) probe[rng() % len] = "ACGT"[rng() % 4];
    if (!IsDegenerateProbe(probe)) probe[0] = 'N';
    f.Probes.push_back(probe);
  }
  return f;
}

// Every site of every probe: the same sites as an exhaustive scan of both strands, in the
// order of the probe's variants searched as plain probes (duplicates dropped), with the
// mismatches of the sets and the free energy of the variant an exhaustive choice gives.
void CheckAgainstReference(const TFixture& f, std::int32_t mismatches, std::int32_t threads,
                           TResultStorage storage = TResultStorage::RSALLSITES) {
  const std::unique_ptr<TOligoMismatch> model = Model();
  TSearchSettings s;
  s.Mismatches = mismatches;
  s.Strand = TStrand::TSBOTH;
  s.GCutoff = 1e9;
  s.Iupac = true;
  s.Threads = threads;
  s.SmallWork = 0;
  s.ResultStorage = storage;
  const std::vector<TProbeOutcome> got = RunSearch(f.Target, *model, f.Probes, s);
  ASSERT_EQ(got.size(), f.Probes.size());
  TSearchSettings plain = s;
  plain.Iupac = false;
  plain.Threads = 1;
  plain.ResultStorage = TResultStorage::RSALLSITES;
  const auto n = static_cast<std::int64_t>(f.Target.size());
  for (std::size_t k = 0; k < f.Probes.size(); ++k) {
    const std::string& probe = f.Probes[k];
    const std::string what = "probe " + probe + " m " + std::to_string(mismatches);
    const auto len = static_cast<std::int64_t>(probe.size());
    // The exhaustive scan: every start of both strands.
    std::set<std::pair<std::int64_t, TStrand>> within;
    for (const TStrand strand : {TStrand::TSDIRECT, TStrand::TSCOMPLEMENTARY})
      for (std::int64_t p = 1; p + len - 1 <= n; ++p)
        if (Mismatches(probe, Section(f.Target, p, strand, probe.size())) <= mismatches) within.insert({p, strand});
    // The order: the variants' sites as plain probes, each site once.
    std::vector<std::pair<std::int64_t, TStrand>> order;
    std::set<std::pair<std::int64_t, TStrand>> seen;
    const TProbes variants = Expand(probe);
    const bool seeded = variants.size() <= kMaxProbeVariants;
    if (seeded) {
      for (const TProbeOutcome& outcome : RunSearch(f.Target, *model, variants, plain))
        for (const THybSite& site : outcome.Sites)
          if (seen.insert({site.Position, site.Strand}).second) order.emplace_back(site.Position, site.Strand);
      ASSERT_EQ(seen, within) << what << ": the variants' sites are the sites within the limit";
    }
    std::set<std::pair<std::int64_t, TStrand>> found;
    std::size_t next = 0;
    double lowest = 0.0;
    for (const THybSite& site : got[k].Sites) {
      EXPECT_TRUE(found.insert({site.Position, site.Strand}).second) << what << ": a site twice";
      if (seeded && storage == TResultStorage::RSALLSITES) {
        ASSERT_LT(next, order.size()) << what;
        EXPECT_EQ(std::make_pair(site.Position, site.Strand), order[next++]) << what << ": site order";
      }
      const std::string section = Section(f.Target, site.Position, site.Strand, probe.size());
      EXPECT_EQ(site.Sequence, section) << what;
      EXPECT_LE(Mismatches(probe, section), mismatches) << what;
      EXPECT_EQ(CompareIupac(probe, section), Mismatches(probe, section)) << what;
      const std::string variant = ExhaustiveVariant(*model, probe, section);
      EXPECT_EQ(ResolveVariant(*model, probe, section), variant) << what << " at " << site.Position;
      EXPECT_EQ(site.G, Gibbs(*model, variant, section)) << what << " at " << site.Position;
      lowest = std::min(lowest, site.G);
    }
    if (storage == TResultStorage::RSALLSITES) {
      EXPECT_EQ(found, within) << what;
      EXPECT_EQ(got[k].Method, seeded ? TSearchMethod::SEEDS : TSearchMethod::COUNTING) << what;
    } else {
      EXPECT_EQ(got[k].Sites.size(), within.empty() ? 0U : 1U) << what;
    }
  }
}

TEST(IupacSearchTest, SitesOrderAndEnergiesMatchExhaustiveReference) {
  std::mt19937 rng(515806);
  for (std::int32_t m = 0; m <= 3; ++m) {
    const TFixture f = MakeFixture(rng, 700, 12, 1, 4);
    CheckAgainstReference(f, m, 1);
  }
}

TEST(IupacSearchTest, SameOutcomeOnSeveralThreadsAndForMostStable) {
  std::mt19937 rng(2026);
  const TFixture f = MakeFixture(rng, 900, 10, 1, 4);
  CheckAgainstReference(f, 2, 3);
  CheckAgainstReference(f, 1, 1, TResultStorage::RSMORESTABLESITE);
}

// Beyond kMaxProbeVariants the probe takes every start as a candidate: the same sites, by
// the counting search.
TEST(IupacSearchTest, ProbeWithTooManyVariantsFindsTheSameSites) {
  std::mt19937 rng(77);
  TFixture f = MakeFixture(rng, 600, 3, 7, 7);
  for (std::string& probe : f.Probes) {
    for (std::size_t i = 0; i < 7; ++i) probe[2 * i + 1] = 'N';
    ASSERT_GT(VariantCount(probe), kMaxProbeVariants) << probe;
  }
  for (std::int32_t m = 0; m <= 2; ++m) CheckAgainstReference(f, m, 1);
}

// Without the IUPAC reading an ambiguity letter pairs with nothing; with it, a probe of
// A, C, G, T alone is searched exactly as without.
TEST(IupacSearchTest, ReadingOnlyChangesDegenerateProbes) {
  std::mt19937 rng(9);
  const std::string target = RandomBases(rng, 800);
  const TProbes probes = {target.substr(100, 18), target.substr(300, 15), "ACGTNACGTACGTAC", target.substr(500, 16)};
  TProbes degenerate = probes;
  // A letter whose set holds the base it replaces.
  degenerate[1][4] = probes[1][4] == 'A' || probes[1][4] == 'G' ? 'R' : 'Y';
  const std::unique_ptr<TOligoMismatch> model = Model();
  TSearchSettings s;
  s.Mismatches = 2;
  s.Strand = TStrand::TSBOTH;
  s.GCutoff = 1e9;
  const std::vector<TProbeOutcome> off = RunSearch(target, *model, degenerate, s);
  s.Iupac = true;
  const std::vector<TProbeOutcome> on = RunSearch(target, *model, degenerate, s);
  ASSERT_EQ(on.size(), 4U);
  for (const std::size_t k : {0U, 3U}) {
    EXPECT_EQ(on[k].Method, off[k].Method);
    ASSERT_EQ(on[k].Sites.size(), off[k].Sites.size());
    for (std::size_t i = 0; i < on[k].Sites.size(); ++i) EXPECT_EQ(on[k].Sites[i], off[k].Sites[i]);
  }
  // The site the probe was written from: a match under the reading, a mismatch without it.
  const auto site = [](const TProbeOutcome& outcome) -> const THybSite* {
    for (const THybSite& s301 : outcome.Sites)
      if (s301.Position == 301 && s301.Strand == TStrand::TSDIRECT) return &s301;
    return nullptr;
  };
  ASSERT_NE(site(on[1]), nullptr);
  ASSERT_NE(site(off[1]), nullptr);
  EXPECT_EQ(CompareIupac(degenerate[1], site(on[1])->Sequence), 0);
  EXPECT_EQ(Compare(degenerate[1], site(off[1])->Sequence), 1);
  EXPECT_LT(site(on[1])->G, site(off[1])->G);
  EXPECT_EQ(site(on[1])->G, Gibbs(*model, probes[1], site(on[1])->Sequence));
  EXPECT_EQ(on[1].Method, TSearchMethod::SEEDS);
  EXPECT_EQ(off[1].Method, TSearchMethod::COUNTING);
}

TEST(IupacSearchTest, VariantsAndCounts) {
  EXPECT_EQ(ProbeVariants("ARC"), (std::vector<std::string>{"AAC", "AGC"}));
  EXPECT_EQ(ProbeVariants("NY"), (std::vector<std::string>{"AC", "AT", "CC", "CT", "GC", "GT", "TC", "TT"}));
  EXPECT_EQ(ProbeVariants("ACGT"), (std::vector<std::string>{"ACGT"}));
  EXPECT_EQ(VariantCount("GTGYCAGCMGCCGCGGTAA"), 4U);
  EXPECT_EQ(VariantCount("GGACTACNVGGGTWTCTAAT"), 24U);
  EXPECT_EQ(VariantCount("NNNNNNN"), kMaxProbeVariants + 1);
  // Every IUPAC letter against every target letter: pairs exactly with its set's partners.
  for (const auto& [letter, set] : Sets())
    for (const char target : std::string("ACGTNRX-a")) {
      const char wanted = PartnerOf(target);
      EXPECT_EQ(bases::IupacPairs(letter, target), wanted != '\0' && set.find(wanted) != std::string::npos)
          << letter << " " << target;
    }
  EXPECT_FALSE(bases::IupacPairs('X', 'A'));
  EXPECT_FALSE(bases::IupacPairs('U', 'A'));
  EXPECT_EQ(CompareIupac("NNX", "ACG"), 3);  // an X counts every position, as Compare does
}

}  // namespace
}  // namespace dnasuite
