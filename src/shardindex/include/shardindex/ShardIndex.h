// Shards of a zl5cmdl run and the block index that lets their results files be merged.
//
// A run can be split into parts that search a contiguous run of the probes against a
// contiguous run of the targets. Each part writes a results file with the whole run's header
// and the blocks of its targets, holding the records of its probes only; its block index says
// where, byte by byte, the header ends and each target block's lines and records lie, so the
// parts can be put back together without reading the results text itself (a title line may
// look like anything).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite {

// Part Number (1-based) of Count equal parts.
struct TShardPart {
  std::int32_t Number = 1;
  std::int32_t Count = 1;
  friend bool operator==(const TShardPart&, const TShardPart&) = default;
};

// A half-open run [First, End) of 0-based item numbers.
struct TItemRange {
  std::int64_t First = 0;
  std::int64_t End = 0;
  bool Contains(std::int64_t item) const { return item >= First && item < End; }
  friend bool operator==(const TItemRange&, const TItemRange&) = default;
};

// The items of part `part` when `total` items are cut into part.Count contiguous runs whose
// sizes differ by at most one, in order: [floor((n-1)*total/c), floor(n*total/c)).
TItemRange ShardRange(TShardPart part, std::int64_t total);

// "n/c" with whole numbers 1 <= n <= c <= 2147483647 (no sign, no blanks); nullopt otherwise.
std::optional<TShardPart> ParseShardPart(std::string_view text);

// Where one target's block lies in a results file, as byte offsets from the file's start:
// its opening lines (title, length, path; none in the table format) from BlockStart to
// RecordsStart, then its records (or table rows) up to BlockEnd.
struct TBlockSpan {
  std::int64_t Target = 0;  // 1-based number of the target in the whole run
  std::uint64_t BlockStart = 0;
  std::uint64_t RecordsStart = 0;
  std::uint64_t BlockEnd = 0;
  friend bool operator==(const TBlockSpan&, const TBlockSpan&) = default;
};

// The block index of one shard's results file.
struct TShardIndex {
  std::int64_t Probes = 0;   // probes of the whole run
  TShardPart ProbePart;
  std::int64_t Targets = 0;  // targets of the whole run
  TShardPart TargetPart;
  std::uint64_t HeaderEnd = 0;  // the header is bytes [0, HeaderEnd)
  std::vector<TBlockSpan> Blocks;  // the part's targets, in run order
  std::uint64_t FileSize = 0;   // the results file's size when complete
  friend bool operator==(const TShardIndex&, const TShardIndex&) = default;
};

// An index text that does not read as a complete, consistent block index; the message says
// which line and what is wrong.
class TShardIndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The index as text (LF line ends):
//   zl5cmdl shard index 1
//   probes <total> part <n> <c>
//   targets <total> part <n> <c>
//   header <end>
//   target <t> <block start> <records start> <block end>     (one line per target of the part)
//   end <file size>
std::string FormatShardIndex(const TShardIndex& index);

// Reads an index text written by FormatShardIndex and checks it: the parts lie within their
// counts, the targets are exactly those of the target part in order, and the spans follow one
// another from the header's end to the file's end. Throws TShardIndexError otherwise.
TShardIndex ParseShardIndex(std::string_view text);

}  // namespace dnasuite
