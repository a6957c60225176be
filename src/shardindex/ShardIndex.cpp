/*
 * Writes and reads a shard index: a line-based text form of a TShardIndex, plus the file stamps,
 * digests and shard ranges that go into one. FormatShardIndex writes the lines in a fixed order:
 * first line, status, settings, three digests, target files, probe and target counts with their
 * parts, header end, one line for each target block, an optional rows line, and end.
 * ParseShardIndex reads them back in that same order through TIndexReader, which consumes one
 * newline-terminated line per call and puts the line number in each error it throws. Besides the
 * syntax, the parser checks that the blocks chain from the header end to the recorded file end,
 * one for each target of the part. FirstRunDifference compares the settings and inputs of two
 * indexes.
 */
#include "shardindex/ShardIndex.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <tuple>
#include <utility>

namespace dnasuite {

namespace {

// The first line is this stem plus the format version, four blank-separated words, so
// ParseShardIndex can read it again as an ordinary line with Line(..., 4).
constexpr std::string_view kMagicStem = "zl5cmdl shard index ";
const std::string kMagic = std::string(kMagicStem) + std::to_string(kShardIndexVersion);

// A whole decimal number of digits only (no sign), within [0, max].
template <typename T>
std::optional<T> ParseCount(std::string_view text, T max = std::numeric_limits<T>::max()) {
  // A leading digit is required, so signs, a "+" and leading blanks are refused; from_chars must
  // also consume the whole text and stay within range. For example "007" gives 7, while "7x", ""
  // and a value that overflows T all give nullopt.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > max) return std::nullopt;
  return value;
}

// The words of a line, split at single blanks.
std::vector<std::string_view> Words(std::string_view line) {
  // Consecutive blanks give empty words and an empty line gives a single empty word, so words[0]
  // always exists; Line relies on this when it compares the keyword.
  std::vector<std::string_view> words;
  while (true) {
    const std::size_t blank = line.find(' ');
    words.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  return words;
}

// A value or path of free text on one line: backslashes and line ends escaped.
std::string Escaped(std::string_view text) {
  // Only backslash and newline are escaped, so the result never holds a line end and can sit on a
  // single index line; TIndexReader::Unescaped reverses exactly these two forms.
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') {
      result += "\\\\";
    } else if (c == '\n') {
      result += "\\n";
    } else {
      result += c;
    }
  }
  return result;
}

// Always 16 lowercase digits, most significant first, padded with zeros (for example 255 gives
// "00000000000000ff"); this is the only form TIndexReader::Digest accepts.
std::string Hex(std::uint64_t value) {
  std::string text(16, '0');
  for (std::size_t k = 16; k-- > 0; value >>= 4) text[k] = "0123456789abcdef"[value & 15];
  return text;
}

// Reads the index line by line, naming the line in its errors.
class TIndexReader {
 public:
  // Holds a view of the text that has not been read yet; the caller's buffer must outlive the
  // reader. FLine counts the lines taken so far.
  explicit TIndexReader(std::string_view text) : FText(text) {}

  // The words of the next line, which must start with keyword and have `count` words.
  std::vector<std::string_view> Line(std::string_view keyword, std::size_t count) {
    // This fails before FLine advances, so the error names the last line that was read. A final
    // line without '\n' is treated as cut short rather than accepted.
    if (FText.empty()) Fail("the index ends before its \"" + std::string(keyword) + "\" line");
    ++FLine;
    const std::size_t end = FText.find('\n');
    if (end == std::string_view::npos) Fail("the line has no line end (the index is cut short)");
    const std::string_view line = FText.substr(0, end);
    FText.remove_prefix(end + 1);
    std::vector<std::string_view> words = Words(line);
    // Both the keyword and the exact word count must match; the count includes the keyword, so
    // "status 1" is count 2.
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
  // The words of the next line up to `count` (keyword first), and the raw text after them: a
  // value or path that may hold blanks.
  std::pair<std::vector<std::string_view>, std::string_view> LineWithText(std::string_view keyword,
                                                                           std::size_t count) {
    // Each of the `count` words must be followed by a blank; what remains may be empty or may hold
    // blanks, so a path such as "a b" survives as text.
    if (FText.empty()) Fail("the index ends before its \"" + std::string(keyword) + "\" lines");
    ++FLine;
    const std::size_t end = FText.find('\n');
    if (end == std::string_view::npos) Fail("the line has no line end (the index is cut short)");
    std::string_view line = FText.substr(0, end);
    FText.remove_prefix(end + 1);
    std::vector<std::string_view> words;
    while (words.size() < count) {
      const std::size_t blank = line.find(' ');
      if (blank == std::string_view::npos)
        Fail("a \"" + std::string(keyword) + "\" line with " + std::to_string(count) + " words and a text expected");
      words.push_back(line.substr(0, blank));
      line.remove_prefix(blank + 1);
    }
    // The keyword is only checked after the split, so a line that is too short to split fails with
    // the word-count message instead.
    if (words[0] != keyword) Fail("a \"" + std::string(keyword) + "\" line expected");
    return {words, line};
  }
  // Free text as FormatShardIndex escapes it.
  std::string Unescaped(std::string_view text) const {
    std::string result;
    result.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] != '\\') {
        result += text[k];
        continue;
      }
      // A backslash at the very end sees '\0' and fails, just like one followed by any character
      // other than a backslash or "n".
      const char next = k + 1 < text.size() ? text[k + 1] : '\0';
      if (next != '\\' && next != 'n') Fail("a backslash stands before neither a backslash nor \"n\"");
      result += next == 'n' ? '\n' : '\\';
      ++k;
    }
    return result;
  }
  std::uint64_t Digest(std::string_view name) {
    const std::vector<std::string_view> words = Line("digest", 3);
    if (words[1] != name) Fail("the digest of the " + std::string(name) + " expected, found \"" + std::string(words[1]) + '"');
    std::uint64_t value = 0;
    const std::string_view hex = words[2];
    // from_chars in base 16 would also accept uppercase digits; the extra check rejects them, so
    // only text in Hex's form parses.
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (hex.size() != 16 || ec != std::errc() || end != hex.data() + hex.size() ||
        hex.find_first_not_of("0123456789abcdef") != std::string_view::npos)
      Fail("\"" + std::string(hex) + "\" is not a digest of 16 hexadecimal digits");
    return value;
  }
  // "<seconds>.<nanoseconds>", the seconds signed, the nanoseconds nine digits.
  std::pair<std::int64_t, std::int32_t> Time(std::string_view text) {
    // With no point, whole is the entire text and fraction is empty, so the nine-digit rule fails
    // it. from_chars accepts a leading '-', which allows times before the epoch.
    const std::size_t point = text.find('.');
    std::int64_t seconds = 0;
    const std::string_view whole = text.substr(0, point);
    const auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
    const bool wholeOk = !whole.empty() && whole[0] != '+' && ec == std::errc() && end == whole.data() + whole.size();
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!wholeOk || fraction.size() != 9) Fail("\"" + std::string(text) + "\" is not a time like 1700000000.123456789");
    // Number allows digits only, so "1700000000.12345678x" fails; nine digits are at most
    // 999999999, which fits int32.
    return {seconds, Number<std::int32_t>(fraction)};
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
    // Requiring 1 <= n <= c also rules out a count of 0, so ShardRange never divides by zero for a
    // parsed part.
    const auto c = Number<std::int32_t>(count);
    const auto n = Number<std::int32_t>(number);
    if (n < 1 || n > c) Fail("part " + std::string(number) + " of " + std::string(count) + " does not exist");
    return {n, c};
  }
  // Every parse error leaves through here as TShardIndexError, prefixed with the current line
  // number.
  [[noreturn]] void Fail(const std::string& what) const {
    throw TShardIndexError("line " + std::to_string(FLine) + ": " + what);
  }

 private:
  std::string_view FText;
  int FLine = 0;
};

}  // namespace

TFileStamp StampFile(const std::string& path) {
  TFileStamp stamp;
  stamp.Path = path;
  struct stat info {};
  // stat follows symbolic links. On failure the stamp keeps Found false, with zero size and time,
  // and only the path set.
  if (::stat(path.c_str(), &info) != 0) return stamp;
  stamp.Found = true;
  stamp.Size = static_cast<std::uint64_t>(info.st_size);
  // st_mtim gives the modification time to the nanosecond, split into seconds and nanoseconds.
  stamp.ModifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  stamp.ModifiedNanoseconds = static_cast<std::int32_t>(info.st_mtim.tv_nsec);
  return stamp;
}

std::string DescribeStamp(const TFileStamp& stamp) {
  if (!stamp.Found) return "not found";
  std::string text = std::to_string(stamp.Size) + " bytes, modified ";
  const auto seconds = static_cast<std::time_t>(stamp.ModifiedSeconds);
  std::tm utc{};
  char when[64];
  // gmtime_r fails for seconds outside what struct tm can hold; the text then falls back to the
  // raw second count followed by " s".
  if (::gmtime_r(&seconds, &utc) != nullptr && std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &utc) > 0) {
    text += when;
  } else {
    text += std::to_string(stamp.ModifiedSeconds) + " s";
  }
  std::string fraction = std::to_string(stamp.ModifiedNanoseconds);
  // The nanoseconds are zero-padded to nine digits: 1234 ns becomes ".000001234".
  return text + '.' + std::string(9 - std::min<std::size_t>(9, fraction.size()), '0') + fraction + " UTC";
}

void TDigest::Mix(std::string_view bytes) {
  constexpr std::uint64_t kPrime = 1099511628211ULL;
  // For each byte: xor it into the value, then multiply by the prime, wrapping modulo 2^64. The
  // result depends on both the byte order and the starting FValue.
  for (const char c : bytes) FValue = (FValue ^ static_cast<unsigned char>(c)) * kPrime;
}

TDigest& TDigest::Add(std::uint64_t number) {
  // The number is mixed as its 8 bytes, least significant first, so the digest does not depend on
  // the host's byte order.
  char bytes[8];
  for (char& b : bytes) {
    b = static_cast<char>(number & 0xff);
    number >>= 8;
  }
  Mix(std::string_view(bytes, sizeof bytes));
  return *this;
}

TDigest& TDigest::Add(std::string_view text) {
  // Mixing the length first keeps split points apart: "ab" then "c" gives a different digest from
  // "a" then "bc".
  Add(static_cast<std::uint64_t>(text.size()));
  Mix(text);
  return *this;
}

TItemRange ShardRange(TShardPart part, std::int64_t total) {
  // floor(n * total / Count) without forming n * total, which could overflow: with
  // total = whole * Count + rest it is whole * n + floor(rest * n / Count), and rest * n < 2^62.
  const auto at = [&](std::int64_t n) {
    const std::int64_t whole = total / part.Count;
    const std::int64_t rest = total % part.Count;
    return whole * n + rest * n / part.Count;
  };
  // For example, total 10 with Count 3: part 1 is [0,3), part 2 is [3,6), and part 3 is at(2)=6 to
  // at(3)=9+3/3=10, so [6,10). The larger parts come last, and the parts cover every item exactly
  // once. First is zero-based, so part 2 holds items 4 to 6.
  return {at(part.Number - 1), at(part.Number)};
}

std::optional<TShardPart> ParseShardPart(std::string_view text) {
  const std::size_t slash = text.find('/');
  // The form is "<number>/<count>", for example "2/3"; signs, blanks, 0/0 and 4/3 all give
  // nullopt.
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
  // The lines follow the order ParseShardIndex reads them in; adding or moving a line means
  // changing both functions and the version.
  text += kMagic;
  text += '\n';
  line({"status", index.Failed ? "1" : "0"});
  // Only the value is escaped. The name is written as it stands, and the parser takes it as the
  // word before the first blank.
  for (const TRunSetting& setting : index.Settings) line({"setting", setting.Name, Escaped(setting.Value)});
  line({"digest", "probes", Hex(index.ProbesDigest)});
  line({"digest", "targetlist", Hex(index.TargetListDigest)});
  line({"digest", "energy", Hex(index.EnergyDigest)});
  for (const TFileStamp& file : index.TargetFiles) {
    if (!file.Found) {
      // A file that was not found is written as "none" in place of its size and time; the parser
      // tells the two forms apart by that word.
      line({"file", "none", Escaped(file.Path)});
      continue;
    }
    std::string fraction = to_string(file.ModifiedNanoseconds);
    // Padding the nanoseconds to nine digits is required: TIndexReader::Time refuses any other
    // width.
    fraction.insert(0, 9 - std::min<std::size_t>(9, fraction.size()), '0');
    line({"file", to_string(file.Size), to_string(file.ModifiedSeconds) + '.' + fraction, Escaped(file.Path)});
  }
  line({"probes", to_string(index.Probes), "part", to_string(index.ProbePart.Number),
        to_string(index.ProbePart.Count)});
  line({"targets", to_string(index.Targets), "part", to_string(index.TargetPart.Number),
        to_string(index.TargetPart.Count)});
  line({"header", to_string(index.HeaderEnd)});
  for (const TBlockSpan& block : index.Blocks)
    line({"target", to_string(block.Target), to_string(block.BlockStart), to_string(block.RecordsStart),
          to_string(block.BlockEnd)});
  // The rows line is written only when Rows is nonzero, and the parser refuses a rows line holding
  // 0.
  if (index.Rows != 0) line({"rows", to_string(index.Rows)});
  line({"end", to_string(index.FileSize)});
  return text;
}

TShardIndex ParseShardIndex(std::string_view text) {
  TIndexReader reader(text);
  TShardIndex index;
  const std::string_view first = text.substr(0, text.find('\n'));
  if (first != kMagic) {
    // An index of another version cannot be read as this one: its part is written again.
    const std::optional<int> version =
        first.starts_with(kMagicStem) ? ParseCount<int>(first.substr(kMagicStem.size())) : std::nullopt;
    if (version && *version < kShardIndexVersion)
      throw TShardIndexError("line 1: an index of version " + std::to_string(*version) +
                             ", written by an earlier zl5cmdl, which does not record the run's settings and "
                             "inputs: run this part again with this zl5cmdl to write its index anew");
    if (version)
      throw TShardIndexError("line 1: an index of version " + std::to_string(*version) +
                             ", written by a later zl5cmdl than this zlmerge (version " +
                             std::to_string(kShardIndexVersion) +
                             "): merge with that version's zlmerge, or run this part again with this zl5cmdl");
    throw TShardIndexError("line 1: not a zl5cmdl shard index (\"" + kMagic + "\" expected)");
  }
  reader.Line("zl5cmdl", 4);
  // The status must be 0 or 1 (the max of 1), and only 1 means that the part failed.
  index.Failed = reader.Number<int>(reader.Line("status", 2)[1], 1) == 1;
  while (reader.PeekKeyword() == "setting") {
    const auto [words, value] = reader.LineWithText("setting", 2);
    if (words[1].empty()) reader.Fail("a setting without a name");
    index.Settings.push_back({std::string(words[1]), reader.Unescaped(value)});
  }
  index.ProbesDigest = reader.Digest("probes");
  index.TargetListDigest = reader.Digest("targetlist");
  index.EnergyDigest = reader.Digest("energy");
  while (reader.PeekKeyword() == "file") {
    const auto [words, rest] = reader.LineWithText("file", 2);
    TFileStamp file;
    if (words[1] == "none") {
      file.Path = reader.Unescaped(rest);
    } else {
      file.Found = true;
      file.Size = reader.Number<std::uint64_t>(words[1]);
      const std::size_t blank = rest.find(' ');
      if (blank == std::string_view::npos) reader.Fail("a \"file\" line without a path");
      // The word after the size is the time; the rest of the line after the next blank is the
      // escaped path.
      std::tie(file.ModifiedSeconds, file.ModifiedNanoseconds) = reader.Time(rest.substr(0, blank));
      file.Path = reader.Unescaped(rest.substr(blank + 1));
    }
    index.TargetFiles.push_back(std::move(file));
  }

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
  // at follows the byte offset where the next block must start: the header end at first, then each
  // block's end, and the rows after that.
  std::uint64_t at = index.HeaderEnd;
  // Targets are numbered from 1. For example, Targets 10 with part 2 of 3 gives the range [3,6),
  // so the blocks must be targets 4, 5 and 6, in order.
  std::int64_t expected = targets.First + 1;
  while (reader.PeekKeyword() == "target") {
    words = reader.Line("target", 5);
    TBlockSpan block;
    block.Target = reader.Number<std::int64_t>(words[1]);
    block.BlockStart = reader.Number<std::uint64_t>(words[2]);
    block.RecordsStart = reader.Number<std::uint64_t>(words[3]);
    block.BlockEnd = reader.Number<std::uint64_t>(words[4]);
    // expected > targets.End catches a block beyond the part's last target even when its number
    // follows on.
    if (block.Target != expected || expected > targets.End)
      reader.Fail("target " + std::to_string(block.Target) + " is not the next target of part " +
                  std::to_string(index.TargetPart.Number) + " of " + std::to_string(index.TargetPart.Count) +
                  " (targets " + std::to_string(targets.First + 1) + " to " + std::to_string(targets.End) + ")");
    // The blocks must touch without gaps and with no offset going back: BlockStart equals the
    // previous end, and BlockStart <= RecordsStart <= BlockEnd.
    if (block.BlockStart != at || block.RecordsStart < block.BlockStart || block.BlockEnd < block.RecordsStart)
      reader.Fail("the block of target " + std::to_string(block.Target) + " does not follow the one before it");
    at = block.BlockEnd;
    ++expected;
    index.Blocks.push_back(block);
  }
  if (reader.PeekKeyword() == "rows") {
    index.Rows = reader.Number<std::uint64_t>(reader.Line("rows", 2)[1]);
    // This check is made before the addition so that at cannot wrap around.
    if (index.Rows == 0 || index.Rows > std::numeric_limits<std::uint64_t>::max() - at)
      reader.Fail("the rows' size is not that of rows after the blocks");
    at += index.Rows;
  }
  // Any line but a target's must be the last; it stands where a missing target would.
  index.FileSize = reader.Number<std::uint64_t>(reader.Line("end", 2)[1]);
  if (expected != targets.End + 1)
    reader.Fail("target " + std::to_string(expected) + " is missing (the part holds targets " +
                std::to_string(targets.First + 1) + " to " + std::to_string(targets.End) + ")");
  // The recorded size must equal the end of the last block plus the rows; with no blocks and no
  // rows, that is the header end.
  if (index.FileSize != at) reader.Fail("the file's end is not where its last block ends");
  if (!reader.AtEnd()) reader.Fail("text follows the \"end\" line");
  return index;
}

std::optional<TRunDifference> FirstRunDifference(const TShardIndex& first, const TShardIndex& second) {
  const auto names = [](const TShardIndex& index) {
    std::string text;
    // This lists the names as "-a, -b", or "none" when there are no settings; it is used only to
    // report a change in the list.
    for (const TRunSetting& setting : index.Settings) text += (text.empty() ? "-" : ", -") + setting.Name;
    return text.empty() ? std::string("none") : text;
  };
  const std::size_t settings = std::max(first.Settings.size(), second.Settings.size());
  // The settings are compared in order: any difference in count or name reports the whole list,
  // and otherwise the first differing value is reported under its name.
  for (std::size_t k = 0; k < settings; ++k) {
    if (k >= first.Settings.size() || k >= second.Settings.size() ||
        first.Settings[k].Name != second.Settings[k].Name)
      return TRunDifference{"the list of settings", names(first), names(second)};
    if (first.Settings[k].Value != second.Settings[k].Value)
      return TRunDifference{"-" + first.Settings[k].Name, first.Settings[k].Value, second.Settings[k].Value};
  }
  // The checks run in a fixed order and return the first difference found; the status, parts,
  // counts and blocks are never compared.
  if (first.ProbesDigest != second.ProbesDigest)
    return TRunDifference{"the digest of the probes read from the probe file", Hex(first.ProbesDigest),
                          Hex(second.ProbesDigest)};
  if (first.TargetListDigest != second.TargetListDigest)
    return TRunDifference{"the digest of the entries of the target list", Hex(first.TargetListDigest),
                          Hex(second.TargetListDigest)};
  if (first.EnergyDigest != second.EnergyDigest)
    return TRunDifference{"the digest of the energy files", Hex(first.EnergyDigest), Hex(second.EnergyDigest)};
  if (first.TargetFiles.size() != second.TargetFiles.size())
    return TRunDifference{"the number of target files", std::to_string(first.TargetFiles.size()),
                          std::to_string(second.TargetFiles.size())};
  for (std::size_t k = 0; k < first.TargetFiles.size(); ++k) {
    const TFileStamp& a = first.TargetFiles[k];
    const TFileStamp& b = second.TargetFiles[k];
    // A file in a different place in the list is reported by position; a matching path with a
    // different stamp is described with size and time.
    if (a.Path != b.Path)
      return TRunDifference{"target file " + std::to_string(k + 1) + " of the list", a.Path, b.Path};
    if (a != b) return TRunDifference{"the target file " + a.Path, DescribeStamp(a), DescribeStamp(b)};
  }
  return std::nullopt;
}

}  // namespace dnasuite
