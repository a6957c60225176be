// Reading a gzip-compressed genome against the same genome as plain text: raw reads through
// TInputFile in the loader's block size, and whole target loads.
#include <benchmark/benchmark.h>

#include <iostream>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "seqmodel/DNAClass.h"
#include "textutil/TextInput.h"

namespace {

// The E. coli genome shipped by Debian's bowtie-examples package (DNASUITE_GENOME_GZ names
// another .gz file), and its decompressed copy written beside the temp files once per process.
class TGenome {
 public:
  // The compressed genome is read once through TInputFile. If that fails, FCompressed is cleared,
  // which makes Ready() false; FPlain then stays empty, so no file is written or removed.
  TGenome() {
    const char* chosen = std::getenv("DNASUITE_GENOME_GZ");
    FCompressed = chosen ? chosen : "/usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz";
    std::string text;
    if (!ReadAll(FCompressed, text)) {
      FCompressed.clear();
      return;
    }
    // FBytes is the decompressed size. It serves as the byte count for both the plain and the gzip
    // runs, so their rates compare on the same amount of sequence.
    FBytes = text.size();
    FPlain = (std::filesystem::temp_directory_path() / "dnasuite_genome_bench.fna").string();
    // The decompressed text becomes the plain-text input, so both formats deliver the same bytes.
    std::ofstream(FPlain, std::ios::binary) << text;
  }
  ~TGenome() {
    // The plain copy is removed only if it was created.
    if (!FPlain.empty()) std::remove(FPlain.c_str());
  }
  bool Ready() const { return !FCompressed.empty(); }
  const std::string& Compressed() const { return FCompressed; }
  const std::string& Plain() const { return FPlain; }
  std::size_t Bytes() const { return FBytes; }

  // Everything TInputFile hands out for path, in the sequence loader's 64 KiB blocks.
  static bool ReadAll(const std::string& path, std::string& text) {
    dnasuite::TInputFile file;
    if (!file.Open(path)) return false;
    std::vector<char> block(65536);
    text.clear();
    for (;;) {
      // A negative count is an error and zero is the end; each positive count is appended. A
      // 150,000-byte file, for example, needs at least three reads.
      const std::ptrdiff_t got = file.Read(block.data(), block.size());
      if (got < 0) return false;
      if (got == 0) return true;
      text.append(block.data(), static_cast<std::size_t>(got));
    }
  }

 private:
  std::string FCompressed;
  std::string FPlain;
  std::size_t FBytes = 0;
};

const TGenome& Genome() {
  // Function-local static: the genome is prepared once per process by the first benchmark that
  // asks for it, and its destructor removes the plain copy at exit.
  static const TGenome genome;
  return genome;
}

void ReadThrough(benchmark::State& state, bool compressed) {
  const TGenome& genome = Genome();
  if (!genome.Ready()) {
    state.SkipWithError("no genome: install bowtie-examples or set DNASUITE_GENOME_GZ");
    return;
  }
  // The block is allocated once outside the timed loop, so only opening and reading are measured.
  std::vector<char> block(65536);
  for (auto _ : state) {
    dnasuite::TInputFile file;
    if (!file.Open(compressed ? genome.Compressed() : genome.Plain())) state.SkipWithError("cannot open");
    std::size_t total = 0;
    // The loop stops at the first count that is not positive, so an error ends a pass just as the
    // end of the file does.
    for (std::ptrdiff_t got; (got = file.Read(block.data(), block.size())) > 0;)
      total += static_cast<std::size_t>(got);
    benchmark::DoNotOptimize(total);
  }
  // Throughput counts decompressed bytes for both formats, so a gzip run reports sequence bytes
  // per second, not compressed bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * genome.Bytes()));
}

void BM_ReadPlain(benchmark::State& state) { ReadThrough(state, false); }
void BM_ReadGzip(benchmark::State& state) { ReadThrough(state, true); }
BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ReadGzip)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void LoadTarget(benchmark::State& state, bool compressed) {
  const TGenome& genome = Genome();
  if (!genome.Ready()) {
    state.SkipWithError("no genome: install bowtie-examples or set DNASUITE_GENOME_GZ");
    return;
  }
  dnasuite::TDNAClass dna;
  for (auto _ : state) {
    // Cleared on each pass so that every load starts from an empty object.
    dna.Clear();
    if (!dna.LoadFromFile(compressed ? genome.Compressed() : genome.Plain(), std::cout))
      state.SkipWithError("cannot load");
    benchmark::DoNotOptimize(dna.Sequence().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * genome.Bytes()));
  // The bases counter is the length from the last load.
  state.counters["bases"] = static_cast<double>(dna.GetDNALength());
}

void BM_LoadPlainTarget(benchmark::State& state) { LoadTarget(state, false); }
void BM_LoadGzipTarget(benchmark::State& state) { LoadTarget(state, true); }
BENCHMARK(BM_LoadPlainTarget)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LoadGzipTarget)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
