// Speed of the hit search on a random 5 Mb target: word-table build, HashProbe alone, and
// HashProbe followed by the site evaluation, for 25-base probes with 0 to 3 mismatches, the
// search for the sites within the limit only (FindCloseSites), and the seed scan of a
// thousand probes at once (TSeedScan).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "search/counting/HitSearch.h"
#include "search/seeds/SeedScan.h"
#include "search/SiteEvaluation.h"
#include "search/counting/WordRules.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {
namespace {

constexpr std::size_t kTargetLength = 5'000'000;
constexpr std::size_t kProbeLength = 25;
// The probes are used in turn, one per iteration, wrapping after 512.
constexpr std::size_t kProbes = 512;

const std::string& Target() {
  // Built once on the first call with a fixed seed, so every run searches the same 5,000,000
  // bases; rng() & 3 picks one of the four letters.
  static const std::string target = [] {
    std::mt19937_64 rng(5);
    std::string s(kTargetLength, 'A');
    for (char& c : s) c = "ACGT"[rng() & 3];
    return s;
  }();
  return target;
}

// Probes cut from the target (half of them reverse-complemented) with up to `mismatches`
// bases changed, so that each has at least one site to find.
std::vector<std::string> Probes(std::int32_t mismatches) {
  // The seed depends on the limit, so each mismatch count gets its own fixed probe set.
  std::mt19937_64 rng(static_cast<std::uint64_t>(11 + mismatches));
  std::vector<std::string> probes;
  for (std::size_t i = 0; i < kProbes; ++i) {
    // The start is drawn from 0 to 4,999,974, so the 25-base cut always fits inside the target.
    std::string probe = Target().substr(rng() % (kTargetLength - kProbeLength), kProbeLength);
    if (rng() & 1) probe = GetComplement(probe);
    // Between 0 and mismatches changes are made. A change can rewrite the same letter or hit a
    // position twice, so the real mismatch count can be lower, never higher.
    for (std::int64_t k = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(mismatches + 1));
         k > 0; --k)
      probe[rng() % kProbeLength] = "ACGT"[rng() & 3];
    probes.push_back(std::move(probe));
  }
  return probes;
}

// The probes of a mismatch limit, their word size and cutoff, and the target's word table.
struct TWorkload {
  // The initializers run in declaration order, and this order is needed. WordSize comes from the
  // probe length and limit, and Cutoff from WordSize. Table is sized from WordSize before
  // MakeLookupTable fills it.
  explicit TWorkload(std::int32_t m)
      : Probes(dnasuite::Probes(m)),
        WordSize(CalculateWordSize(kProbeLength, m)),
        Cutoff(CalculateHitCutoff(kProbeLength, WordSize, m)),
        Table(GetNumChains(WordSize)) {
    MakeLookupTable(Target(), WordSize, Table);
  }
  std::vector<std::string> Probes;
  std::int32_t WordSize;
  std::int32_t Cutoff;
  TLookupTable Table;
};

void BM_MakeLookupTable(benchmark::State& state) {
  // Here range(0) is the word size, not a mismatch limit.
  const auto w = static_cast<std::int32_t>(state.range(0));
  TLookupTable table(GetNumChains(w));
  for (auto _ : state) {
    MakeLookupTable(Target(), w, table);
    // The table is reused across iterations, and each call rebuilds it over the whole target.
    benchmark::DoNotOptimize(table.Size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTargetLength));
}
BENCHMARK(BM_MakeLookupTable)->Arg(6)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_HashProbe(benchmark::State& state) {
  const auto m = static_cast<std::int32_t>(state.range(0));
  const TWorkload work(m);
  const auto& [probes, w, cutoff, table] = work;
  THashTablaclass posD;
  THashTablaclass posC;
  TSitesList sites;
  std::size_t next = 0;
  std::int64_t candidates = 0;
  for (auto _ : state) {
    // Cleared on each pass so that Count() gives this probe's candidates only.
    sites.Clear();
    HashProbe(posD, posC, HitTableBuckets(kTargetLength, m), probes[next], w, table,
              static_cast<std::int32_t>(kTargetLength), cutoff, TStrand::TSBOTH, sites);
    candidates += sites.Count();
    next = (next + 1) % probes.size();
  }
  state.SetItemsProcessed(state.iterations());
  // The counter averages over all iterations: 1,024 iterations with 3,072 candidates report 3.
  state.counters["candidates/probe"] =
      benchmark::Counter(static_cast<double>(candidates) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HashProbe)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The search for the sites within the mismatch limit only, as a run does it unless every
// candidate is reported.
void BM_FindCloseSites(benchmark::State& state) {
  const auto m = static_cast<std::int32_t>(state.range(0));
  const TWorkload work(m);
  const auto& [probes, w, cutoff, table] = work;
  // The target is packed once, outside the timing.
  const TPackedTarget packed(Target());
  TSitesList sites;
  std::size_t next = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    sites.Clear();
    FindCloseSites(packed, probes[next], w, table, static_cast<std::int32_t>(kTargetLength), cutoff, m,
                   TStrand::TSBOTH, sites);
    found += sites.Count();
    next = (next + 1) % probes.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["sites/probe"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}
// Limits 0 to 5 are run, two more than the HashProbe benchmarks.
BENCHMARK(BM_FindCloseSites)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_SearchAndEvaluate(benchmark::State& state) {
  const auto m = static_cast<std::int32_t>(state.range(0));
  // The energy files come from the data folder beside the sources: everything in this file's path
  // up to the last '/', followed by "/../data/".
  const std::string dataDir = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/../data/";
  const std::unique_ptr<TOligoMismatch> model = TOligoMismatch::Create(dataDir + "NNdata2.thm", dataDir + "InitialVal.thm");
  TTarget target;
  target.WithText = true;
  target.Text = Target();
  const TWorkload work(m);
  const auto& [probes, w, cutoff, table] = work;
  THashTablaclass posD;
  THashTablaclass posC;
  std::size_t next = 0;
  std::int64_t candidates = 0;
  std::int64_t kept = 0;
  for (auto _ : state) {
    // Both lists are constructed inside the loop, so their setup is timed together with the
    // search.
    TSitesList sites;
    THybSitesList hybSites;
    HashProbe(posD, posC, HitTableBuckets(kTargetLength, m), probes[next], w, table,
              static_cast<std::int32_t>(kTargetLength), cutoff, TStrand::TSBOTH, sites);
    // Comparing kept/probe with candidates/probe shows how many of HashProbe's candidates remain
    // in hybSites after evaluation.
    EvaluateSites(target, *model, sites, probes[next], m, 0.0, TAllowed::MINOREQUAL, TResultStorage::RSALLSITES,
                  hybSites);
    candidates += sites.Count();
    kept += hybSites.Count();
    next = (next + 1) % probes.size();
  }
  state.SetItemsProcessed(state.iterations());
  const auto perProbe = [&state](std::int64_t total) {
    return benchmark::Counter(static_cast<double>(total) / static_cast<double>(state.iterations()));
  };
  state.counters["candidates/probe"] = perProbe(candidates);
  state.counters["kept/probe"] = perProbe(kept);
}
BENCHMARK(BM_SearchAndEvaluate)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One seed scan of the whole target for range(2) probes of range(0) bases with range(1)
// mismatches, both strands, one thread: the cost per target base.
void BM_SeedScan(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const auto m = static_cast<std::int32_t>(state.range(1));
  const auto count = static_cast<std::size_t>(state.range(2));
  // The seed mixes length and limit, so each Args row gets its own probes; 20 bases with 1
  // mismatch give seed 97 + 20 + 7 = 124.
  std::mt19937_64 rng(static_cast<std::uint64_t>(97 + length + 7 * static_cast<std::size_t>(m)));
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    std::string probe = Target().substr(rng() % (kTargetLength - length), length);
    if (rng() & 1) probe = GetComplement(probe);
    for (std::uint64_t k = rng() % static_cast<std::uint64_t>(m + 1); k > 0; --k)
      probe[rng() % length] = "ACGT"[rng() & 3];
    texts.push_back(std::move(probe));
  }
  std::vector<TSeedScanProbe> probes;
  for (const std::string& text : texts) {
    const auto len = static_cast<std::int32_t>(text.size());
    // Each probe gets its own word size and cutoff from its length and the shared limit.
    const std::int32_t w = CalculateWordSize(len, m);
    probes.push_back({text, w, CalculateHitCutoff(len, w, m)});
  }
  const TSeedScan scan(probes, m, TStrand::TSBOTH);
  const TPackedTarget packed(Target());
  std::size_t sites = 0;
  for (auto _ : state) {
    const TSeedScanSites found = scan.Find(packed, 1);
    sites = 0;
    // sites is reset on each pass, so the counter reports the last scan's total over all probes,
    // not a sum across iterations.
    for (std::size_t p = 0; p < found.Probes(); ++p) sites += found.Count(p);
    benchmark::DoNotOptimize(sites);
  }
  // The items counted are target bases scanned, so the rate is bases per second whatever the
  // number of probes.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTargetLength));
  state.counters["sites"] = benchmark::Counter(static_cast<double>(sites));
}
BENCHMARK(BM_SeedScan)
    ->Args({20, 0, 1000})
    ->Args({32, 0, 1000})
    ->Args({20, 1, 1000})
    ->Args({32, 1, 1000})
    ->Args({20, 2, 1000})
    ->Args({20, 2, 10000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dnasuite

BENCHMARK_MAIN();
