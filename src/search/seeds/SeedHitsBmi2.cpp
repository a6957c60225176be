// The seed hits gathered with the processor's bit-gather instruction (BMI2), compiled for it
// function by function so that the rest of the program runs on processors without it.
#include <cstddef>
#include <cstdint>
#include <utility>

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

// The windows of two indexes at every position, their offsets from the block start only (the
// keys of the few that pass are taken again afterwards).
struct TPairGather {
  std::uint64_t Care0;
  std::uint64_t Care1;
  const std::uint64_t* Bits0;
  const std::uint64_t* Bits1;
  std::uint32_t* Offsets0;
  std::uint32_t* Offsets1;
  std::size_t Count0;
  std::size_t Count1;
};

__attribute__((target("bmi2"), always_inline)) inline void GatherWindow(TPairGather& g, std::uint64_t codes,
                                                                        std::uint32_t at) {
  const auto key0 = static_cast<std::uint64_t>(__builtin_ia32_pext_di(codes, g.Care0));
  const auto key1 = static_cast<std::uint64_t>(__builtin_ia32_pext_di(codes, g.Care1));
  g.Offsets0[g.Count0] = at;
  g.Count0 += (g.Bits0[key0 >> 6] >> (key0 & 63)) & 1U;
  g.Offsets1[g.Count1] = at;
  g.Count1 += (g.Bits1[key1 >> 6] >> (key1 & 63)) & 1U;
}

// The 32 windows of a word, cut from it (low) and the next one (high) with shifts known when
// compiled.
template <std::size_t... kAt>
__attribute__((target("bmi2"), always_inline)) inline void GatherWord(TPairGather& g, std::uint64_t low,
                                                                      std::uint64_t high, std::uint32_t offset,
                                                                      std::index_sequence<kAt...>) {
  (GatherWindow(g, kAt == 0 ? low : (low >> (2 * kAt)) | (high << (64 - 2 * kAt)),
                offset + static_cast<std::uint32_t>(kAt)),
   ...);
}

__attribute__((target("bmi2"))) void GatherEveryPair(const TSeedScan::TIndex& first, const TSeedScan::TIndex& second,
                                                     const TPackedTarget& target, std::int64_t block,
                                                     std::int64_t last, TBlockHits& hitsFirst,
                                                     TBlockHits& hitsSecond) {
  TPairGather g{first.CareCodes,          second.CareCodes,        first.Bits.data(), second.Bits.data(),
                hitsFirst.Offsets.data(), hitsSecond.Offsets.data(), hitsFirst.Count,  hitsSecond.Count};
  std::int64_t j = block;
  for (; j < last && (j & 31) != 0; ++j) GatherWindow(g, target.Codes(j), static_cast<std::uint32_t>(j - block));
  // Whole words while the next word's windows lie on the target too (Codes reads a word at a
  // multiple of 32 as it is stored).
  for (; j + 32 < last; j += 32)
    GatherWord(g, target.Codes(j), target.Codes(j + 32), static_cast<std::uint32_t>(j - block),
               std::make_index_sequence<32>());
  for (; j < last; ++j) GatherWindow(g, target.Codes(j), static_cast<std::uint32_t>(j - block));
  std::uint32_t* keys0 = hitsFirst.Keys.data();
  std::uint32_t* keys1 = hitsSecond.Keys.data();
  for (std::size_t k = hitsFirst.Count; k < g.Count0; ++k)
    keys0[k] = static_cast<std::uint32_t>(__builtin_ia32_pext_di(target.Codes(block + g.Offsets0[k]), g.Care0));
  for (std::size_t k = hitsSecond.Count; k < g.Count1; ++k)
    keys1[k] = static_cast<std::uint32_t>(__builtin_ia32_pext_di(target.Codes(block + g.Offsets1[k]), g.Care1));
  hitsFirst.Count = g.Count0;
  hitsSecond.Count = g.Count1;
}

// Two indexes of one step above 1, read at its multiples.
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
  const std::int64_t step = first.Step;
  std::size_t count0 = hitsFirst.Count;
  std::size_t count1 = hitsSecond.Count;
  for (std::int64_t j = FirstRead(block, step); j < last; j += step) {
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
    GatherEveryPair(first, second, target, block, last, hitsFirst, hitsSecond);
  else
    GatherKeyPairs(first, second, target, block, last, hitsFirst, hitsSecond);
}

bool FastGather() {
  // Some processors run the gather as a slow microcoded loop.
  static const bool fast =
      __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("znver1") && !__builtin_cpu_is("znver2");
  return fast;
}

}  // namespace dnasuite::seeds

#endif
