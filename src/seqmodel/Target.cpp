#include "seqmodel/Target.h"

#include <algorithm>
#include <deque>
#include <new>
#include <string_view>

#include "seqmodel/SequenceReader.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

void ReserveForFile(const TSequenceReader& reader, std::string& text) {
  const auto wanted = std::min<std::uint64_t>(reader.SizeHint(), static_cast<std::uint64_t>(reader.MaxLength()));
  if (text.capacity() - text.size() >= wanted) return;
  try {
    text.reserve(text.size() + static_cast<std::size_t>(wanted));
  } catch (const std::bad_alloc&) {
    return;
  }
  // The reserved room is written once, front to back, as the file is read: large pages
  // map a chromosome in a few hundred faults instead of tens of thousands.
  AdviseLargePages(text.data() + text.size(), text.capacity() - text.size());
}

namespace {

// Packs a record as it is read. A long record of a one-record file is read by several
// threads, each packing its own stretch of lines: the first straight onto the target, each
// other one into the target's memory above, past where the parts before it can reach (a base
// per byte at most), from where its codes move down into place when it is joined.
class TPackSink final : public TPartedSink {
 public:
  explicit TPackSink(TPackedTarget& target) : FTarget(target) {}
  void Append(std::string_view bases) override { FTarget.Append(bases); }
  TBaseSink& Part(std::size_t k, std::int64_t bytes) override {
    if (k == 0) {
      FReach = bytes;
      return *this;
    }
    while (FParts.size() < k) FParts.emplace_back();
    const std::int64_t at = (FReach + 64 + 63) / 64 * 64;
    FTarget.Reserve(at + bytes + 64);
    FParts[k - 1].At = at;
    FParts[k - 1].Room = bytes;
    FReach = at + bytes;
    // Room asked for later may have moved the target: the parts settle their places again.
    for (std::size_t p = 0; p < k; ++p) FParts[p].Packed = TPackedTarget::PartOf(FTarget, FParts[p].At, FParts[p].Room);
    return FParts[k - 1];
  }
  void Join(std::size_t k, std::string_view gap) override {
    FTarget.Append(gap);
    if (k > 0) FTarget.Append(FParts[k - 1].Packed);
  }

 private:
  struct TPart final : TBaseSink {
    void Append(std::string_view bases) override { Packed.Append(bases); }
    TPackedTarget Packed;
    std::int64_t At = 0;
    std::int64_t Room = 0;
  };
  TPackedTarget& FTarget;
  std::int64_t FReach = 0;   // past every position the parts so far can fill
  std::deque<TPart> FParts;  // parts 1, 2, ...: their places never move
};

}  // namespace

TRecordStatus TTarget::Load(TSequenceReader& reader, std::int32_t threads) {
  if (WithText) {
    ReserveForFile(reader, Text);
    TTextSink bases(Text);
    return reader.Next(Name, bases);
  }
  TPackSink bases(Packed);
  return reader.Next(Name, bases, threads);
}

}  // namespace dnasuite
