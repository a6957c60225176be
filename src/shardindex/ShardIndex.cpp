#include "shardindex/ShardIndex.h"

#include <charconv>
#include <initializer_list>
#include <limits>
#include <system_error>

namespace dnasuite {

namespace {

constexpr std::string_view kMagic = "zl5cmdl shard index 1";

// A whole decimal number of digits only (no sign), within [0, max].
template <typename T>
std::optional<T> ParseCount(std::string_view text, T max = std::numeric_limits<T>::max()) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > max) return std::nullopt;
  return value;
}

// The words of a line, split at single blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (true) {
    const std::size_t blank = line.find(' ');
    words.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  return words;
}

// Reads the index line by line, naming the line in its errors.
class TIndexReader {
 public:
  explicit TIndexReader(std::string_view text) : FText(text) {}

  // The words of the next line, which must start with keyword and have `count` words.
  std::vector<std::string_view> Line(std::string_view keyword, std::size_t count) {
    if (FText.empty()) Fail("the index ends before its \"" + std::string(keyword) + "\" line");
    ++FLine;
    const std::size_t end = FText.find('\n');
    if (end == std::string_view::npos) Fail("the line has no line end (the index is cut short)");
    const std::string_view line = FText.substr(0, end);
    FText.remove_prefix(end + 1);
    std::vector<std::string_view> words = Words(line);
    if (words[0] != keyword || words.size() != count) {
      std::string what = "a \"";
      what += keyword;
      what += "\" line with ";
      what += std::to_string(count - 1);
      what += " values expected, found \"";
      what += line;
      what += '"';
      Fail(what);
    }
    return words;
  }
  // The keyword of the next line, without taking it.
  std::string_view PeekKeyword() const { return FText.substr(0, FText.find_first_of(" \n")); }
  bool AtEnd() const { return FText.empty(); }
  int LineNumber() const { return FLine; }

  template <typename T>
  T Number(std::string_view word, T max = std::numeric_limits<T>::max()) {
    const std::optional<T> value = ParseCount<T>(word, max);
    if (!value) Fail("\"" + std::string(word) + "\" is not a whole number in range");
    return *value;
  }
  TShardPart Part(std::string_view number, std::string_view count) {
    const auto c = Number<std::int32_t>(count);
    const auto n = Number<std::int32_t>(number);
    if (n < 1 || n > c) Fail("part " + std::string(number) + " of " + std::string(count) + " does not exist");
    return {n, c};
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw TShardIndexError("line " + std::to_string(FLine) + ": " + what);
  }

 private:
  std::string_view FText;
  int FLine = 0;
};

}  // namespace

TItemRange ShardRange(TShardPart part, std::int64_t total) {
  // floor(n * total / Count) without forming n * total, which could overflow: with
  // total = whole * Count + rest it is whole * n + floor(rest * n / Count), and rest * n < 2^62.
  const auto at = [&](std::int64_t n) {
    const std::int64_t whole = total / part.Count;
    const std::int64_t rest = total % part.Count;
    return whole * n + rest * n / part.Count;
  };
  return {at(part.Number - 1), at(part.Number)};
}

std::optional<TShardPart> ParseShardPart(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto number = ParseCount<std::int32_t>(text.substr(0, slash));
  const auto count = ParseCount<std::int32_t>(text.substr(slash + 1));
  if (!number || !count || *number < 1 || *number > *count) return std::nullopt;
  return TShardPart{*number, *count};
}

std::string FormatShardIndex(const TShardIndex& index) {
  std::string text;
  // Each line is its words joined by single blanks.
  const auto line = [&text](std::initializer_list<std::string> words) {
    bool first = true;
    for (const std::string& word : words) {
      if (!first) text += ' ';
      text += word;
      first = false;
    }
    text += '\n';
  };
  using std::to_string;
  text += kMagic;
  text += '\n';
  line({"probes", to_string(index.Probes), "part", to_string(index.ProbePart.Number),
        to_string(index.ProbePart.Count)});
  line({"targets", to_string(index.Targets), "part", to_string(index.TargetPart.Number),
        to_string(index.TargetPart.Count)});
  line({"header", to_string(index.HeaderEnd)});
  for (const TBlockSpan& block : index.Blocks)
    line({"target", to_string(block.Target), to_string(block.BlockStart), to_string(block.RecordsStart),
          to_string(block.BlockEnd)});
  line({"end", to_string(index.FileSize)});
  return text;
}

TShardIndex ParseShardIndex(std::string_view text) {
  TIndexReader reader(text);
  TShardIndex index;
  if (text.substr(0, text.find('\n')) != kMagic)
    throw TShardIndexError("line 1: not a zl5cmdl shard index (\"" + std::string(kMagic) + "\" expected)");
  reader.Line("zl5cmdl", 4);

  std::vector<std::string_view> words = reader.Line("probes", 5);
  index.Probes = reader.Number<std::int64_t>(words[1]);
  if (words[2] != "part") reader.Fail("\"part\" expected");
  index.ProbePart = reader.Part(words[3], words[4]);
  words = reader.Line("targets", 5);
  index.Targets = reader.Number<std::int64_t>(words[1]);
  if (words[2] != "part") reader.Fail("\"part\" expected");
  index.TargetPart = reader.Part(words[3], words[4]);
  index.HeaderEnd = reader.Number<std::uint64_t>(reader.Line("header", 2)[1]);

  // Each block starts where the one before it ended; the first where the header ends.
  const TItemRange targets = ShardRange(index.TargetPart, index.Targets);
  std::uint64_t at = index.HeaderEnd;
  std::int64_t expected = targets.First + 1;
  while (reader.PeekKeyword() == "target") {
    words = reader.Line("target", 5);
    TBlockSpan block;
    block.Target = reader.Number<std::int64_t>(words[1]);
    block.BlockStart = reader.Number<std::uint64_t>(words[2]);
    block.RecordsStart = reader.Number<std::uint64_t>(words[3]);
    block.BlockEnd = reader.Number<std::uint64_t>(words[4]);
    if (block.Target != expected || expected > targets.End)
      reader.Fail("target " + std::to_string(block.Target) + " is not the next target of part " +
                  std::to_string(index.TargetPart.Number) + " of " + std::to_string(index.TargetPart.Count) +
                  " (targets " + std::to_string(targets.First + 1) + " to " + std::to_string(targets.End) + ")");
    if (block.BlockStart != at || block.RecordsStart < block.BlockStart || block.BlockEnd < block.RecordsStart)
      reader.Fail("the block of target " + std::to_string(block.Target) + " does not follow the one before it");
    at = block.BlockEnd;
    ++expected;
    index.Blocks.push_back(block);
  }
  // Any line but a target's must be the last; it stands where a missing target would.
  index.FileSize = reader.Number<std::uint64_t>(reader.Line("end", 2)[1]);
  if (expected != targets.End + 1)
    reader.Fail("target " + std::to_string(expected) + " is missing (the part holds targets " +
                std::to_string(targets.First + 1) + " to " + std::to_string(targets.End) + ")");
  if (index.FileSize != at) reader.Fail("the file's end is not where its last block ends");
  if (!reader.AtEnd()) reader.Fail("text follows the \"end\" line");
  return index;
}

}  // namespace dnasuite
