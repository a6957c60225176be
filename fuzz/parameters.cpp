// The command line of zl5cmdl: split at blanks, then the name/value pairs applied by SetParams,
// judged by a model of every parameter of the program's table. The model holds each
// parameter's value kind with the kind's own validity rule, written from the documented
// syntax; a parameter of the program's table that the model lacks stops the fuzzer at start.
#include "Parameters.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ParameterTable.h"
#include "Program.h"
#include "textutil/TextUtil.h"

using namespace dnasuite;
using dnasuite::fuzz::TFuzzInput;

namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

bool OneOf(std::string_view value, std::initializer_list<std::string_view> words) {
  const std::string key = Upper(value);
  return std::find(words.begin(), words.end(), key) != words.end();
}

// What the model says of a value: refused (a usage error), accepted, or either (a number at
// the edge of the double range, which the two readers may round differently).
enum class TVerdict { Refused, Accepted, Either };

// A leading "+" is allowed unless another sign follows it.
std::string_view SkipPlus(std::string_view text) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// A whole number as documented: an optional "+", an optional "-", decimal digits and nothing
// else, within 32 bits.
std::optional<std::int32_t> Whole32(std::string_view text) {
  text = SkipPlus(text);
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  errno = 0;
  const std::string copy(text);
  const long long value = std::strtoll(copy.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// A decimal number as documented: "-12.5", "+3", ".5", "-1e1" (a point, an exponent), never
// NaN or an infinity, nor beyond the range of a double.
struct TDecimal {
  TVerdict Verdict = TVerdict::Refused;
  double Value = 0.0;
};

TDecimal Decimal(std::string_view text) {
  text = SkipPlus(text);
  std::string_view rest = text;
  if (!rest.empty() && rest[0] == '-') rest.remove_prefix(1);
  std::size_t digits = 0;
  while (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') rest.remove_prefix(1), ++digits;
  if (!rest.empty() && rest[0] == '.') {
    rest.remove_prefix(1);
    while (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') rest.remove_prefix(1), ++digits;
  }
  if (digits == 0) return {};
  if (!rest.empty() && (rest[0] == 'e' || rest[0] == 'E')) {
    rest.remove_prefix(1);
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) rest.remove_prefix(1);
    std::size_t expDigits = 0;
    while (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') rest.remove_prefix(1), ++expDigits;
    if (expDigits == 0) return {};
  }
  if (!rest.empty()) return {};
  const std::string copy(text);
  errno = 0;
  const double value = std::strtod(copy.c_str(), nullptr);
  if (!std::isfinite(value)) return {};
  if (errno == ERANGE) return {TVerdict::Either, value};  // underflow
  return {TVerdict::Accepted, value};
}

// A concentration: a decimal number above 0.
TDecimal Concentration(std::string_view text) {
  const TDecimal number = Decimal(text);
  if (number.Verdict == TVerdict::Refused || !(number.Value > 0.0)) return {};
  return number;
}

// "n/c": digits only on both sides of the first "/", 1 <= n <= c <= 2147483647.
std::optional<std::pair<std::int32_t, std::int32_t>> Part(std::string_view text) {
  const auto count = [](std::string_view digits) -> std::optional<std::int64_t> {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
      if (value > INT32_MAX) return std::nullopt;
    }
    return value;
  };
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto n = count(text.substr(0, slash));
  const auto c = count(text.substr(slash + 1));
  if (!n || !c || *n < 1 || *n > *c) return std::nullopt;
  return std::pair{static_cast<std::int32_t>(*n), static_cast<std::int32_t>(*c)};
}

// One parameter: applies a value to the expected record (counting the warnings it earns),
// and tells whether the program's record holds the same value.
struct TModel {
  std::string_view Name;
  bool Required;
  TVerdict (*Apply)(std::string_view value, TZLparameters& expected, std::size_t& warnings);
  bool (*Same)(const TZLparameters& got, const TZLparameters& expected);
  // Values worth trying: valid ones, edges and near misses.
  std::vector<std::string_view> Samples;
};

const std::vector<std::string_view> kFileSamples = {"probes.txt", "-", "-OUTFILE", "a/b", "x\ty", ".", "/"};
const std::vector<std::string_view> kDecimalSamples = {
    "-12.5", "+3",  ".5",    "-1e1", "1e308", "1.8e308", "-1e-400", "4.9e-324",
    "nan",   "inf", "0x1p3", "1,5",  "-",     "1e",      "+-1",     "1.",
    ".",     "-0",  "1e+5",  "1E-5", "0.0",   "2.5e-7",  "-.5e-3",  "1e-310"};
const std::vector<std::string_view> kWholeSamples = {
    "0",           "2",   "-1",  "+1",   "+-1",  "01",   "2147483647", "2147483648",          "-2147483648",
    "-2147483649", "1.0", "1e3", "1024", "1025", "0x10", " 1",         "99999999999999999999"};
const std::vector<std::string_view> kPartSamples = {"1/1",
                                                    "2/3",
                                                    "3/2",
                                                    "0/1",
                                                    "1/0",
                                                    "1/2147483647",
                                                    "2147483647/2147483647",
                                                    "1/2147483648",
                                                    "+1/2",
                                                    "1/-2",
                                                    "1//2",
                                                    "1/2/3",
                                                    "/",
                                                    "01/02",
                                                    "1/",
                                                    "/1",
                                                    "2",
                                                    "1 /2"};

TVerdict ApplyStrand(std::string_view value, TZLparameters& e, std::size_t& warnings) {
  const std::string key = Upper(value);
  e.Strand = key == "DIRECT"   ? TStrand::TSDIRECT
             : key == "COMPLE" ? TStrand::TSCOMPLEMENTARY
                               : TStrand::TSBOTH;
  if (!OneOf(value, {"DIRECT", "COMPLE", "BOTH"})) ++warnings;
  return TVerdict::Accepted;
}

TVerdict ApplyFilter(std::string_view value, TZLparameters& e, std::size_t& warnings) {
  const std::string key = Upper(value);
  e.Allowed = key == "ALLOWED"  ? TAllowed::ONLYDEFINED
              : key == "ATMOST" ? TAllowed::MINOREQUAL
              : key == "MORE"   ? TAllowed::ALLSITES
                                : TAllowed::NONE;
  if (e.Allowed == TAllowed::NONE) ++warnings;
  return TVerdict::Accepted;
}

TVerdict ApplyAmbig(std::string_view value, TZLparameters& e, std::size_t& warnings) {
  const std::string key = Upper(value);
  if (key == "ALL")
    e.ResultStorage = TResultStorage::RSALLSITES;
  else if (key == "MOSTSTABLE")
    e.ResultStorage = TResultStorage::RSMORESTABLESITE;
  else
    ++warnings;  // the setting stays as it was
  return TVerdict::Accepted;
}

TVerdict ApplyFormat(std::string_view value, TZLparameters& e, std::size_t& warnings) {
  const std::string key = Upper(value);
  if (key == "REDUCED")
    e.ResultsFormat = TResultsFormat::RFCOMPRESSED;
  else if (key == "ORIGINAL")
    e.ResultsFormat = TResultsFormat::RFDETAILED;
  else if (key == "TABLE")
    e.ResultsFormat = TResultsFormat::RFTABLE;
  else if (key == "SUMMARY")
    e.ResultsFormat = TResultsFormat::RFSUMMARY;
  else
    ++warnings;  // the setting stays as it was
  return TVerdict::Accepted;
}

// yes or no in any letter case; anything else stops the run.
TVerdict ApplyIupac(std::string_view value, TZLparameters& e, std::size_t&) {
  const std::string key = Upper(value);
  if (key != "YES" && key != "NO") return TVerdict::Refused;
  e.Iupac = key == "YES";
  return TVerdict::Accepted;
}

TVerdict ApplyParts(std::string_view value, std::int32_t& number, std::int32_t& count) {
  const auto part = Part(value);
  if (!part) return TVerdict::Refused;
  number = part->first;
  count = part->second;
  return TVerdict::Accepted;
}

TVerdict ApplyConcentration(std::string_view value, double& field) {
  const TDecimal number = Concentration(value);
  if (number.Verdict != TVerdict::Refused) field = number.Value;
  return number.Verdict;
}

// A condition of the melting temperature: a decimal number from low to high.
TVerdict ApplyInRange(std::string_view value, double& field, double low, double high) {
  const TDecimal number = Decimal(value);
  if (number.Verdict == TVerdict::Refused || !(number.Value >= low) || !(number.Value <= high))
    return TVerdict::Refused;
  field = number.Value;
  return number.Verdict;
}

constexpr double kAnyConcentration = std::numeric_limits<double>::max();

// Every parameter the program has, by its name in the program's table.
const std::vector<TModel>& Models() {
  static const std::vector<TModel> models = {
      {"PROBEFILE", true,
       [](std::string_view v, TZLparameters& e, std::size_t&) { return e.ProbeFile = v, TVerdict::Accepted; },
       [](const TZLparameters& g, const TZLparameters& e) { return g.ProbeFile == e.ProbeFile; },
       kFileSamples},
      {"TARGETLIST", true,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         return e.DNAListFileName = v, TVerdict::Accepted;
       },
       [](const TZLparameters& g, const TZLparameters& e) { return g.DNAListFileName == e.DNAListFileName; },
       kFileSamples},
      {"OUTFILE", true,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         return e.ResultsFile = v, TVerdict::Accepted;
       },
       [](const TZLparameters& g, const TZLparameters& e) { return g.ResultsFile == e.ResultsFile; },
       kFileSamples},
      {"GCUTOFF", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         const TDecimal number = Decimal(v);
         if (number.Verdict != TVerdict::Refused) e.GCutoff = number.Value;
         return number.Verdict;
       },
       [](const TZLparameters& g, const TZLparameters& e) { return g.GCutoff == e.GCutoff; },
       kDecimalSamples},
      {"MISMATCHES", false,
       [](std::string_view v, TZLparameters& e, std::size_t& warnings) {
         const auto number = Whole32(v);
         if (!number) return TVerdict::Refused;
         e.Mismatches = *number;
         if (*number < 0) ++warnings;
         return TVerdict::Accepted;
       },
       [](const TZLparameters& g, const TZLparameters& e) { return g.Mismatches == e.Mismatches; },
       kWholeSamples},
      {"STRAND",
       false,
       ApplyStrand,
       [](const TZLparameters& g, const TZLparameters& e) { return g.Strand == e.Strand; },
       {"direct", "comple", "both", "COMPLE", "Direct", "complementary", "x"}},
      {"SITESFILTERING",
       false,
       ApplyFilter,
       [](const TZLparameters& g, const TZLparameters& e) { return g.Allowed == e.Allowed; },
       {"allowed", "atmost", "more", "MORE", "none", "AtMost"}},
      {"SITESAMBIG",
       false,
       ApplyAmbig,
       [](const TZLparameters& g, const TZLparameters& e) { return g.ResultStorage == e.ResultStorage; },
       {"all", "moststable", "MostStable", "ALL", "most"}},
      {"RESULTSFORMAT",
       false,
       ApplyFormat,
       [](const TZLparameters& g, const TZLparameters& e) { return g.ResultsFormat == e.ResultsFormat; },
       {"reduced", "original", "table", "TABLE", "Original", "summary", "Summary", "bed"}},
      {"NA", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         return ApplyInRange(v, e.Conditions.Monovalent, 0.0, kAnyConcentration);
       },
       [](const TZLparameters& g, const TZLparameters& e) { return g.Conditions.Monovalent == e.Conditions.Monovalent; },
       kDecimalSamples},
      {"CONC", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         return ApplyConcentration(v, e.Conditions.ProbeConc);
       },
       [](const TZLparameters& g, const TZLparameters& e) { return g.Conditions.ProbeConc == e.Conditions.ProbeConc; },
       kDecimalSamples},
      {"MG", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         return ApplyInRange(v, e.Conditions.Magnesium, 0.0, kAnyConcentration);
       },
       [](const TZLparameters& g, const TZLparameters& e) { return g.Conditions.Magnesium == e.Conditions.Magnesium; },
       kDecimalSamples},
      {"DNTP", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         return ApplyInRange(v, e.Conditions.DNTP, 0.0, kAnyConcentration);
       },
       [](const TZLparameters& g, const TZLparameters& e) { return g.Conditions.DNTP == e.Conditions.DNTP; },
       kDecimalSamples},
      {"TARGETCONC", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         return ApplyInRange(v, e.Conditions.TargetConc, 0.0, kAnyConcentration);
       },
       [](const TZLparameters& g, const TZLparameters& e) { return g.Conditions.TargetConc == e.Conditions.TargetConc; },
       kDecimalSamples},
      {"FORMAMIDE", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         return ApplyInRange(v, e.Conditions.Formamide, 0.0, 100.0);
       },
       [](const TZLparameters& g, const TZLparameters& e) { return g.Conditions.Formamide == e.Conditions.Formamide; },
       kDecimalSamples},
      {"DMSO", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) { return ApplyInRange(v, e.Conditions.DMSO, 0.0, 100.0); },
       [](const TZLparameters& g, const TZLparameters& e) { return g.Conditions.DMSO == e.Conditions.DMSO; },
       kDecimalSamples},
      {"TEMP", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         return ApplyInRange(v, e.Conditions.Temperature, -50.0, 150.0);
       },
       [](const TZLparameters& g, const TZLparameters& e) {
         return g.Conditions.Temperature == e.Conditions.Temperature;
       },
       kDecimalSamples},
      {"THREADS", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         const auto number = Whole32(v);
         if (!number || *number < 1 || *number > 1024) return TVerdict::Refused;
         e.Threads = *number;
         return TVerdict::Accepted;
       },
       [](const TZLparameters& g, const TZLparameters& e) { return g.Threads == e.Threads; }, kWholeSamples},
      {"PROBESHARD", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         return ApplyParts(v, e.ProbeShard, e.ProbeShards);
       },
       [](const TZLparameters& g, const TZLparameters& e) {
         return g.ProbeShard == e.ProbeShard && g.ProbeShards == e.ProbeShards;
       },
       kPartSamples},
      {"TARGETSHARD", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) {
         return ApplyParts(v, e.TargetShard, e.TargetShards);
       },
       [](const TZLparameters& g, const TZLparameters& e) {
         return g.TargetShard == e.TargetShard && g.TargetShards == e.TargetShards;
       },
       kPartSamples},
      {"INDEXFILE", false,
       [](std::string_view v, TZLparameters& e, std::size_t&) { return e.IndexFile = v, TVerdict::Accepted; },
       [](const TZLparameters& g, const TZLparameters& e) { return g.IndexFile == e.IndexFile; },
       kFileSamples},
      {"IUPAC", false, ApplyIupac, [](const TZLparameters& g, const TZLparameters& e) { return g.Iupac == e.Iupac; },
       {"yes", "no", "YES", "No", "y", "true"}},
  };
  return models;
}

// The parameter a token names ("-name" in any letter case), or none.
const TModel* Named(std::string_view token) {
  if (token.empty() || token[0] != '-') return nullptr;
  const std::string name = Upper(token.substr(1));
  for (const TModel& model : Models())
    if (model.Name == name) return &model;
  return nullptr;
}

// The threads a process may use: its CPU affinity set, at least 1 and at most 1024.
std::int32_t AffinityThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return -1;  // the model cannot tell
  return std::clamp(CPU_COUNT(&set), 1, 1024);
}

// The documented defaults over the record before; the required parameters have none, so
// their fields keep what they held.
TZLparameters Defaults(const TZLparameters& before) {
  TZLparameters e = before;
  e.GCutoff = 0.0;
  e.Mismatches = 0;
  e.Strand = TStrand::TSDIRECT;
  e.Allowed = TAllowed::MINOREQUAL;
  e.ResultStorage = TResultStorage::RSALLSITES;
  e.ResultsFormat = TResultsFormat::RFCOMPRESSED;
  e.Conditions = {0.115, 0.0, 0.0, 2.5e-7, 0.0, 0.0, 0.0, 37.0};
  e.Threads = AffinityThreads();
  e.ProbeShard = e.ProbeShards = e.TargetShard = e.TargetShards = 1;
  e.IndexFile.clear();
  return e;
}

// A record whose every command-line field differs from its default, so that the defaults
// are seen to be set rather than found; the other fields must stay as they are.
TZLparameters Scrambled() {
  TZLparameters p;
  p.ProbeFile = p.DNAListFileName = p.ResultsFile = p.IndexFile = "left over";
  p.GCutoff = -7.5;
  p.Mismatches = 9;
  p.Strand = TStrand::TSBOTH;
  p.Allowed = TAllowed::NONE;
  p.ResultStorage = TResultStorage::RSMORESTABLESITE;
  p.ResultsFormat = TResultsFormat::RFTABLE;
  p.Conditions = {3.0, 3.0, 3.0, 3.0, 3.0, 3.0, 3.0, 3.0};
  p.Threads = -4;
  p.ProbeShard = p.ProbeShards = p.TargetShard = p.TargetShards = 5;
  p.NNFile = "nn data";
  p.ProbesCount = 17;
  return p;
}

// Arguments as the shell hands them over: NUL-free strings, here separated by NUL bytes. An
// argument that starts with byte 1 stands for a parameter name of the program's table, one
// that starts with byte 2 for a sample value of the parameter named just before (any sample
// when none is), so that every parameter is reached, new ones included, without a dictionary.
std::vector<std::string> Arguments(TFuzzInput& input) {
  static const std::vector<std::string> names = fuzz::ProgramParameterNames();
  std::vector<std::string> args;
  while (!input.Empty()) {
    std::string arg(input.Until('\0'));
    const std::uint8_t pick = arg.size() > 1 ? static_cast<std::uint8_t>(arg[1]) : 0;
    if (!arg.empty() && arg[0] == '\x01') {
      arg = "-" + names[pick % names.size()];
    } else if (!arg.empty() && arg[0] == '\x02') {
      const TModel* before = args.empty() ? nullptr : Named(args.back());
      const TModel& model = before ? *before : Models()[pick % Models().size()];
      arg = model.Samples[pick % model.Samples.size()];
    }
    args.push_back(std::move(arg));
  }
  return args;
}

// The fewest insertions, deletions and substitutions that turn a into b.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
  return d[a.size()][b.size()];
}

// The standard-error line of an unknown name: "zl5cmdl: Unknown parameter '<token>'", then
// the names it may have been meant for, nearest first (table order among equals): a slip of
// one letter in a name of up to four letters, of two in a longer one, or the start of a name
// (two letters at least), the token's leading dashes and letter case aside.
std::string UnknownNameLine(const std::string& token) {
  std::string word = Upper(token);
  word.erase(0, std::min(word.find_first_not_of('-'), word.size()));
  std::vector<std::pair<std::size_t, std::string>> close;
  if (!word.empty()) {
    static const std::vector<std::string> names = fuzz::ProgramParameterNames();
    for (const std::string& name : names) {
      const std::size_t distance = Distance(word, name);
      if (distance <= (name.size() <= 4 ? 1u : 2u) || (word.size() >= 2 && name.starts_with(word)))
        close.emplace_back(distance, name);
    }
  }
  std::stable_sort(close.begin(), close.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string line = "zl5cmdl: Unknown parameter '" + token + "'";
  for (std::size_t k = 0; k < close.size(); ++k)
    line += (k == 0 ? ": did you mean -" : " or -") + close[k].second;
  if (!close.empty()) line += '?';
  return line + "\n";
}

// What the warnings stream is to hold, in order: whole lines known exactly, and the starts of
// the value warnings ("Warning: -NAME value ..."), each running to the end of its line.
struct TWarning {
  std::string Text;
  bool Whole = false;
};

// Empty when warnings reads as expected, else what differs.
std::string CompareWarnings(const std::string& warnings, const std::vector<TWarning>& expected) {
  std::size_t at = 0;
  for (const TWarning& warning : expected) {
    if (warnings.compare(at, warning.Text.size(), warning.Text) != 0)
      return "at byte " + std::to_string(at) + ", expected [" + warning.Text + "]";
    at += warning.Text.size();
    if (!warning.Whole) {
      const std::size_t end = warnings.find('\n', at);
      if (end == std::string::npos) return "a warning without its line end";
      at = end + 1;
    }
  }
  if (at != warnings.size()) return "more than expected from byte " + std::to_string(at);
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<std::string_view> names;
  for (const TModel& model : Models()) names.push_back(model.Name);
  fuzz::RequireModelled(names, "the parameters fuzz target");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput input(data, size);
  const std::vector<std::string> args = Arguments(input);

  const std::string line = GetCommandLine(args);
  const TArrayData tokens = GetDataFromLine(line, " ", false);
  // The words are the non-blank runs of the line, in order.
  std::vector<std::string> words;
  for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
    const std::size_t end = line.find(' ', at);
    words.push_back(line.substr(at, end - at));
    at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
  }
  if (words.empty()) {
    FUZZ_CHECK(tokens.size() == 1 && tokens[0].empty(), "a blank line gives one empty field");
    return 0;
  }
  FUZZ_CHECK(tokens == words, "the fields are the words between blanks");

  params::TParameterList list;
  TZLparameters parameters = Scrambled();
  params::SetParameterDefaults(list, parameters);
  std::ostringstream out;
  std::ostringstream warnings;
  bool correct = false;
  std::optional<std::string> usageError;
  try {
    correct = params::SetParams(tokens, list, parameters, out, &warnings);
  } catch (const params::TUsageError& error) {
    usageError = error.what();
  }

  // The model: each recognised name takes the value after it, the last one wins; the first
  // pair that cannot be used stops the line.
  TZLparameters expected = Defaults(Scrambled());
  bool expectCorrect = true;
  const TModel* failed = nullptr;
  std::vector<TWarning> expectedWarnings;
  std::set<std::string_view> given;
  std::string echo;
  for (std::size_t i = 0; i < tokens.size(); i += 2) {
    const TModel* model = Named(tokens[i]);
    if (model == nullptr) {
      echo += tokens[i] + "...error\n";
      expectedWarnings.push_back({UnknownNameLine(tokens[i]), true});
      expectCorrect = false;
      continue;
    }
    if (i + 1 >= tokens.size()) {
      echo += tokens[i] + "...error\n";
      failed = model;
      break;
    }
    echo += tokens[i] + " " + tokens[i + 1] + " ... OK\n";
    given.insert(model->Name);
    std::size_t earned = 0;
    const TVerdict verdict = model->Apply(tokens[i + 1], expected, earned);
    if (earned > 0)
      expectedWarnings.push_back({"Warning: -" + std::string(model->Name) + " " + tokens[i + 1] + " "});
    // A value at the edge of the double range may go either way; the rest of the line then
    // cannot be compared.
    if (verdict == TVerdict::Either) return 0;
    if (verdict == TVerdict::Refused) {
      failed = model;
      break;
    }
  }
  // Once every pair is applied: no cation at all is a usage error naming -NA.
  if (failed == nullptr && !(expected.Conditions.Monovalent > 0.0) && !(expected.Conditions.Magnesium > 0.0))
    failed = Named("-NA");

  FUZZ_CHECK(usageError.has_value() == (failed != nullptr),
             "usage error expected: " + std::to_string(failed != nullptr) + "\n" + out.str());
  FUZZ_CHECK(out.str() == echo, "one echo line per pair looked at:\n" + out.str() + "expected:\n" + echo);
  // One line per unknown name, with the names it may have been meant for, and one per keyword
  // that is none of its words and per negative -MISMATCHES, in the order of the line.
  const std::string wrong = CompareWarnings(warnings.str(), expectedWarnings);
  FUZZ_CHECK(wrong.empty(), "warnings: " + wrong + "\n" + warnings.str());
  if (usageError) {
    FUZZ_CHECK(usageError->starts_with("Error: ") &&
                   usageError->find("-" + std::string(failed->Name)) != std::string::npos,
               "the message names the parameter: " + *usageError);
    return 0;
  }
  FUZZ_CHECK(correct == expectCorrect, "unrecognised names make the line incorrect");
  if (expected.Threads < 0) expected.Threads = parameters.Threads;  // no affinity set to compare with
  for (const TModel& model : Models())
    FUZZ_CHECK(model.Same(parameters, expected), "the value of -" + std::string(model.Name));
  FUZZ_CHECK(parameters.NNFile == "nn data" && parameters.ProbesCount == 17,
             "other fields are left as they were");
  for (int row = 1; row <= params::kParameterRows; ++row) {
    const TModel* model = Named("-" + list[row].Parameter);
    const params::TStatus status = given.contains(model->Name) ? params::TStatus::TSGIVEN
                                   : model->Required           ? params::TStatus::TSABSCENT
                                                               : params::TStatus::TSDEFAULT;
    FUZZ_CHECK(list[row].Status == status, "status of -" + list[row].Parameter);
  }
  return 0;
}
