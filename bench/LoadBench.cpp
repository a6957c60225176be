// Loading speed of a large target sequence file, and the first composition count on it.
#include <benchmark/benchmark.h>

#include <iostream>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "seqmodel/DNAClass.h"

namespace {

constexpr std::size_t kTargetBytes = 100u << 20;  // about 100 MB of sequence text
constexpr std::size_t kLineLength = 60;

// A single-record FASTA file of pseudo-random bases (fixed seed), lower and upper case
// mixed and an N run now and then, so the upper-casing and the line ends are exercised
// as in real target files. Written once per process, removed at exit.
class TFastaFile {
 public:
  TFastaFile() {
    FPath = (std::filesystem::temp_directory_path() / "dnasuite_load_bench.fa").string();
    std::ofstream out(FPath, std::ios::binary);
    out << ">bench target 100 MB\n";
    std::mt19937 rng(12345);
    const char letters[] = "ACGTacgt";
    std::string line(kLineLength, 'A');
    line.push_back('\n');
    FBytes = 0;
    for (std::size_t written = 0; written < kTargetBytes; written += kLineLength) {
      for (std::size_t i = 0; i < kLineLength; ++i) line[i] = letters[rng() % 8];
      if (rng() % 500 == 0) line.replace(10, 20, 20, 'N');
      out << line;
      FBytes += line.size();
    }
    out << "\n  \n";
  }
  ~TFastaFile() { std::remove(FPath.c_str()); }
  const std::string& Path() const { return FPath; }
  std::size_t Bytes() const { return FBytes; }

 private:
  std::string FPath;
  std::size_t FBytes = 0;
};

const TFastaFile& BenchFile() {
  static const TFastaFile file;
  return file;
}

void BM_LoadFromFile(benchmark::State& state) {
  const TFastaFile& file = BenchFile();
  dnasuite::TDNAClass dna;
  for (auto _ : state) {
    dna.Clear();
    if (!dna.LoadFromFile(file.Path(), std::cout)) state.SkipWithError("cannot read the bench file");
    benchmark::DoNotOptimize(dna.Sequence().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Bytes()));
  state.counters["bases"] = static_cast<double>(dna.GetDNALength());
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_FirstComposition(benchmark::State& state) {
  dnasuite::TDNAClass dna;
  dna.LoadFromFile(BenchFile().Path(), std::cout);
  std::string sequence = dna.Sequence();
  for (auto _ : state) {
    state.PauseTiming();
    dna.SetSequence(sequence);  // uncounted again
    state.ResumeTiming();
    benchmark::DoNotOptimize(dna.GetOtherBases());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sequence.size()));
}
BENCHMARK(BM_FirstComposition)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
