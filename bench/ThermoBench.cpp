// Evaluations per second of 25-mer probe-target duplexes with the mismatch model: the
// per-site work of a search (load probe, set partner, evaluate, read the free energy).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "thermo/OligoMismatch.h"

namespace {

using dnasuite::TOligoMismatch;

// The energy files beside the sources: bench/../data.
std::string EnergyDir() {
  const std::string file = __FILE__;
  return file.substr(0, file.rfind('/')) + "/../data";
}

struct TDuplex {
  std::string Probe;
  std::string Partner;  // 5'->3'
};

char Complement(char base) {
  switch (base) {
    case 'A':
      return 'T';
    case 'C':
      return 'G';
    case 'G':
      return 'C';
    default:
      return 'A';
  }
}

// Random 25-mers (fixed seed), each against its perfect partner with `mismatches`
// positions changed to a letter that does not pair.
std::vector<TDuplex> MakeDuplexes(int mismatches, int count) {
  std::mt19937 random(12345 + mismatches);
  std::uniform_int_distribution<int> base(0, 3);
  std::uniform_int_distribution<int> position(0, 24);
  std::vector<TDuplex> duplexes;
  for (int i = 0; i < count; ++i) {
    TDuplex duplex;
    for (int k = 0; k < 25; ++k) duplex.Probe += "ACGT"[base(random)];
    duplex.Partner.assign(duplex.Probe.rbegin(), duplex.Probe.rend());
    for (char& letter : duplex.Partner) letter = Complement(letter);
    for (int m = 0; m < mismatches; ++m) {
      char& letter = duplex.Partner[static_cast<std::size_t>(position(random))];
      letter = letter == 'A' ? 'C' : 'A';  // A faces T, C faces G: the new letter never pairs
    }
    duplexes.push_back(duplex);
  }
  return duplexes;
}

void BM_Evaluate25mer(benchmark::State& state) {
  auto model = TOligoMismatch::Create(EnergyDir() + "/NNdata2.thm", EnergyDir() + "/InitialVal.thm");
  const std::vector<TDuplex> duplexes = MakeDuplexes(static_cast<int>(state.range(0)), 1024);
  std::size_t next = 0;
  for (auto _ : state) {
    const TDuplex& duplex = duplexes[next];
    next = (next + 1) % duplexes.size();
    model->SetOligonucleotide(duplex.Probe);
    model->SetComplement(duplex.Partner);
    model->SetCheckEnds(true);
    model->CheckPairingProperties();
    benchmark::DoNotOptimize(model->GetGibbs());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Evaluate25mer)->DenseRange(0, 3)->ArgName("mismatches");

}  // namespace

BENCHMARK_MAIN();
