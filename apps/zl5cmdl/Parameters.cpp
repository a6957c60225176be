/*
 * Turns the command line's name/value pairs into the run's parameter record and renders that
 * record back as text. SetParameterDefaults must run first: it copies the names of kNames into the
 * table that CheckParam searches, so a table left unfilled recognises no name. SetParams then
 * takes each pair, finds its row with CheckParam and hands the value to StoreValue, which converts
 * it with the locale-independent from_chars parsers; for an unknown name it suggests close names
 * through CloseNames and EditDistance. Values that cannot be converted throw TUsageError, and
 * keywords that are none of their words only warn. RunSettings later reads the record through
 * TakenValue to give every row one canonical spelling.
 */
#include "Parameters.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ErrorReport.h"
#include "shardindex/ShardIndex.h"

namespace dnasuite::params {

namespace {

// Row order: kNames[row - 1] names row `row`, so this list must follow the k...Row constants one
// for one. SetParameterDefaults copies these upper-case names into the table, and CheckParam
// compares the upper-cased token against them.
constexpr std::array<std::string_view, kParameterRows> kNames = {
    "PROBEFILE", "TARGETLIST",     "OUTFILE",    "GCUTOFF",      "MISMATCHES",
    "STRAND",    "SITESFILTERING", "SITESAMBIG", "RESULTSFORMAT", "NA",
    "CONC",      "MG",             "DNTP",       "TARGETCONC",   "FORMAMIDE",
    "DMSO",      "TEMP",           "THREADS",    "PROBESHARD",   "TARGETSHARD",
    "INDEXFILE", "IUPAC"};

// Names and keywords are matched in the C locale: only the ASCII letters change case.
std::string UpperAscii(std::string_view text) {
  // Other bytes, such as those of UTF-8 letters, pass through unchanged, so "-tëmp" stays
  // unmatched instead of being folded to "TEMP".
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

// from_chars takes no leading "+", which people do write before a number; one is skipped
// unless another sign follows it, so "+-1" and "++1" stay malformed.
std::string_view SkipPlus(std::string_view text) {
  // "+5" becomes "5". A lone "+" is left as it is and from_chars then fails on it, and so does
  // "+-1", since its second character is a sign.
  if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// Reads the whole of value as a number of type T (a decimal number: a point as separator, an
// exponent allowed), whatever the locale; the error says why it is not one, out of range
// included.
template <typename T>
std::errc ParseNumber(std::string_view value, T& number) {
  // from_chars takes no leading blanks and no hex prefix, and for a double it reads fixed or
  // exponent notation. Trailing text such as "12abc" parses 12 but ends early, which the
  // comparison below turns into invalid_argument. An empty value fails in from_chars itself.
  const std::string_view digits = SkipPlus(value);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (ec != std::errc()) return ec;
  return end == digits.data() + digits.size() ? std::errc() : std::errc::invalid_argument;
}

// NaN and infinities are refused: no free energy compares sensibly with them.
double ConvertCutoff(std::string_view value) {
  // "1e999" yields result_out_of_range and so the range message. from_chars accepts "nan" and
  // "inf", which is why isfinite is checked as well.
  double number = 0.0;
  const std::errc ec = ParseNumber(value, number);
  if (ec == std::errc::result_out_of_range)
    throw TUsageError("Error: The value " + std::string(value) +
                      " of -GCUTOFF is out of range for a free energy cutoff (kcal/mol).");
  if (ec != std::errc() || !std::isfinite(number))
    throw TUsageError("Error: The value " + std::string(value) +
                      " of -GCUTOFF is not a number (write it like -12.5, with a point).");
  return number;
}

// "3.5" reads 3 and stops at the point, so it fails as "not a whole number". "3000000000"
// overflows int32 and gets the range message instead.
std::int32_t ConvertMismatches(std::string_view value) {
  std::int32_t number = 0;
  const std::errc ec = ParseNumber(value, number);
  if (ec == std::errc::result_out_of_range)
    throw TUsageError("Error: The value " + std::string(value) +
                      " of -MISMATCHES is out of range (-2147483648 to 2147483647).");
  if (ec != std::errc())
    throw TUsageError("Error: The value " + std::string(value) + " of -MISMATCHES is not a whole number.");
  return number;
}

// One of the conditions of the melting temperature, "." as the decimal separator, an exponent
// allowed: its bounds, and what the value must be, for the message.
struct TConditionRange {
  // What the value must lie within; Admits decides this after the text has parsed.
  TConditionBounds Bounds;
  const char* Meaning;
};

constexpr TConditionRange kPositiveConcentration = {
    kPositiveConcentrationBounds, "a positive concentration in mol/L (write it like 0.05 or 2.5e-7)"};
constexpr TConditionRange kConcentration = {
    kConcentrationBounds, "a concentration in mol/L, 0 or more (write it like 0.003 or 2.5e-7)"};
constexpr TConditionRange kPercentage = {kPercentageBounds,
                                         "a percentage from 0 to 100 (% v/v, write it like 50 or 7.5)"};
constexpr TConditionRange kTemperature = {kTemperatureBounds,
                                          "a temperature from -50 to 150 (degrees C, write it like 42 or 37.5)"};

// A value that does not parse and a value outside Bounds get the same message, which names the
// parameter and range.Meaning. For example "-TEMP 200" reports "is not a temperature from -50 to
// 150 ...".
double ConvertCondition(std::string_view name, std::string_view value, const TConditionRange& range) {
  double number = 0.0;
  if (ParseNumber(value, number) != std::errc() || !range.Bounds.Admits(number))
    throw TUsageError("Error: The value " + std::string(value) + " of -" + std::string(name) + " is not " +
                      range.Meaning + ".");
  return number;
}

// "0" and "1025" are both refused with the same message as non-numbers.
std::int32_t ConvertThreads(std::string_view value) {
  std::int32_t number = 0;
  if (ParseNumber(value, number) != std::errc() || number < 1 || number > kMaxThreads)
    throw TUsageError("Error: The value " + std::string(value) + " of -THREADS is not a whole number from 1 to " +
                      std::to_string(kMaxThreads) + ".");
  return number;
}

// Any case of yes or no is accepted ("Yes", "nO"); "y" and "1" throw.
bool ConvertIupac(std::string_view value) {
  const std::string key = UpperAscii(value);
  if (key != "YES" && key != "NO")
    throw TUsageError("Error: The value " + std::string(value) + " of -IUPAC is not yes or no.");
  return key == "YES";
}

// "n/c": part n of c equal parts of the probes or targets.
TShardPart ConvertShard(std::string_view name, std::string_view value) {
  // The parsing and the 1 <= n <= c check happen in ParseShardPart; here an empty result only
  // becomes the usage error.
  const std::optional<TShardPart> part = ParseShardPart(value);
  if (!part)
    throw TUsageError("Error: The value " + std::string(value) + " of -" + std::string(name) +
                      " is not a part like 2/3 (part n of c parts, 1 <= n <= c).");
  return *part;
}

// A keyword value that is none of its parameter's words is taken as something all the
// same; the user is told what, on the warnings stream, and the run goes on unchanged.
void WarnKeyword(std::ostream* warnings, std::string_view name, std::string_view value, std::string_view words,
                 std::string_view takenAs) {
  // A null stream silences the warning, but the value has already been applied by the caller.
  if (!warnings) return;
  *warnings << "Warning: -" << name << " " << value << " is not one of " << words << "; taken as " << takenAs
            << ".\n";
}

// The word for each format, with every other value spelled "reduced". Both the warnings and
// TakenValue use it, so a warning says exactly what RunSettings will record.
const char* FormatWord(TResultsFormat format) {
  return format == TResultsFormat::RFDETAILED ? "original"
         : format == TResultsFormat::RFTABLE  ? "table"
         : format == TResultsFormat::RFSUMMARY ? "summary"
                                              : "reduced";
}

// `row` comes from CheckParam (1 to kParameterRows). The numeric converters throw before the
// assignment, so a rejected value leaves the field as it was. Unknown keywords are handled in two
// ways: STRAND and SITESFILTERING fall to a fixed value, while SITESAMBIG and RESULTSFORMAT keep
// whatever was set before.
void StoreValue(int row, const std::string& value, TZLparameters& parameters, std::ostream* warnings) {
  switch (row) {
    case kProbeFileRow:
      parameters.ProbeFile = value;
      break;
    case kTargetListRow:
      parameters.DNAListFileName = value;
      break;
    case kOutFileRow:
      parameters.ResultsFile = value;
      break;
    case kGCutoffRow:
      parameters.GCutoff = ConvertCutoff(value);
      break;
    case kMismatchesRow:
      parameters.Mismatches = ConvertMismatches(value);
      // The negative value is stored as given; only the warning marks it.
      if (parameters.Mismatches < 0 && warnings)
        *warnings << "Warning: -MISMATCHES " << value
                  << " is negative: no site has fewer than 0 mismatches, so no site is reported unless "
                     "-SITESFILTERING is more.\n";
      break;
    case kStrandRow: {
      // Only the exact keywords pick one strand; anything else searches both.
      const std::string key = UpperAscii(value);
      // "Comple" upper-cases to "COMPLE" and selects the complementary strand. "complementary"
      // matches no word, so it searches both strands and warns.
      parameters.Strand = key == "DIRECT"   ? TStrand::TSDIRECT
                          : key == "COMPLE" ? TStrand::TSCOMPLEMENTARY
                                            : TStrand::TSBOTH;
      if (key != "DIRECT" && key != "COMPLE" && key != "BOTH")
        WarnKeyword(warnings, "STRAND", value, "direct, comple, both", "both (both strands are searched)");
      break;
    }
    case kSitesFilteringRow: {
      const std::string key = UpperAscii(value);
      // Any other word gives TAllowed::NONE, which TakenValue later records as "none".
      parameters.Allowed = key == "ALLOWED"  ? TAllowed::ONLYDEFINED
                           : key == "ATMOST" ? TAllowed::MINOREQUAL
                           : key == "MORE"   ? TAllowed::ALLSITES
                                             : TAllowed::NONE;
      if (parameters.Allowed == TAllowed::NONE)
        WarnKeyword(warnings, "SITESFILTERING", value, "allowed, atmost, more",
                    "a filter that reports no site (every probe record stays empty)");
      break;
    }
    case kSitesAmbigRow: {
      const std::string key = UpperAscii(value);
      // An unknown word keeps the previous setting. After the defaults, "best" therefore warns
      // "taken as all".
      if (key == "ALL") parameters.ResultStorage = TResultStorage::RSALLSITES;
      if (key == "MOSTSTABLE") parameters.ResultStorage = TResultStorage::RSMORESTABLESITE;
      if (key != "ALL" && key != "MOSTSTABLE")
        WarnKeyword(warnings, "SITESAMBIG", value, "all, moststable",
                    parameters.ResultStorage == TResultStorage::RSALLSITES ? "all" : "moststable");
      break;
    }
    case kResultsFormatRow: {
      const std::string key = UpperAscii(value);
      // As with SITESAMBIG, an unknown word leaves the earlier format in place, and FormatWord
      // names it in the warning.
      if (key == "REDUCED") parameters.ResultsFormat = TResultsFormat::RFCOMPRESSED;
      if (key == "ORIGINAL") parameters.ResultsFormat = TResultsFormat::RFDETAILED;
      if (key == "TABLE") parameters.ResultsFormat = TResultsFormat::RFTABLE;
      if (key == "SUMMARY") parameters.ResultsFormat = TResultsFormat::RFSUMMARY;
      if (key != "REDUCED" && key != "ORIGINAL" && key != "TABLE" && key != "SUMMARY")
        WarnKeyword(warnings, "RESULTSFORMAT", value, "reduced, original, table, summary",
                    FormatWord(parameters.ResultsFormat));
      break;
    }
    case kSodiumRow:
      // 0 passes here (kConcentration). The requirement that NA or MG carry cations is checked
      // only after every pair has been applied, so "-NA 0 -MG 0.002" is accepted.
      parameters.Conditions.Monovalent = ConvertCondition("NA", value, kConcentration);
      break;
    case kProbeConcRow:
      // Unlike the other concentrations, the probe's must be above 0.
      parameters.Conditions.ProbeConc = ConvertCondition("CONC", value, kPositiveConcentration);
      break;
    case kMagnesiumRow:
      parameters.Conditions.Magnesium = ConvertCondition("MG", value, kConcentration);
      break;
    case kDNTPRow:
      parameters.Conditions.DNTP = ConvertCondition("DNTP", value, kConcentration);
      break;
    case kTargetConcRow:
      parameters.Conditions.TargetConc = ConvertCondition("TARGETCONC", value, kConcentration);
      break;
    case kFormamideRow:
      parameters.Conditions.Formamide = ConvertCondition("FORMAMIDE", value, kPercentage);
      break;
    case kDMSORow:
      parameters.Conditions.DMSO = ConvertCondition("DMSO", value, kPercentage);
      break;
    case kTemperatureRow:
      parameters.Conditions.Temperature = ConvertCondition("TEMP", value, kTemperature);
      break;
    case kThreadsRow:
      parameters.Threads = ConvertThreads(value);
      break;
    case kProbeShardRow: {
      // Both halves of "n/c" are stored, n as the part number and c as the count.
      const TShardPart part = ConvertShard("PROBESHARD", value);
      parameters.ProbeShard = part.Number;
      parameters.ProbeShards = part.Count;
      break;
    }
    case kTargetShardRow: {
      const TShardPart part = ConvertShard("TARGETSHARD", value);
      parameters.TargetShard = part.Number;
      parameters.TargetShards = part.Count;
      break;
    }
    case kIndexFileRow:
      parameters.IndexFile = value;
      break;
    case kIupacRow:
      parameters.Iupac = ConvertIupac(value);
      break;
    default:
      break;
  }
}

// Edit distance (insertions, deletions, substitutions) between a and b.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Single-row dynamic programming. Before row[j] is overwritten it holds the distance between
  // a[0, i-1) and b[0, j), and `diagonal` carries the old row[j - 1]. For example, "GCUTOF"
  // against "GCUTOFF" ends at 1.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // The three cases are deletion from a (above), insertion (left) and substitution or match
      // (diagonal).
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// Leading dashes are dropped after upper-casing, so "--threads" compares as "THREADS". "-PRO"
// matches no name within slips but begins both PROBEFILE (distance 6) and PROBESHARD (distance 7),
// and so returns them in that order.
std::vector<std::string_view> CloseNames(std::string_view token) {
  std::string word = UpperAscii(token);
  const std::size_t letters = word.find_first_not_of('-');
  word.erase(0, letters == std::string::npos ? word.size() : letters);
  std::vector<std::pair<std::size_t, std::string_view>> close;
  // A token made only of dashes, or an empty one, gets no suggestions.
  if (word.empty()) return {};
  for (const std::string_view name : kNames) {
    const std::size_t distance = EditDistance(word, name);
    // A slip of a letter or two (one in a short name); or the start of a name, written out
    // no further.
    const std::size_t slips = name.size() <= 4 ? 1 : 2;
    if (distance <= slips || (word.size() >= 2 && name.starts_with(word))) close.emplace_back(distance, name);
  }
  // stable_sort keeps kNames order among names at the same distance.
  std::stable_sort(close.begin(), close.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string_view> names;
  for (const auto& [distance, name] : close) names.push_back(name);
  return names;
}

void SetParameterDefaults(TParameterList& parameterList, TZLparameters& parameters) {
  // Value is not cleared here; only the names and statuses are reset.
  for (int row = 1; row <= kParameterRows; ++row) {
    parameterList[row].Parameter = std::string(kNames[static_cast<std::size_t>(row - 1)]);
    parameterList[row].Status = row <= kOutFileRow ? TStatus::TSABSCENT : TStatus::TSDEFAULT;
  }
  parameters.GCutoff = 0.0;
  parameters.Mismatches = 0;
  // These defaults overwrite any values set earlier. Conditions take TConditions' own defaults,
  // and Threads takes the affinity-based count.
  parameters.Strand = TStrand::TSDIRECT;
  parameters.Allowed = TAllowed::MINOREQUAL;
  parameters.ResultStorage = TResultStorage::RSALLSITES;
  parameters.ResultsFormat = TResultsFormat::RFCOMPRESSED;
  parameters.Conditions = TConditions{};
  parameters.Threads = DefaultThreads();
  parameters.ProbeShard = 1;
  parameters.ProbeShards = 1;
  parameters.TargetShard = 1;
  parameters.TargetShards = 1;
  parameters.IndexFile.clear();
  parameters.Iupac = false;
}

// "-probefile" upper-cases to "-PROBEFILE" and finds row 1. "probefile" (no dash) and
// "--probefile" (name "-PROBEFILE") both give -1.
int CheckParam(std::string_view parameter, const TParameterList& parameterList) {
  const std::string token = UpperAscii(parameter);
  if (token.empty() || token[0] != '-') return -1;
  const std::string_view name = std::string_view(token).substr(1);
  for (int row = 1; row <= kParameterRows; ++row)
    if (name == parameterList[row].Parameter) return row;
  return -1;
}

bool SetParams(const TArrayData& paramData, TParameterList& parameterList, TZLparameters& parameters,
               std::ostream& out, std::ostream* warnings) {
  bool paramCorrect = true;
  // The pairs are taken two at a time, so an unknown name still uses up the element after it. In
  // "-foo 1 -mg 0.002", "1" is skipped along with "-foo".
  for (std::size_t i = 0; i < paramData.size(); i += 2) {
    const std::string& name = paramData[i];
    out << name;
    const int row = CheckParam(name, parameterList);
    if (row == -1) {
      paramCorrect = false;
      out << "...error\n";
      if (warnings) {
        std::string hint;
        for (const std::string_view close : CloseNames(name)) {
          hint += hint.empty() ? "did you mean -" : " or -";
          hint += close;
        }
        if (!hint.empty()) hint += '?';
        ReportError(*warnings, "Unknown parameter", name, hint);
      }
      continue;
    }
    // A known name standing last throws, while an unknown one there is only reported, since the
    // `continue` above comes first.
    if (i + 1 >= paramData.size()) {
      out << "...error\n";
      throw TUsageError("Error: No value given for -" + parameterList[row].Parameter + ".");
    }
    const std::string& value = paramData[i + 1];
    // Status and Value are set before conversion, so if StoreValue throws, the row still shows
    // TSGIVEN with the rejected text.
    parameterList[row].Status = TStatus::TSGIVEN;
    parameterList[row].Value = value;
    out << ' ' << value << " ... OK\n";
    StoreValue(row, value, parameters, warnings);
  }
  // Without a cation the salt terms have no logarithm to take: no melting temperature at all.
  if (!HasCations(parameters.Conditions))
    throw TUsageError(
        "Error: -NA and -MG are both 0: the melting temperature needs cations (give -NA or -MG above 0).");
  // False only for unrecognised names. Every recognised pair has still been applied, and the
  // cation check has passed.
  return paramCorrect;
}

namespace {

// The shortest text that reads back as the same number.
std::string ExactText(double number) {
  // The shortest round-trip form of a double fits well within 32 characters; only if to_chars
  // fails does the six-decimal to_string form apply. For example, 0.115 gives "0.115" and -12.5
  // gives "-12.5".
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, number);
  return ec == std::errc() ? std::string(text, end) : std::to_string(number);
}

// The value of a row as the run took it, for the rows that have such a form.
std::optional<std::string> TakenValue(int row, const TZLparameters& parameters) {
  // Numbers and keywords come out in one canonical form, so "-GCUTOFF -12.50" and "-GCUTOFF
  // -1.25e1" record the same text.
  switch (row) {
    case kProbeFileRow:
      return parameters.ProbeFile;
    case kTargetListRow:
      return parameters.DNAListFileName;
    case kGCutoffRow:
      return ExactText(parameters.GCutoff);
    case kMismatchesRow:
      return std::to_string(parameters.Mismatches);
    case kStrandRow:
      return parameters.Strand == TStrand::TSDIRECT          ? "direct"
             : parameters.Strand == TStrand::TSCOMPLEMENTARY ? "comple"
                                                             : "both";
    // "none" is the record of a SITESFILTERING word that matched nothing.
    case kSitesFilteringRow:
      return parameters.Allowed == TAllowed::ONLYDEFINED  ? "allowed"
             : parameters.Allowed == TAllowed::MINOREQUAL ? "atmost"
             : parameters.Allowed == TAllowed::ALLSITES   ? "more"
                                                          : "none";
    case kSitesAmbigRow:
      return parameters.ResultStorage == TResultStorage::RSALLSITES ? "all" : "moststable";
    case kResultsFormatRow:
      return FormatWord(parameters.ResultsFormat);
    case kSodiumRow:
      return ExactText(parameters.Conditions.Monovalent);
    case kProbeConcRow:
      return ExactText(parameters.Conditions.ProbeConc);
    case kMagnesiumRow:
      return ExactText(parameters.Conditions.Magnesium);
    case kDNTPRow:
      return ExactText(parameters.Conditions.DNTP);
    case kTargetConcRow:
      return ExactText(parameters.Conditions.TargetConc);
    case kFormamideRow:
      return ExactText(parameters.Conditions.Formamide);
    case kDMSORow:
      return ExactText(parameters.Conditions.DMSO);
    case kTemperatureRow:
      return ExactText(parameters.Conditions.Temperature);
    case kIupacRow:
      return parameters.Iupac ? "yes" : "no";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<TRunSetting> RunSettings(const TParameterList& parameterList, const TZLparameters& parameters) {
  // Rows that only say how or where one process runs: parts that differ only in these must still
  // count as one run.
  constexpr int kOfOneProcess[] = {kOutFileRow, kThreadsRow, kProbeShardRow, kTargetShardRow, kIndexFileRow};
  std::vector<TRunSetting> settings;
  for (int row = 1; row <= kParameterRows; ++row) {
    if (std::find(std::begin(kOfOneProcess), std::end(kOfOneProcess), row) != std::end(kOfOneProcess)) continue;
    // With IUPAC off the row is left out entirely rather than recorded as "no".
    if (row == kIupacRow && !parameters.Iupac) continue;
    const TParameterStatus& entry = parameterList[row];
    std::optional<std::string> value = TakenValue(row, parameters);
    // For rows that TakenValue does not render: the last given text, or "(default)".
    if (!value) value = entry.Status == TStatus::TSGIVEN ? entry.Value : "(default)";
    settings.push_back({entry.Parameter, std::move(*value)});
  }
  return settings;
}

void ShowHelp(std::ostream& out) {
  out << "Syntax: ZL5 command line [-parameter] [value]\n"
         "Parameters:\n"
         "-PROBEFILE      : File containg the sequences of probes [required]\n"
         "-TARGETLIST     : File containing the path to the target sequences [required]\n"
         "-OUTFILE        : File to store the results [required]\n"
         "-GCUTOFF        : Free energy cut off (Kcal/mol) [default = 0]\n"
         "-MISMATCHES     : Number of allowed mismatches (0 - probe length) [default = 0]\n"
         "-STRAND         : Strad used as target (direct/comple/both) [Defaul = direct]\n"
         "*************************** Formatting parameters *****************************\n"
         "-SITESFILTERING : Filters for the report of sites: \n"
         "                  allowed : Only sites with the allowed number of mismatches\n"
         "                  atmost  : Sites with less or at most the allowed number of   \n"
         "                            mismatches (default);\n"
         "                  more    : Include some more sites with more mismatches than \n"
         "                            the allowed but with stability inside the Gcutoff\n"
         "-SITESAMBIG     : Number of hybridization sites reported for probe:\n"
         "                  all       : All the sites found by probe (default)\n"
         "                  moststable: Only the most stable site (if any)\n"
         "-RESULTSFORMAT  : reduced : Use recent more compact format of results (default)\n"
         "                  original: Original format of ZL results\n"
         "                  table   : One tab-separated row per site, with mismatches and Tm\n"
         "                  summary : One row per probe: sites by mismatches, best site\n"
         "-NA             : Monovalent cation concentration for Tm (mol/L) [default = 0.115]\n"
         "-CONC           : Probe concentration for Tm (mol/L) [default = 2.5e-7]\n"
         "-MG             : Magnesium concentration for Tm (mol/L) [default = 0]\n"
         "-DNTP           : dNTP concentration for Tm (mol/L) [default = 0]\n"
         "-TARGETCONC     : Target concentration for Tm (mol/L, 0 = probe in excess) [default = 0]\n"
         "-FORMAMIDE      : Formamide for Tm (% v/v) [default = 0]\n"
         "-DMSO           : DMSO for Tm (% v/v) [default = 0]\n"
         "-TEMP           : Hybridization temperature for dG_T and bound (C) [default = 37]\n"
         "-IUPAC          : Degenerate probe letters pair with their bases (yes/no) [default = no]\n"
         "-THREADS        : Number of threads for the search [default = all cores]\n";
}

// Counts the CPUs this process may run on rather than those the machine has.
std::int32_t DefaultThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = 0;
  // pid 0 means the calling thread. The call fails when the system has more CPUs than cpu_set_t
  // can describe, and the count then comes from hardware_concurrency.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) count = CPU_COUNT(&set);
  if (count < 1) {
    const unsigned hardware = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when it cannot tell, and that case becomes 1 thread.
    count = hardware == 0 ? 1 : static_cast<int>(std::min<unsigned>(hardware, kMaxThreads));
  }
  return std::min<std::int32_t>(count, kMaxThreads);
}

}  // namespace dnasuite::params
