#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "search/counting/HitSearch.h"
#include "search/counting/LookupTable.h"
#include "seqmodel/PackedTarget.h"
#include "search/seeds/SeedScan.h"
#include "search/SiteEvaluation.h"
#include "search/TargetSearch.h"
#include "search/counting/WordRules.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {
namespace {

std::unique_ptr<TOligoMismatch> Model() {
  return TOligoMismatch::Create(DNASUITE_ENERGY_DIR "/NNdata2.thm", DNASUITE_ENERGY_DIR "/InitialVal.thm");
}

// A target of bases held as text, or packed only.
TTarget TextTarget(const std::string& bases) {
  TTarget target;
  target.WithText = true;
  target.Text = bases;
  return target;
}
TTarget PackedOnly(const std::string& bases) {
  TTarget target;
  target.Packed = TPackedTarget(bases);
  return target;
}

// One probe searched the plain way on target (held as text), its own word table built for
// it: every candidate of the counting search evaluated, then the final mismatch filter.
TProbeOutcome Reference(const TTarget& target, TOligoMismatch& model, const std::string& probe,
                        const TSearchSettings& s) {
  TProbeOutcome outcome;
  if (IsControlProbe(probe)) {
    outcome.Method = TSearchMethod::CONTROL;
    return outcome;
  }
  if (s.Allowed == TAllowed::NONE || (s.Allowed != TAllowed::ALLSITES && s.Mismatches < 0)) return outcome;
  const auto len = static_cast<std::int32_t>(probe.size());
  const std::int32_t w = CalculateWordSize(len, s.Mismatches);
  // Close sites of probes of A, C, G, T come from the seed scan or the close-site search,
  // the others' from counting every word hit.
  const std::int32_t cutoff = CalculateHitCutoff(len, w, s.Mismatches);
  outcome.Method = s.Allowed == TAllowed::ALLSITES                          ? TSearchMethod::COUNTING
                   : SeedScanApplies(probe, w, cutoff, s.Mismatches)        ? TSearchMethod::SEEDS
                   : CloseSearchApplies(probe, w, cutoff, s.Mismatches)     ? TSearchMethod::CLOSE
                                                                            : TSearchMethod::COUNTING;
  TLookupTable table(GetNumChains(w));
  MakeLookupTable(target.Text, w, table);
  THashTablaclass d;
  THashTablaclass c;
  TSitesList sites;
  HashProbe(d, c, HitTableBuckets(target.Length(), s.Mismatches), probe, w, table, target.Length(), cutoff, s.Strand,
            sites);
  THybSitesList hyb;
  EvaluateSites(target, model, sites, probe, s.Mismatches, s.GCutoff, s.Allowed, s.ResultStorage, hyb);
  for (const THybSite& site : hyb.Items()) {
    const std::int32_t mis = Compare(probe, site.Sequence);
    const bool keep = s.Allowed == TAllowed::ALLSITES || (s.Allowed == TAllowed::MINOREQUAL && mis <= s.Mismatches) ||
                      (s.Allowed == TAllowed::ONLYDEFINED && mis == s.Mismatches);
    if (keep) outcome.Sites.push_back(site);
  }
  return outcome;
}

std::string RandomBases(std::mt19937& rng, std::size_t n) {
  std::string s(n, 'A');
  for (char& ch : s) ch = "ACGT"[rng() % 4];
  return s;
}

// Probes of mixed lengths in random order: copies of target stretches on either strand
// with a few substitutions, random ones, control probes and one with another letter.
std::vector<std::string> MixedProbes(std::mt19937& rng, const std::string& target, std::size_t count) {
  std::vector<std::string> probes;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t len = 8 + rng() % 27;
    std::string probe = RandomBases(rng, len);
    if (rng() % 4 != 0) {
      probe = target.substr(rng() % (target.size() - len), len);
      if (rng() % 2 == 0) probe = GetComplement(probe);
      for (std::size_t k = rng() % 4; k > 0; --k) probe[rng() % len] = "ACGT"[rng() % 4];
    }
    probes.push_back(probe);
  }
  probes[3] = "X" + probes[3];
  probes[7] = "E" + probes[7];
  probes[11][2] = 'N';
  return probes;
}

std::vector<TProbeOutcome> RunSearch(const TTarget& target, TOligoMismatch& model,
                                     const std::vector<std::string>& probes, const TSearchSettings& s) {
  std::vector<TProbeOutcome> outcomes;
  SearchTarget(target, model, probes, s, TProbeIndex(probes, s), [&](std::size_t k, const TProbeOutcome& outcome) {
    EXPECT_EQ(k, outcomes.size()) << "outcomes out of probe order";
    outcomes.push_back(outcome);
  });
  return outcomes;
}

// The same on the target held packed only.
std::vector<TProbeOutcome> RunPackedSearch(const std::string& target, const std::vector<std::string>& probes,
                                           const TSearchSettings& s) {
  return RunSearch(PackedOnly(target), *Model(), probes, s);
}

void ExpectSame(const TProbeOutcome& got, const TProbeOutcome& want, const std::string& what) {
  EXPECT_EQ(got.Method, want.Method) << what;
  ASSERT_EQ(got.Sites.size(), want.Sites.size()) << what;
  for (std::size_t i = 0; i < got.Sites.size(); ++i) {
    EXPECT_EQ(got.Sites[i].Position, want.Sites[i].Position) << what << " site " << i;
    EXPECT_EQ(got.Sites[i].Strand, want.Sites[i].Strand) << what << " site " << i;
    EXPECT_EQ(got.Sites[i].Sequence, want.Sites[i].Sequence) << what << " site " << i;
    EXPECT_EQ(got.Sites[i].G, want.Sites[i].G) << what << " site " << i;
  }
}

// The planned search (tables shared between probes, probes spread over threads) gives
// each probe exactly the sites of its own plain search, in order, for every thread count.
TEST(SearchTargetTest, EveryProbeAsSearchedAloneWhateverTheThreads) {
  std::mt19937 rng(20261213);
  // A repeat copied around the target makes probes with many sites.
  std::string target = RandomBases(rng, 3000);
  const std::string repeat = target.substr(100, 60);
  for (std::size_t at : {700, 1500, 2200}) target.replace(at, repeat.size(), repeat);
  target.replace(1800, 60, GetComplement(repeat));
  target[2500] = 'N';
  target.replace(2600, 5, "NNNNN");
  target[2650] = 'R';
  const TTarget text = TextTarget(target);
  const auto model = Model();
  const std::vector<std::string> probes = MixedProbes(rng, target, 60);

  struct Case {
    std::int32_t mismatches;
    TStrand strand;
    TAllowed allowed;
    TResultStorage storage;
    double cutoff;
  };
  const Case cases[] = {
      {2, TStrand::TSBOTH, TAllowed::MINOREQUAL, TResultStorage::RSALLSITES, 1000},
      {0, TStrand::TSDIRECT, TAllowed::MINOREQUAL, TResultStorage::RSALLSITES, 1000},
      {1, TStrand::TSCOMPLEMENTARY, TAllowed::ONLYDEFINED, TResultStorage::RSALLSITES, 1000},
      {3, TStrand::TSBOTH, TAllowed::MINOREQUAL, TResultStorage::RSMORESTABLESITE, -5},
      {9, TStrand::TSBOTH, TAllowed::ALLSITES, TResultStorage::RSALLSITES, -12},  // word size 0 for the short ones
      {2, TStrand::TSBOTH, TAllowed::NONE, TResultStorage::RSALLSITES, 1000},
  };
  for (const Case& c : cases) {
    TSearchSettings s;
    s.Mismatches = c.mismatches;
    s.Strand = c.strand;
    s.Allowed = c.allowed;
    s.ResultStorage = c.storage;
    s.GCutoff = c.cutoff;
    s.SmallWork = 0;  // threads even on this small target
    std::vector<TProbeOutcome> want;
    for (const std::string& probe : probes) want.push_back(Reference(text, *model, probe, s));
    // The probes that need no text of the target: searched on it held packed only. The
    // whole set on a packed target gets its text back first, for the word tables.
    std::vector<std::string> textFree;
    std::vector<TProbeOutcome> textFreeWant;
    for (std::size_t k = 0; k < probes.size(); ++k) {
      const TSearchMethod method = ChooseMethod(probes[k], s);
      if (method == TSearchMethod::SEEDS || method == TSearchMethod::CONTROL || method == TSearchMethod::SKIPPED) {
        textFree.push_back(probes[k]);
        textFreeWant.push_back(want[k]);
      }
    }
    ASSERT_FALSE(TProbeIndex(textFree, s).NeedsText());
    // The last runs have the seed scan sort its hits into buckets, and index the probes'
    // pieces, as large probe sets do.
    const std::tuple<std::int32_t, std::size_t, std::size_t> runs[] = {
        {1, TSeedScan::kJoinProbes, TSeedScan::kPieceProbes},
        {2, TSeedScan::kJoinProbes, TSeedScan::kPieceProbes},
        {7, TSeedScan::kJoinProbes, TSeedScan::kPieceProbes},
        {2, 1, TSeedScan::kPieceProbes},
        {2, 1, 1},
        {7, 1, 1}};
    for (const auto& [threads, join, pieces] : runs) {
      s.Threads = threads;
      s.SeedJoinProbes = join;
      s.SeedPieceProbes = pieces;
      const std::string what = "m=" + std::to_string(c.mismatches) + " threads=" + std::to_string(threads) +
                               " join from " + std::to_string(join) + " pieces from " +
                               std::to_string(pieces);
      const std::vector<TProbeOutcome> got = RunSearch(text, *model, probes, s);
      const std::vector<TProbeOutcome> gotPacked = RunPackedSearch(target, probes, s);
      const std::vector<TProbeOutcome> gotTextFree = RunPackedSearch(target, textFree, s);
      ASSERT_EQ(got.size(), probes.size());
      ASSERT_EQ(gotPacked.size(), probes.size());
      for (std::size_t k = 0; k < probes.size(); ++k) {
        ExpectSame(got[k], want[k], what + " probe " + std::to_string(k) + " " + probes[k]);
        ExpectSame(gotPacked[k], want[k], what + " packed, probe " + std::to_string(k) + " " + probes[k]);
      }
      ASSERT_EQ(gotTextFree.size(), textFree.size());
      for (std::size_t k = 0; k < textFree.size(); ++k)
        ExpectSame(gotTextFree[k], textFreeWant[k], what + " packed only, probe " + textFree[k]);
    }
  }
}

// A caller that reads only counts, energies and the most stable site's text may have the
// other texts left out: the sites are the same but for their texts, a site left without its
// text has its count, and the text of each outcome's first site of lowest free energy shown to
// two decimals (what a summary picks) is there. A repeated target gives many sites a probe,
// with energies close to one another.
TEST(SearchTargetTest, SiteTextsLeftOutBesideTheMostStable) {
  std::mt19937 rng(1412);
  const std::string unit = RandomBases(rng, 700);
  std::string target;
  for (int copy = 0; copy < 6; ++copy) {
    std::string piece = unit;
    for (char& base : piece)
      if (rng() % 30 == 0) base = "ACGT"[rng() % 4];
    target += piece;
  }
  const TTarget text = TextTarget(target);
  const auto model = Model();
  const std::vector<std::string> probes = MixedProbes(rng, target, 80);
  const auto shown = [](double g) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", g);
    return std::strtod(buffer, nullptr);
  };
  for (const std::int32_t threads : {1, 3}) {
    TSearchSettings s;
    s.Mismatches = 3;
    s.Strand = TStrand::TSBOTH;
    s.GCutoff = 1000;
    s.Threads = threads;
    s.SmallWork = 0;
    const std::vector<TProbeOutcome> full = RunSearch(text, *model, probes, s);
    s.SiteTexts = false;
    const std::vector<TProbeOutcome> lean = RunSearch(text, *model, probes, s);
    ASSERT_EQ(lean.size(), full.size());
    std::size_t left = 0;
    for (std::size_t k = 0; k < probes.size(); ++k) {
      SCOPED_TRACE("threads " + std::to_string(threads) + " probe " + probes[k]);
      const std::vector<THybSite>& a = full[k].Sites;
      const std::vector<THybSite>& b = lean[k].Sites;
      ASSERT_EQ(b.size(), a.size());
      std::size_t best = 0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i].Position, a[i].Position);
        EXPECT_EQ(b[i].Strand, a[i].Strand);
        EXPECT_EQ(b[i].G, a[i].G);
        if (b[i].Sequence.empty()) {
          ++left;
          EXPECT_EQ(b[i].Mismatches, Compare(probes[k], a[i].Sequence));
        } else {
          EXPECT_EQ(b[i].Sequence, a[i].Sequence);
        }
        if (shown(a[i].G) < shown(a[best].G)) best = i;
      }
      if (!a.empty()) {
        EXPECT_EQ(b[best].Sequence, a[best].Sequence);
      }
    }
    EXPECT_GT(left, 100U);
  }
}

// A caller that writes nothing for a probe without sites may be spared its hand-back: the
// probes of the seed scan without a site are left out, every other outcome comes as before,
// in probe order.
TEST(SearchTargetTest, ProbesWithoutSitesLeftOutWhenAsked) {
  std::mt19937 rng(20261214);
  const std::string target = RandomBases(rng, 2000);
  const TTarget text = TextTarget(target);
  const auto model = Model();
  std::vector<std::string> probes = MixedProbes(rng, target, 80);
  probes[5] = "";  // a control probe
  for (const std::int32_t mismatches : {0, 2}) {
    TSearchSettings s;
    s.Mismatches = mismatches;
    s.Strand = TStrand::TSBOTH;
    s.GCutoff = 1000;
    const std::vector<TProbeOutcome> all = RunSearch(text, *model, probes, s);
    ASSERT_EQ(all.size(), probes.size());
    s.HandBackEmpty = false;
    std::vector<std::size_t> handed;
    std::vector<TProbeOutcome> got;
    SearchTarget(text, *model, probes, s, TProbeIndex(probes, s), [&](std::size_t k, const TProbeOutcome& outcome) {
      handed.push_back(k);
      got.push_back(outcome);
    });
    std::vector<std::size_t> expected;
    for (std::size_t k = 0; k < probes.size(); ++k)
      if (all[k].Method != TSearchMethod::SEEDS || !all[k].Sites.empty()) expected.push_back(k);
    ASSERT_EQ(handed, expected) << "m=" << mismatches;
    std::size_t withSites = 0;
    for (std::size_t i = 0; i < handed.size(); ++i) {
      ExpectSame(got[i], all[handed[i]], "m=" + std::to_string(mismatches) + " probe " + probes[handed[i]]);
      if (all[handed[i]].Method == TSearchMethod::SEEDS) ++withSites;
    }
    EXPECT_GT(withSites, 0U);
    EXPECT_LT(handed.size(), probes.size());
  }
}

// A probe with tens of thousands of sites (a repeat family) is evaluated in pieces by all
// the threads: its sites, their order, the most stable one and the filter stay as one thread
// gives them.
TEST(SearchTargetTest, ProbeWithVeryManySitesAsSearchedAlone) {
  std::mt19937 rng(3030);
  const std::string unit = RandomBases(rng, 12);
  std::string target;
  while (target.size() < 240000) target += unit;
  for (char& c : target)
    if (rng() % 25 == 0) c = "ACGTN"[rng() % 5];
  const TTarget text = TextTarget(target);
  const auto model = Model();
  std::string repeat = unit + unit;
  const std::vector<std::string> probes = {repeat.substr(3, 20), RandomBases(rng, 20), GetComplement(repeat.substr(1, 22)),
                                           repeat.substr(0, 18)};
  const std::pair<TAllowed, TResultStorage> settings[] = {{TAllowed::MINOREQUAL, TResultStorage::RSALLSITES},
                                                          {TAllowed::ONLYDEFINED, TResultStorage::RSALLSITES},
                                                          {TAllowed::MINOREQUAL, TResultStorage::RSMORESTABLESITE}};
  for (const auto& [allowed, storage] : settings) {
    TSearchSettings s;
    s.Mismatches = 3;
    s.Strand = TStrand::TSBOTH;
    s.Allowed = allowed;
    s.ResultStorage = storage;
    s.GCutoff = -10;
    s.SmallWork = 0;
    std::vector<TProbeOutcome> want;
    for (const std::string& probe : probes) want.push_back(Reference(text, *model, probe, s));
    if (allowed == TAllowed::MINOREQUAL && storage == TResultStorage::RSALLSITES) {
      ASSERT_GT(want[0].Sites.size(), 3 * 4096U) << "too few sites for pieces";
    }
    for (const std::int32_t threads : {1, 2, 7}) {
      s.Threads = threads;
      const std::vector<TProbeOutcome> got = RunSearch(text, *model, probes, s);
      const std::vector<TProbeOutcome> gotPacked = RunPackedSearch(target, probes, s);
      ASSERT_EQ(got.size(), probes.size());
      ASSERT_EQ(gotPacked.size(), probes.size());
      for (std::size_t k = 0; k < probes.size(); ++k) {
        const std::string what = "threads=" + std::to_string(threads) + " probe " + std::to_string(k);
        ExpectSame(got[k], want[k], what);
        ExpectSame(gotPacked[k], want[k], what + " packed");
      }
    }
  }
}

// The outcomes of search run on a thread of its own, or nothing when it has not finished
// after a generous wait (a search that waits for ever): that thread is then left to itself,
// holding all it uses, so that the test fails instead of hanging.
std::optional<std::vector<TProbeOutcome>> UnlessStuck(std::function<std::vector<TProbeOutcome>()> search) {
  auto task = std::make_shared<std::packaged_task<std::vector<TProbeOutcome>()>>(std::move(search));
  std::future<std::vector<TProbeOutcome>> result = task->get_future();
  std::thread runner([task] { (*task)(); });
  if (result.wait_for(std::chrono::minutes(5)) != std::future_status::ready) {
    runner.detach();
    return std::nullopt;
  }
  runner.join();
  return result.get();
}

// A probe evaluated in more pieces than the threads may take ahead of the writing: all of
// the first waiting probe's pieces may be taken whatever the window, so the search ends, with
// the outcomes of one thread. The probes around it wait behind it or are taken beside it.
TEST(SearchTargetTest, ProbeWithMorePiecesThanTheWindowEnds) {
  std::mt19937 rng(4096);
  // A two-base repeat: a probe of it has a site at every other base, some 30 pieces' worth,
  // on both strands of a self-complementary repeat.
  std::string target = RandomBases(rng, 2000);
  for (std::size_t i = 0; i < 62000; ++i) target += "AT";
  target += RandomBases(rng, 2000);
  const std::string repeated = "ATATATATATATATATAT";
  const auto text = std::make_shared<const TTarget>(TextTarget(target));
  const auto model = std::shared_ptr<TOligoMismatch>(Model());
  const std::vector<std::string> probes = {target.substr(500, 20),  repeated, target.substr(1200, 22), repeated,
                                           "X" + repeated,          target.substr(125000, 19)};
  TSearchSettings s;
  s.Mismatches = 1;
  s.Strand = TStrand::TSBOTH;
  s.GCutoff = 1000;
  s.SmallWork = 0;
  ASSERT_EQ(ChooseMethod(repeated, s), TSearchMethod::SEEDS);
  s.Threads = 1;
  const std::vector<TProbeOutcome> want = RunSearch(*text, *model, probes, s);
  ASSERT_EQ(want.size(), probes.size());
  ASSERT_GT(want[1].Sites.size(), 29 * 4096U) << "too few sites for 30 pieces";

  struct TCase {
    std::int32_t Threads;
    std::size_t AheadPerThread;
  };
  const TCase cases[] = {{2, 1}, {3, 1}, {2, 0}, {3, 4}};
  for (const TCase& c : cases) {
    s.Threads = c.Threads;
    s.AheadPerThread = c.AheadPerThread;
    const std::string what = "threads=" + std::to_string(c.Threads) + " ahead=" + std::to_string(c.AheadPerThread);
    const std::optional<std::vector<TProbeOutcome>> got =
        UnlessStuck([text, model, probes, s] { return RunSearch(*text, *model, probes, s); });
    ASSERT_TRUE(got.has_value()) << what << ": the search never ended";
    ASSERT_EQ(got->size(), probes.size()) << what;
    for (std::size_t k = 0; k < probes.size(); ++k) ExpectSame((*got)[k], want[k], what + " probe " + std::to_string(k));
  }
}

// An error of the receiver stops every thread and reaches the caller; so does one of the
// search.
TEST(SearchTargetTest, ErrorsEndTheSearch) {
  std::mt19937 rng(7);
  const std::string target = RandomBases(rng, 2000);
  const TTarget text = TextTarget(target);
  const auto model = Model();
  const std::vector<std::string> probes = MixedProbes(rng, target, 40);
  TSearchSettings s;
  s.Mismatches = 1;
  s.Strand = TStrand::TSBOTH;
  s.GCutoff = 1000;
  s.SmallWork = 0;
  for (const std::int32_t threads : {1, 3}) {
    s.Threads = threads;
    std::size_t seen = 0;
    EXPECT_THROW(SearchTarget(text, *model, probes, s, TProbeIndex(probes, s),
                              [&](std::size_t k, const TProbeOutcome&) {
                                seen = k + 1;
                                if (k == 5) throw std::runtime_error("disk full");
                              }),
                 std::runtime_error);
    EXPECT_EQ(seen, 6U);
  }
}

}  // namespace
}  // namespace dnasuite
