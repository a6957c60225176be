// The seed hits of a block of the target, read window by window; on processors with a fast
// bit-gather instruction, by SeedHitsBmi2.cpp.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "SeedIndex.h"

namespace dnasuite::seeds {

namespace {

void CollectPortable(const TSeedScan::TIndex& index, const TPackedTarget& target, std::int64_t block,
                     std::int64_t from, std::int64_t last, TBlockHits& hits) {
  std::size_t count = hits.Count;
  for (std::int64_t j = FirstRead(from, index.Step); j < last; j += index.Step) {
    const std::uint32_t key = index.Key(target.Codes(j));
    hits.Offsets[count] = static_cast<std::uint32_t>(j - block);
    hits.Keys[count] = key;
    count += index.Held(key) ? 1 : 0;
  }
  hits.Count = count;
}

}  // namespace

// The hits of every index in the windows block..end-1 that lie wholly on the n-base target.
void CollectHits(const std::vector<TSeedScan::TIndex>& indexes, const TPackedTarget& target,
                 std::int64_t block, std::int64_t end, std::vector<TBlockHits>& hits) {
  const std::int64_t n = target.Length();
  for (TBlockHits& h : hits) h.Count = 0;
  std::size_t i = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (FastGather()) {
    while (i < indexes.size()) {
      const std::int64_t last0 = std::min(end, n - indexes[i].Span + 1);
      if (i + 1 == indexes.size() || indexes[i + 1].Step != indexes[i].Step) {
        CollectGather(indexes[i], target, block, block, last0, hits[i]);
        ++i;
        continue;
      }
      const std::int64_t last1 = std::min(end, n - indexes[i + 1].Span + 1);
      const std::int64_t both = std::min(last0, last1);
      CollectGatherPair(indexes[i], indexes[i + 1], target, block, both, hits[i], hits[i + 1]);
      CollectGather(indexes[i], target, block, std::max(both, block), last0, hits[i]);
      CollectGather(indexes[i + 1], target, block, std::max(both, block), last1, hits[i + 1]);
      i += 2;
    }
    return;
  }
#endif
  for (; i < indexes.size(); ++i)
    CollectPortable(indexes[i], target, block, block, std::min(end, n - indexes[i].Span + 1), hits[i]);
}

}  // namespace dnasuite::seeds
