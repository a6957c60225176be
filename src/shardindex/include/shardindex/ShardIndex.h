// Shards of a zl5cmdl run and the block index that lets their results files be merged.
//
// A run can be split into parts that search a contiguous run of the probes against a
// contiguous run of the targets. Each part writes a results file with the whole run's header
// and the blocks of its targets, holding the records of its probes only; its block index says
// where, byte by byte, the header ends and each target block's lines and records lie, so the
// parts can be put back together without reading the results text itself (a title line may
// look like anything). It also records the run's settings and inputs, so that parts of
// different runs are told apart where their results text does not show it.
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

// A setting of the run: a parameter's name (without its "-") and its value as the run took it.
struct TRunSetting {
  std::string Name;
  std::string Value;
  friend bool operator==(const TRunSetting&, const TRunSetting&) = default;
};

// A target file as a run found it before its search: its size and last modification, or
// Found false when it could not be looked at.
struct TFileStamp {
  std::string Path;
  bool Found = false;
  std::uint64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;     // since 1970-01-01 00:00 UTC (negative before it)
  std::int32_t ModifiedNanoseconds = 0;  // 0 to 999999999
  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The stamp of the file at path, as the system reports it now.
TFileStamp StampFile(const std::string& path);

// "1234 bytes, modified 2024-05-01 12:00:00.123456789 UTC", or "not found".
std::string DescribeStamp(const TFileStamp& stamp);

// A 64-bit digest (FNV-1a) of a sequence of texts: enough to tell an edited input from the
// one a run read, not meant to withstand a forgery. Each text counts with its length, so
// {"ab", "c"} and {"a", "bc"} differ.
class TDigest {
 public:
  TDigest& Add(std::string_view text);
  TDigest& Add(std::uint64_t number);
  std::uint64_t Value() const { return FValue; }

 private:
  void Mix(std::string_view bytes);
  std::uint64_t FValue = 14695981039346656037ULL;
};

// The block index of one shard's results file, and what makes its run the run it is: parts
// whose records differ are parts of different runs, even where their results look alike.
struct TShardIndex {
  bool Failed = false;  // the run ended with status 1 (an input or a target could not be read)
  std::vector<TRunSetting> Settings;  // every setting of the run but how and where this part runs
  std::uint64_t ProbesDigest = 0;      // the probes read (sequences and names, in order)
  std::uint64_t TargetListDigest = 0;  // the entries of the target list, in order
  std::uint64_t EnergyDigest = 0;      // the contents of the two energy files
  std::vector<TFileStamp> TargetFiles;  // every file of the target list, in list order

  std::int64_t Probes = 0;   // probes of the whole run
  TShardPart ProbePart;
  std::int64_t Targets = 0;  // targets of the whole run
  TShardPart TargetPart;
  std::uint64_t HeaderEnd = 0;  // the header is bytes [0, HeaderEnd)
  std::vector<TBlockSpan> Blocks;  // the part's targets, in run order
  // Bytes after the last block (the summary format's row per probe, written once every
  // target is searched); the blocks are then empty.
  std::uint64_t Rows = 0;
  std::uint64_t FileSize = 0;   // the results file's size when complete
  friend bool operator==(const TShardIndex&, const TShardIndex&) = default;
};

// An index text that does not read as a complete, consistent block index; the message says
// which line and what is wrong.
class TShardIndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The version of the index text that FormatShardIndex writes and ParseShardIndex reads.
inline constexpr int kShardIndexVersion = 2;

// The index as text (LF line ends):
//   zl5cmdl shard index 2
//   status <0 or 1>
//   setting <name> <value>                         (one line per setting, in table order)
//   digest probes <16 hex digits>
//   digest targetlist <16 hex digits>
//   digest energy <16 hex digits>
//   file <size> <seconds>.<nanoseconds> <path>     (one line per target file; "file none
//                                                   <path>" for one not found)
//   probes <total> part <n> <c>
//   targets <total> part <n> <c>
//   header <end>
//   target <t> <block start> <records start> <block end>     (one line per target of the part)
//   rows <bytes>                                   (only when Rows is not 0)
//   end <file size>
// A value or a path runs to the end of its line, with "\\" written for a backslash and "\n"
// for a line end.
std::string FormatShardIndex(const TShardIndex& index);

// Reads an index text written by FormatShardIndex and checks it: the parts lie within their
// counts, the targets are exactly those of the target part in order, and the spans (and the
// rows after them) follow one another from the header's end to the file's end. Throws TShardIndexError otherwise; an index
// of another version is refused as such, saying to write it again.
TShardIndex ParseShardIndex(std::string_view text);

// Where two parts' records of their runs first differ: what (a setting, an input, a file) and
// its value in each. The block layouts are not compared.
struct TRunDifference {
  std::string What;
  std::string First;
  std::string Second;
};
std::optional<TRunDifference> FirstRunDifference(const TShardIndex& first, const TShardIndex& second);

}  // namespace dnasuite
