// The duplex evaluation runs once per candidate site: once its strings and step array
// have grown, it must not touch the heap. This program counts every operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "thermo/OligoMismatch.h"
#include "thermo/TestFiles.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace dnasuite {
namespace {

TEST(AllocationTest, EvaluatingA25merDuplexAllocatesNothing) {
  auto model = TOligoMismatch::Create(testing_thermo::ShippedNNFile(), testing_thermo::ShippedInitFile());
  const std::string probe = "ACGTTGCAAGCTTCGATCGGATCCA";
  const std::vector<std::string> partners = {
      "TGGATCCGATCGAAGCTTGCAACGT",  // perfect
      "TGGATCCGATCGTAGCTTGCAACGT",  // one mismatch
      "AGGATCCGATCGAAGCTAGCAACGA",  // three, two of them at the ends
      "TGGATCCGAAAAAAGCTTGCAACGT",  // four in a row
  };
  // The first round grows the strings to the duplex; a second round reuses them.
  for (int round = 0; round < 2; ++round) {
    const long before = gAllocations.load();
    double total = 0.0;
    for (const std::string& partner : partners) {
      model->SetOligonucleotide(probe);
      model->SetComplement(partner);
      total += model->GetComplement().size();
      model->SetCheckEnds(true);
      model->CheckPairingProperties();
      total += model->GetGibbs();
    }
    if (round == 1) {
      EXPECT_EQ(gAllocations.load() - before, 0) << total;
    }
  }
}

}  // namespace
}  // namespace dnasuite
