#include "ResultsToBed.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace dnasuite {

namespace {

constexpr std::size_t kBoxWidth = 63;
// The first line of the table format; its rows have these 17 columns. A file of 15 columns
// (without dG_T and bound) reads too: results written before those columns stay usable; so
// does one of 18 (a variant column after bound, written when degenerate probe letters pair
// with their bases).
constexpr std::string_view kTableHeader =
    "target_index\ttarget\tprobe_index\tprobe_name\tprobe\tstrand\tstart\tend\tsite\tmismatches\t"
    "mismatch_positions\tdG\tdH\tdS\tTm\tdG_T\tbound";
constexpr std::size_t kTableColumns = 17;
constexpr std::string_view kShortTableHeader = kTableHeader.substr(0, kTableHeader.size() - 11);
constexpr std::size_t kShortTableColumns = 15;
constexpr std::string_view kVariantTableEnd = "\tvariant";
constexpr std::size_t kVariantTableColumns = 18;
// How the first line of the summary format begins: its column names.
constexpr std::string_view kSummaryStart = "probe_index\tprobe_name\tprobe\tsites\ttargets\t";
// The first line of zlpcr's product table; its rows have these 24 columns.
constexpr std::string_view kProductHeader =
    "pair\ttarget\tstart\tend\tlength\tkind\t"
    "forward_strand\tforward_start\tforward_mismatches\tforward_mismatch_positions\tforward_dG\tforward_Tm\t"
    "reverse_strand\treverse_start\treverse_mismatches\treverse_mismatch_positions\treverse_dG\treverse_Tm\t"
    "probe_strand\tprobe_start\tprobe_mismatches\tprobe_mismatch_positions\tprobe_dG\tprobe_Tm";
constexpr std::size_t kProductColumns = 24;
constexpr std::string_view kSequencesLine = "# Number of sequences = ";
constexpr std::string_view kProbesLine = "# Number of probes = ";
constexpr std::string_view kMismatchLine = "# Mismatches =";
constexpr std::string_view kDisplayedLine = "# Displayed sites per probe = ";
// Header lines 6 to 11 of the compressed format, in order.
constexpr std::string_view kSettingLines[] = {kSequencesLine,
                                              kProbesLine,
                                              "# Probe file = ",
                                              "# Number of mismatches = ",
                                              "# Free energy cutoff (kcal/mol) = ",
                                              "# Strand = "};

// A decimal count without sign: digits only, fitting 63 bits.
std::optional<std::int64_t> ParseCount(std::string_view text) {
  std::int64_t value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Digits only, whatever their value: a count that ParseCount refuses only for its size.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// What is wrong with a length or position that ParseCount refused.
std::string CoordinateFault(std::string_view text) {
  return AllDigits(text) ? "is beyond the largest BED coordinate (" +
                               std::to_string(std::numeric_limits<std::int64_t>::max()) + ")"
                         : "is not a number";
}

// A free energy as the results file writes it: an optional sign, digits and decimals. A
// comma is taken as the decimal separator too, as some systems write it.
std::optional<double> ParseEnergy(std::string_view text) {
  std::string number(text);
  for (char& c : number)
    if (c == ',') c = '.';
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars also reads "nan" and "inf", which no results file writes.
  if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

bool IsEnergy(std::string_view text) { return ParseEnergy(text).has_value(); }

// The pieces of text between separators (a table row's tab-separated columns, or a record's
// backslash-separated fields); fields is reused from line to line.
void SplitAt(std::string_view text, char separator, std::vector<std::string_view>& fields) {
  fields.clear();
  for (;;) {
    const std::size_t end = text.find(separator);
    fields.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string Quote(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

// The first word of a title line, without its ">"; titles without one name the target by
// its number in the file.
std::string Chrom(std::string_view title, std::int64_t targetNumber) {
  if (!title.empty() && title.front() == '>') title.remove_prefix(1);
  const std::size_t begin = title.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "target" + std::to_string(targetNumber);
  title.remove_prefix(begin);
  return std::string(title.substr(0, title.find_first_of(" \t")));
}

// Appends a tab and the decimal digits of value.
void AppendNumber(std::string& text, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text += '\t';
  text.append(digits, result.ptr);
}


}  // namespace

int ScaledScore(double g) {
  if (!(g < 0.0)) return 0;
  if (g <= -50.0) return 1000;
  return static_cast<int>(std::lround(-20.0 * g));
}

void TResultsToBed::Fail(const std::string& message) const { throw TResultsError(FLineNumber, message); }

void TResultsToBed::AddLine(std::string_view line) {
  ++FLineNumber;
  switch (FPart) {
    case TPart::Start:
      FHeaderLine = 1;
      if (line == kTableHeader || line == kShortTableHeader ||
          (line.size() == kTableHeader.size() + kVariantTableEnd.size() && StartsWith(line, kTableHeader) &&
           line.substr(kTableHeader.size()) == kVariantTableEnd)) {
        FTableColumns = line == kTableHeader        ? kTableColumns
                        : line == kShortTableHeader ? kShortTableColumns
                                                    : kVariantTableColumns;
        FPart = TPart::TableRows;
      } else if (StartsWith(line, kSummaryStart)) {
        throw TSummaryResultsError(FLineNumber,
                                   "a per-probe summary (zl5cmdl -RESULTSFORMAT summary), which lists no sites: "
                                   "write the results in the reduced, original or table format for BED");
      } else if (line == kProductHeader) {
        FPart = TPart::ProductRows;
      } else if (line == std::string(kBoxWidth, '#')) {
        FCompressed = true;
        FPart = TPart::CompressedHeader;
      } else if (const auto targets = ParseCount(line)) {
        FCompressed = false;
        FDeclaredTargets = *targets;
        FPart = TPart::DetailedHeader;
      } else {
        Fail(
            "not a zl5cmdl results file: the first line is neither a row of 63 \"#\", a target count, "
            "the column names of the table format nor those of zlpcr's product table");
      }
      return;
    case TPart::CompressedHeader:
    case TPart::DetailedHeader:
      HeaderLine(line);
      return;
    case TPart::TargetLines:
      TargetLine(line);
      return;
    case TPart::TableRows:
      TableRow(line);
      return;
    case TPart::ProductRows:
      ProductRow(line);
      return;
    case TPart::Records:
      if (FTargets > 0 && RecordLine(line)) return;
      if (FTargets >= FDeclaredTargets)
        Fail("expected a record line (site count\\probe number\\...\\), as the header declares " +
             std::to_string(FDeclaredTargets) + " target(s), not " + Quote(line));
      ++FTargets;
      FTargetLine = 0;
      FPart = TPart::TargetLines;
      TargetLine(line);
      return;
  }
}

void TResultsToBed::HeaderLine(std::string_view line) {
  ++FHeaderLine;
  if (!FCompressed) {
    // Line 2 is the probe count, line 3 the probe file: any text.
    if (FHeaderLine == 2) {
      const auto probes = ParseCount(line);
      if (!probes) Fail("the probe count of the header is not a number: " + Quote(line));
      FDeclaredProbes = *probes;
    }
    if (FHeaderLine == 3) FPart = TPart::Records;
    return;
  }
  if (FHeaderLine <= 5) {  // the box: title lines between two rows of "#"
    if (FHeaderLine == 5 ? line != std::string(kBoxWidth, '#') : !StartsWith(line, "#"))
      Fail("the header's box is damaged: " + Quote(line));
    return;
  }
  if (FHeaderLine <= 11) {
    const std::string_view prefix = kSettingLines[FHeaderLine - 6];
    if (!StartsWith(line, prefix)) Fail("expected the header line " + Quote(prefix) + ", not " + Quote(line));
    if (FHeaderLine == 6) {
      const auto targets = ParseCount(line.substr(prefix.size()));
      if (!targets) Fail("the number of sequences of the header is not a number: " + Quote(line));
      FDeclaredTargets = *targets;
    }
    if (FHeaderLine == 7) {
      const auto probes = ParseCount(line.substr(prefix.size()));
      if (!probes) Fail("the number of probes of the header is not a number: " + Quote(line));
      FDeclaredProbes = *probes;
    }
    return;
  }
  // Line 12 is the mismatch line, absent when no site is reported; the displayed-sites line
  // closes the header.
  if (FHeaderLine == 12 && StartsWith(line, kMismatchLine)) return;
  if (!StartsWith(line, kDisplayedLine))
    Fail("expected the header line " + Quote(kDisplayedLine) + ", not " + Quote(line));
  FPart = TPart::Records;
}

void TResultsToBed::TargetLine(std::string_view line) {
  switch (FTargetLine++) {
    case 0:
      FChrom = Chrom(line, FTargets);
      return;
    case 1: {
      const auto length = ParseCount(line);
      if (!length)
        Fail("the length of target " + std::to_string(FTargets) + " " + CoordinateFault(line) + ": " +
             Quote(line));
      FTargetLength = *length;
      return;
    }
    default:  // the target's path
      FPart = TPart::Records;
      return;
  }
}

bool TResultsToBed::RecordLine(std::string_view line) {
  const std::size_t first = line.find('\\');
  if (first == std::string_view::npos || line.back() != '\\' || !ParseCount(line.substr(0, first)))
    return false;
  std::vector<std::string_view>& fields = FFields;
  // The record's fields, without its final backslash.
  SplitAt(line.substr(0, line.size() - 1), '\\', fields);
  const std::int64_t count = *ParseCount(fields[0]);
  // Compressed: count, probe number, probe, then three fields a site; detailed: count, then
  // five fields a site (probe number, probe, position, partner, energy).
  const std::size_t perSite = FCompressed ? 3 : 5;
  const std::size_t lead = FCompressed ? 3 : 1;
  const auto have = static_cast<std::int64_t>(fields.size());
  if (count < 1) Fail("a record needs at least one site, this one counts " + std::to_string(count));
  // count <= have first: the product cannot overflow then.
  if (count > have || have != static_cast<std::int64_t>(lead + static_cast<std::size_t>(count) * perSite)) {
    const std::string needed = count > have
                                   ? "more than " + std::to_string(have)
                                   : std::to_string(lead + static_cast<std::size_t>(count) * perSite);
    Fail("a record of " + std::to_string(count) + " site(s) needs " + needed + " fields, this one has " +
         std::to_string(have) + " (probes and sequences cannot hold \"\\\")");
  }
  for (std::int64_t site = 0; site < count; ++site) {
    const std::size_t at = lead + static_cast<std::size_t>(site) * perSite;
    if (FCompressed)
      WriteSite(fields[1], fields[2], fields[at], fields[at + 1], fields[at + 2], site + 1);
    else
      WriteSite(fields[at], fields[at + 1], fields[at + 2], fields[at + 3], fields[at + 4], site + 1);
  }
  return true;
}

void TResultsToBed::WriteSite(std::string_view probeNumber, std::string_view probe, std::string_view position,
                              std::string_view partner, std::string_view energy, std::int64_t site) {
  auto which = [site] { return "site " + std::to_string(site) + ": "; };
  const auto number = ParseCount(probeNumber);
  if (!number) Fail(which() + "the probe number is not a number: " + Quote(probeNumber));
  if (*number >= FDeclaredProbes)
    Fail(which() + "the probe number " + std::string(probeNumber) + " is not below the " +
         std::to_string(FDeclaredProbes) + " probe(s) the header declares");
  if (position == "-1") return;  // a control entry: no site on the target
  const char strand = position.empty() ? '\0' : position.back();
  const std::string_view digits = position.substr(0, position.empty() ? 0 : position.size() - 1);
  const auto start = ParseCount(digits);
  if ((strand == 'd' || strand == 'c') && !start && AllDigits(digits))
    Fail(which() + "the position " + Quote(position) + " " + CoordinateFault(digits));
  if ((strand != 'd' && strand != 'c') || !start || *start < 1)
    Fail(which() + "the position is not a number followed by d or c: " + Quote(position));
  if (partner.size() != probe.size())
    Fail(which() + "the partner sequence has " + std::to_string(partner.size()) + " letters, the probe " +
         std::to_string(probe.size()));
  const std::size_t blanks = energy.find_first_not_of(' ');
  const std::string_view score =
      blanks == std::string_view::npos ? std::string_view() : energy.substr(blanks);
  if (!IsEnergy(score)) Fail(which() + "the free energy is not a number: " + Quote(energy));

  // BED counts from 0 with an exclusive end; a complementary position counts from the far end.
  // Either way the site fits when start - 1 <= N - L; tested in that form, nothing can overflow
  // however large the position or the length.
  const auto length = static_cast<std::int64_t>(probe.size());
  if (length > FTargetLength || *start - 1 > FTargetLength - length)
    Fail(which() + Quote(position) + " for a probe of " + std::to_string(length) +
         " bases lies outside target " + std::to_string(FTargets) + " (" + std::to_string(FTargetLength) +
         " bases)");
  const std::int64_t begin = strand == 'd' ? *start - 1 : FTargetLength - length - (*start - 1);
  const std::int64_t end = begin + length;

  FName.assign(probeNumber);
  FName += ':';
  for (const char c : probe) FName += c == ' ' || c == '\t' ? '_' : c;
  WriteBedLine(FChrom, begin, end, FName, score, strand == 'd' ? '+' : '-');
}

void TResultsToBed::TableRow(std::string_view line) {
  std::vector<std::string_view>& fields = FFields;
  SplitAt(line, '\t', fields);
  if (fields.size() != FTableColumns)
    Fail("a row of the table format has " + std::to_string(FTableColumns) +
         " tab-separated columns, this one " + std::to_string(fields.size()));
  // Columns: 0 target_index, 1 target, 2 probe_index, 3 probe_name, 4 probe, 5 strand,
  // 6 start, 7 end, 11 dG.
  const auto targetIndex = ParseCount(fields[0]);
  if (!targetIndex || !ParseCount(fields[2]))
    Fail("the target_index and probe_index of a row must be numbers: " + Quote(line));
  const std::string_view strand = fields[5];
  const auto start = ParseCount(fields[6]);
  const auto last = ParseCount(fields[7]);
  if ((strand != "d" && strand != "c") || !start || !last || *start < 1 || *last < *start)
    Fail("the strand, start and end of a row must be d or c and two positions, start first: " + Quote(line));
  const std::string_view probe = fields[4];
  if (*last - *start + 1 != static_cast<std::int64_t>(probe.size()))
    Fail("the row's start and end span " + std::to_string(*last - *start + 1) + " bases, its probe " +
         std::to_string(probe.size()) + ": " + Quote(line));
  if (!IsEnergy(fields[11])) Fail("the dG of a row is not a number: " + Quote(fields[11]));
  const std::string chrom =
      fields[1] == "." ? "target" + std::to_string(*targetIndex) : std::string(fields[1]);
  if (fields[3] != "." && !fields[3].empty()) {
    FName.assign(fields[3]);
  } else {
    FName.assign(fields[2]);
    FName += ':';
    for (const char c : probe) FName += c == ' ' ? '_' : c;
  }
  WriteBedLine(chrom, *start - 1, *last, FName, fields[11], strand == "d" ? '+' : '-');
}

void TResultsToBed::ProductRow(std::string_view line) {
  std::vector<std::string_view>& fields = FFields;
  SplitAt(line, '\t', fields);
  if (fields.size() != kProductColumns)
    Fail("a row of the product table has " + std::to_string(kProductColumns) +
         " tab-separated columns, this one " + std::to_string(fields.size()));
  // Columns: 0 pair, 1 target, 2 start, 3 end, 4 length, 5 kind, 6 forward_strand,
  // 10 forward_dG, 16 reverse_dG.
  const auto start = ParseCount(fields[2]);
  const auto last = ParseCount(fields[3]);
  const auto length = ParseCount(fields[4]);
  if (!start || !last || !length || *start < 1 || *last < *start || *length != *last - *start + 1)
    Fail("the start, end and length of a product row must be two positions, start first, and the bases "
         "between them: " + Quote(line));
  const std::string_view kind = fields[5];
  const std::string_view forwardStrand = fields[6];
  if ((kind != "FR" && kind != "FF" && kind != "RR") || (forwardStrand != "d" && forwardStrand != "c"))
    Fail("the kind of a product row must be FR, FF or RR and its forward_strand d or c: " + Quote(line));
  const auto forwardG = ParseEnergy(fields[10]);
  const auto reverseG = ParseEnergy(fields[16]);
  if (!forwardG || !reverseG) Fail("the primers' dG of a product row must be numbers: " + Quote(line));
  // The weaker of the two primer duplexes limits the product: its free energy is the score.
  const std::string_view energy = *forwardG >= *reverseG ? fields[10] : fields[16];
  // A product of one primer alone reads the same from either end.
  const char strand = kind != "FR" ? '.' : forwardStrand == "d" ? '+' : '-';
  WriteBedLine(fields[1], *start - 1, *last, fields[0], energy, strand);
}

void TResultsToBed::WriteBedLine(std::string_view chrom, std::int64_t begin, std::int64_t end,
                                 std::string_view name, std::string_view energy, char strand) {
  std::string& out = FLine;
  out.assign(chrom);
  AppendNumber(out, begin);
  AppendNumber(out, end);
  out += '\t';
  out.append(name);
  out += '\t';
  if (FScore == TBedScore::Scaled)
    out += std::to_string(ScaledScore(ParseEnergy(energy).value_or(0.0)));
  else
    out.append(energy);
  out += '\t';
  out += strand;
  out += '\n';
  FOut.write(out.data(), static_cast<std::streamsize>(out.size()));
  ++FSites;
}

void TResultsToBed::Finish() const {
  const std::int64_t next = FLineNumber + 1;
  switch (FPart) {
    case TPart::Start:
      throw TResultsError(next, "the file is empty: no results header");
    case TPart::CompressedHeader:
    case TPart::DetailedHeader:
      throw TResultsError(next, "the file ends inside its header");
    case TPart::TargetLines:
      throw TResultsError(next, "the file ends inside the three lines (title, length, path) of target " +
                                    std::to_string(FTargets));
    case TPart::TableRows:  // a table declares no count
    case TPart::ProductRows:
      return;
    case TPart::Records:
      break;
  }
  // A file cut at a block boundary reads as whole: only the header's count shows the loss.
  if (FTargets < FDeclaredTargets)
    throw TResultsError(next, "the file ends after " + std::to_string(FTargets) + " of the " +
                                  std::to_string(FDeclaredTargets) +
                                  " target(s) its header declares: it was cut short; the " +
                                  std::to_string(FSites) + " BED line(s) of the sites read were written");
}

}  // namespace dnasuite
