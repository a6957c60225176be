// The seed hits gathered with the processor's bit-gather instruction (BMI2), compiled for it
// function by function so that the rest of the program runs on processors without it.
#include <cstdint>

#include "SeedIndex.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace dnasuite::seeds {

namespace {

// The keys of the windows taken with the processor's bit-gather instruction, which takes a
// key out of a window in one go, for processors where that instruction is fast; two indexes of one step share
// each window. Reading every position is compiled on its own: a step held in a register
// costs the pair of gathers a spilled register in the loop (about a tenth of its time).
template <bool kEveryPosition>
__attribute__((target("bmi2"))) void GatherKeys(const TSeedScan::TIndex& index, const TPackedTarget& target,
                                                std::int64_t block, std::int64_t from, std::int64_t last,
                                                TBlockHits& hits) {
  const std::uint64_t care = index.CareCodes;
  const std::uint64_t* bits = index.Bits.data();
  std::uint32_t* offsets = hits.Offsets.data();
  std::uint32_t* keys = hits.Keys.data();
  const std::int64_t step = kEveryPosition ? 1 : index.Step;
  std::size_t count = hits.Count;
  for (std::int64_t j = kEveryPosition ? from : FirstRead(from, index.Step); j < last; j += step) {
    const auto key = static_cast<std::uint64_t>(__builtin_ia32_pext_di(target.Codes(j), care));
    offsets[count] = static_cast<std::uint32_t>(j - block);
    keys[count] = static_cast<std::uint32_t>(key);
    count += (bits[key >> 6] >> (key & 63)) & 1U;
  }
  hits.Count = count;
}

template <bool kEveryPosition>
__attribute__((target("bmi2"))) void GatherKeyPairs(const TSeedScan::TIndex& first,
                                                    const TSeedScan::TIndex& second,
                                                    const TPackedTarget& target, std::int64_t block,
                                                    std::int64_t last, TBlockHits& hitsFirst,
                                                    TBlockHits& hitsSecond) {
  const std::uint64_t care0 = first.CareCodes;
  const std::uint64_t care1 = second.CareCodes;
  const std::uint64_t* bits0 = first.Bits.data();
  const std::uint64_t* bits1 = second.Bits.data();
  std::uint32_t* offsets0 = hitsFirst.Offsets.data();
  std::uint32_t* keys0 = hitsFirst.Keys.data();
  std::uint32_t* offsets1 = hitsSecond.Offsets.data();
  std::uint32_t* keys1 = hitsSecond.Keys.data();
  const std::int64_t step = kEveryPosition ? 1 : first.Step;
  std::size_t count0 = hitsFirst.Count;
  std::size_t count1 = hitsSecond.Count;
  for (std::int64_t j = kEveryPosition ? block : FirstRead(block, first.Step); j < last; j += step) {
    const std::uint64_t codes = target.Codes(j);
    const auto key0 = static_cast<std::uint64_t>(__builtin_ia32_pext_di(codes, care0));
    const auto key1 = static_cast<std::uint64_t>(__builtin_ia32_pext_di(codes, care1));
    offsets0[count0] = static_cast<std::uint32_t>(j - block);
    keys0[count0] = static_cast<std::uint32_t>(key0);
    count0 += (bits0[key0 >> 6] >> (key0 & 63)) & 1U;
    offsets1[count1] = static_cast<std::uint32_t>(j - block);
    keys1[count1] = static_cast<std::uint32_t>(key1);
    count1 += (bits1[key1 >> 6] >> (key1 & 63)) & 1U;
  }
  hitsFirst.Count = count0;
  hitsSecond.Count = count1;
}

}  // namespace

void CollectGather(const TSeedScan::TIndex& index, const TPackedTarget& target, std::int64_t block,
                   std::int64_t from, std::int64_t last, TBlockHits& hits) {
  if (index.Step == 1)
    GatherKeys<true>(index, target, block, from, last, hits);
  else
    GatherKeys<false>(index, target, block, from, last, hits);
}

// Two indexes of one step.
void CollectGatherPair(const TSeedScan::TIndex& first, const TSeedScan::TIndex& second,
                       const TPackedTarget& target, std::int64_t block, std::int64_t last,
                       TBlockHits& hitsFirst, TBlockHits& hitsSecond) {
  if (first.Step == 1)
    GatherKeyPairs<true>(first, second, target, block, last, hitsFirst, hitsSecond);
  else
    GatherKeyPairs<false>(first, second, target, block, last, hitsFirst, hitsSecond);
}

bool FastGather() {
  // Some processors run the gather as a slow microcoded loop.
  static const bool fast =
      __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("znver1") && !__builtin_cpu_is("znver2");
  return fast;
}

}  // namespace dnasuite::seeds

#endif
