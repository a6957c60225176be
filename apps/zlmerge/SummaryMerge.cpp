/*
 * Merges one probe's summary rows from the target parts of a run into the single row the whole run
 * would write. IsSummaryHeader recognises the format, a TSummaryMerge built from that header fixes
 * the column count, and each Merge call splits the rows into the reused FFields, checks that they
 * agree, sums the counts and picks best_dG and second_dG. Merged values are copied as text,
 * keeping the form they were written in.
 */
#include "SummaryMerge.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace dnasuite {

namespace {

// The columns every summary row has, whatever its mismatch counts: probe_index, probe_name,
// probe, sites, targets before the counts; best_dG, best_target, best_strand, best_start,
// best_Tm, second_dG after them.
constexpr std::string_view kLeadColumns = "probe_index\tprobe_name\tprobe\tsites\ttargets\t";
// kLead counts the columns before the mismatch counts and kTail those after them; a header with no
// mismatch columns has exactly kLead + kTail = 11 columns.
constexpr std::size_t kLead = 5;
constexpr std::size_t kTail = 6;

// Splits at every tab and keeps empty fields: "a\t\tb" gives three fields, and text without a tab
// gives one.
void SplitTabs(std::string_view text, std::vector<std::string_view>& fields) {
  fields.clear();
  for (;;) {
    const std::size_t end = text.find('\t');
    fields.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

std::optional<std::int64_t> ParseCount(std::string_view text) {
  std::int64_t value = 0;
  // Only plain digits count: a sign, a space or an empty field is refused, and from_chars then
  // refuses values beyond the int64 range.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseEnergy(std::string_view text) {
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars refuses a leading plus sign but accepts infinities; NaN is refused so that the
  // comparisons below stay ordered.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || std::isnan(value))
    return std::nullopt;
  return value;
}

void AppendNumber(std::string& out, std::int64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

bool IsSummaryHeader(std::string_view header) {
  return header.starts_with(kLeadColumns) && header.find('\n') == header.size() - 1 &&
         static_cast<std::size_t>(std::count(header.begin(), header.end(), '\t')) + 1 >= kLead + kTail;
}

TSummaryMerge::TSummaryMerge(std::string_view header) {
  if (header.ends_with('\n')) header.remove_suffix(1);
  FColumns = static_cast<std::size_t>(std::count(header.begin(), header.end(), '\t')) + 1;
}

void TSummaryMerge::Merge(std::span<const std::string_view> rows, std::int64_t probe, std::string& merged) {
  const std::string number = std::to_string(probe);
  const auto fail = [&](std::size_t part, const std::string& what) {
    throw TSummaryRowError(part, "the row of probe " + number + " " + what);
  };
  FFields.resize(rows.size());
  for (std::size_t t = 0; t < rows.size(); ++t) {
    SplitTabs(rows[t], FFields[t]);
    if (FFields[t].size() != FColumns)
      fail(t, "has " + std::to_string(FFields[t].size()) + " columns where the header has " +
                  std::to_string(FColumns));
    // The first column must be the probe number as decimal text, so a part that skipped or
    // reordered a probe is reported by its place in rows.
    if (FFields[t][0] != number) fail(t, "is missing (the row of probe " + std::string(FFields[t][0]) + " is there)");
  }
  // Every target part holds the row of every probe of its probe part: the probe itself (its
  // name and letters) is the same in each.
  const std::vector<std::string_view>& lead = FFields.front();
  for (std::size_t t = 1; t < rows.size(); ++t)
    if (!std::equal(lead.begin(), lead.begin() + 3, FFields[t].begin()))
      fail(t, "names another probe than in the first target part: they are not parts of one run");
  // A control probe's row says nothing of any target: the same in every part.
  const bool control = lead[4] == ".";
  for (std::size_t t = 1; t < rows.size(); ++t)
    if ((FFields[t][4] == ".") != control || (control && rows[t] != rows[0]))
      fail(t, "is a control probe's in one part and not in another");
  if (control) {
    merged.assign(rows[0]);
    return;
  }

  // With 11 columns, counts is 5: columns 3 and 4 are summed, best_dG to best_Tm are columns 5 to
  // 9, and second_dG is column 10.
  const std::size_t counts = FColumns - kTail;  // sites, targets and the mismatch counts: [3, counts)
  const std::size_t bestColumn = counts;
  const std::size_t secondColumn = FColumns - 1;
  std::vector<std::int64_t> sums(counts, 0);
  std::optional<std::size_t> best;  // the part of the most stable site
  double bestValue = 0.0;
  for (std::size_t t = 0; t < rows.size(); ++t) {
    const std::vector<std::string_view>& fields = FFields[t];
    for (std::size_t c = 3; c < counts; ++c) {
      const std::optional<std::int64_t> value = ParseCount(fields[c]);
      if (!value) fail(t, "has a count that is not a whole number: \"" + std::string(fields[c]) + "\"");
      // Checked before adding, so a sum beyond the int64 maximum fails instead of overflowing.
      if (*value > std::numeric_limits<std::int64_t>::max() - sums[c]) fail(t, "has counts too large to add");
      sums[c] += *value;
    }
    const bool none = fields[bestColumn] == ".";
    // A part whose sites column is "0" must have "." as best_dG, and a part with any other sites
    // text must have a value.
    if (none != (fields[3] == "0")) fail(t, "has a most stable site without sites, or sites without one");
    if (none) continue;
    const std::optional<double> value = ParseEnergy(fields[bestColumn]);
    if (!value) fail(t, "has a best_dG that is not a free energy: \"" + std::string(fields[bestColumn]) + "\"");
    // The strict < keeps the earliest part among equal best_dG values.
    if (!best || *value < bestValue) {
      best = t;
      bestValue = *value;
    }
  }
  // The lowest of the others: every part's best but the one taken, and every part's second,
  // in the order the whole run meets them.
  std::optional<std::string_view> second;
  double secondValue = 0.0;
  const auto consider = [&](std::size_t t, std::size_t column) {
    const std::string_view text = FFields[t][column];
    if (text == ".") return;
    const std::optional<double> value = ParseEnergy(text);
    if (!value) fail(t, "has a free energy that is not one: \"" + std::string(text) + "\"");
    if (!second || *value < secondValue) {
      second = text;
      secondValue = *value;
    }
  };
  for (std::size_t t = 0; t < rows.size(); ++t) {
    // Only the chosen part skips its best_dG, and every second_dG is considered. Within a part the
    // best column comes before the second, so among equal values the earlier text is kept.
    if (t != best) consider(t, bestColumn);
    consider(t, secondColumn);
  }

  // Copies the first three fields and the two tabs between them: for "7\tp7\tACGT" that is 1+2+4+2
  // = 9 characters.
  merged.assign(rows[0].substr(0, lead[0].size() + lead[1].size() + lead[2].size() + 2));
  for (std::size_t c = 3; c < counts; ++c) {
    merged += '\t';
    AppendNumber(merged, sums[c]);
  }
  if (best) {
    for (std::size_t c = bestColumn; c < secondColumn; ++c) {
      merged += '\t';
      merged += FFields[*best][c];
    }
  } else {
    merged += "\t.\t.\t.\t.\t.";
  }
  merged += '\t';
  merged += second ? *second : std::string_view(".");
}

}  // namespace dnasuite
