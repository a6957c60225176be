/*
 * Turns zlpcr's arguments into TPcrOptions in two passes. The first pass looks only for --help and
 * --version, up to any "--"; either one returns the defaults at once, so a bad option elsewhere
 * cannot hide them. The second pass sorts operands from options and takes each value inline after
 * "=" or from the next argument. Each number is checked against its range by WholeNumber or
 * Condition. Then checks that need all the options are made: the length range, the cations, and
 * the presence of operands.
 */
#include "PcrOptions.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

// from_chars must consume the whole value, so "3x", " 3" and "+3" are refused. A value beyond TInt
// also fails through the error code. Example: "--threads 0" is below least 1 and throws "--threads
// takes a whole number from 1 to 1024, not "0"".
template <typename TInt>
TInt WholeNumber(const std::string& option, const std::string& value, TInt least, TInt most) {
  TInt number{};
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, number);
  if (value.empty() || error != std::errc() || stop != end || number < least || number > most)
    throw TPcrUsageError(option + " takes a whole number from " + std::to_string(least) + " to " +
                         std::to_string(most) + ", not \"" + value + "\"");
  return number;
}

// One condition of the melting temperatures, in the C locale's notation: its bounds, and what
// the value must be, for the message.
struct TConditionRange {
  // Whether a parsed value is admitted is left to the bounds' Admits; Meaning is shown only in the
  // error message.
  TConditionBounds Bounds;
  const char* Meaning;
};

// Only the oligo concentration (--conc) must be above 0; the other concentrations accept 0.
constexpr TConditionRange kPositiveConcentration = {kPositiveConcentrationBounds,
                                                    "a concentration in mol/L above 0, such as 0.05 or 2.5e-7"};
constexpr TConditionRange kConcentration = {kConcentrationBounds,
                                            "a concentration in mol/L, 0 or more, such as 0.003 or 2.5e-7"};
constexpr TConditionRange kPercentage = {kPercentageBounds, "a percentage from 0 to 100 (% v/v), such as 50 or 7.5"};

// from_chars for double ignores the locale, so "0.05" reads the same everywhere. Forms such as
// "2.5e-7" are accepted.
double Condition(const std::string& option, const std::string& value, const TConditionRange& range) {
  double number = 0.0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, number);
  if (value.empty() || error != std::errc() || stop != end || !range.Bounds.Admits(number))
    throw TPcrUsageError(option + " takes " + range.Meaning + ", not \"" + value + "\"");
  return number;
}

// Also the upper bound of --end3.
constexpr std::int32_t kMostMismatches = 1000;
constexpr std::int32_t kMostThreads = 1024;
// 2^40, which is 1099511627776 bases.
constexpr std::int64_t kLongestProduct = std::int64_t{1} << 40;

}  // namespace

const char* ZlpcrUsage() {
  return "Usage: zlpcr [options] PAIRS TARGET...\n"
         "       zlpcr [options] --targets LIST PAIRS [TARGET...]\n"
         "       zlpcr --help | -h | --version\n"
         "Finds the products the primer pairs of PAIRS can make on the target sequences (FASTA\n"
         "files, plain or gzip-compressed): a forward and a reverse primer site facing each\n"
         "other on the two strands within the length range (kind FR), and those of one primer\n"
         "alone (FF, RR). PAIRS holds one assay a line, tab-separated: name, forward primer,\n"
         "reverse primer and optionally a probe, each 5'->3'.\n"
         "  --mismatches N        mismatches allowed per primer site (default 2)\n"
         "  --end3 N              no mismatch among the N bases at a primer's 3' end (default 2)\n"
         "  --min-length N        shortest product, both primers included (default 50)\n"
         "  --max-length N        longest product (default 2000)\n"
         "  --probe-mismatches N  mismatches allowed per probe site (default 2)\n"
         "  --na M                monovalent cations for the Tm, mol/L (default 0.115)\n"
         "  --mg M                magnesium for the Tm, mol/L (default 0)\n"
         "  --dntp M              dNTPs, which hold magnesium, for the Tm, mol/L (default 0)\n"
         "  --conc M              oligo concentration for the Tm, mol/L (default 2.5e-7)\n"
         "  --target-conc M       target concentration for the Tm, mol/L (default 0: trace level)\n"
         "  --formamide P         formamide for the Tm, % v/v (default 0)\n"
         "  --dmso P              DMSO for the Tm, % v/v (default 0)\n"
         "  --threads N           threads searching (default 1)\n"
         "  --targets LIST        a file naming target files, one a line\n"
         "  --output FILE         where the products go (default standard output)\n"
         "  --format table|fasta  a table of the products and their sites (default), or each\n"
         "                        product's sequence\n"
         "  --energy-dir DIR      where NNdata2.thm and InitialVal.thm are (default: beside zlpcr)\n";
}

TPcrOptions ParsePcrOptions(const std::vector<std::string>& args) {
  TPcrOptions options;
  // Stopping at "--" lets a file named "--help" be given as an operand after it.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") options.Help = true;
    if (arg == "--version") options.Version = true;
  }
  if (options.Help || options.Version) return options;

  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and every argument after "--" are operands.
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // Only long options split at "=". "-o=x" keeps the whole text as its name and ends as an
    // unknown option.
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      name = arg.substr(0, equals);
      inlineValue = arg.substr(equals + 1);
    }
    // Consumes the next argument even when it begins with "-": "--output -v" writes to a file
    // named "-v". An option as the last argument throws "needs a value".
    const auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw TPcrUsageError(name + " needs a value");
      return args[++i];
    };
    if (name == "--mismatches") {
      // A repeated option keeps its last value.
      options.Mismatches = WholeNumber<std::int32_t>(name, value(), 0, kMostMismatches);
    } else if (name == "--end3") {
      options.End3 = WholeNumber<std::int32_t>(name, value(), 0, kMostMismatches);
    } else if (name == "--min-length") {
      options.MinLength = WholeNumber<std::int64_t>(name, value(), 1, kLongestProduct);
    } else if (name == "--max-length") {
      options.MaxLength = WholeNumber<std::int64_t>(name, value(), 1, kLongestProduct);
    } else if (name == "--probe-mismatches") {
      options.ProbeMismatches = WholeNumber<std::int32_t>(name, value(), 0, kMostMismatches);
    } else if (name == "--na") {
      options.Conditions.Monovalent = Condition(name, value(), kConcentration);
    } else if (name == "--mg") {
      options.Conditions.Magnesium = Condition(name, value(), kConcentration);
    } else if (name == "--dntp") {
      options.Conditions.DNTP = Condition(name, value(), kConcentration);
    } else if (name == "--conc") {
      options.Conditions.ProbeConc = Condition(name, value(), kPositiveConcentration);
    } else if (name == "--target-conc") {
      options.Conditions.TargetConc = Condition(name, value(), kConcentration);
    } else if (name == "--formamide") {
      options.Conditions.Formamide = Condition(name, value(), kPercentage);
    } else if (name == "--dmso") {
      options.Conditions.DMSO = Condition(name, value(), kPercentage);
    } else if (name == "--threads") {
      options.Threads = WholeNumber<std::int32_t>(name, value(), 1, kMostThreads);
    } else if (name == "--targets") {
      options.TargetList = value();
      // Catches "--targets=" or an empty next argument.
      if (options.TargetList.empty()) throw TPcrUsageError("--targets needs the name of a list file");
    } else if (name == "--output" || name == "-o") {
      options.Output = value();
      if (options.Output.empty()) throw TPcrUsageError(name + " needs the name of a file");
    } else if (name == "--format") {
      const std::string format = value();
      if (format == "table")
        options.Format = TPcrFormat::Table;
      else if (format == "fasta")
        options.Format = TPcrFormat::Fasta;
      else
        throw TPcrUsageError("--format takes table or fasta, not \"" + format + "\"");
    } else if (name == "--energy-dir") {
      options.EnergyDir = value();
      if (options.EnergyDir.empty()) throw TPcrUsageError("--energy-dir needs a directory");
    } else {
      // The message quotes the whole argument, any "=value" included.
      throw TPcrUsageError("unknown option " + arg);
    }
  }
  // Checked only after every option has been read, so the order of --min-length and --max-length
  // does not matter. Equal lengths are allowed.
  if (options.MinLength > options.MaxLength)
    throw TPcrUsageError("--min-length " + std::to_string(options.MinLength) + " exceeds --max-length " +
                         std::to_string(options.MaxLength) + ": no product could be reported");
  // Without a cation the salt terms have no logarithm to take: no melting temperature at all.
  if (!HasCations(options.Conditions))
    throw TPcrUsageError(
        "--na and --mg are both 0: the melting temperatures need cations (give --na or --mg above 0)");
  // The first operand is always the pairs file, and the rest are targets.
  if (operands.empty()) throw TPcrUsageError("no pairs file given");
  options.PairsFile = operands.front();
  options.Targets.assign(operands.begin() + 1, operands.end());
  // Targets may come from the list alone. The list's contents are neither read nor checked here.
  if (options.Targets.empty() && options.TargetList.empty())
    throw TPcrUsageError("no target given: name target files after the pairs file, or a list with --targets");
  return options;
}

// Unlike pairs-file fields, blanks here include tabs. A "#" after leading blanks also marks a
// comment.
std::vector<std::string> ReadTargetList(const std::string& path) {
  std::string reason;
  const std::optional<std::string> text = ReadTextFile(path, &reason);
  if (!text) throw std::runtime_error("cannot read the target list " + path + ": " + reason);
  std::vector<std::string> paths;
  TLineSplitter lines(*text);
  std::string_view line;
  while (lines.Next(line)) {
    const std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string_view::npos || line[begin] == '#') continue;
    line.remove_prefix(begin);
    // A non-blank character was found at begin, so find_last_not_of cannot return npos. The line
    // is cut just after its last non-blank.
    paths.emplace_back(line.substr(0, line.find_last_not_of(" \t") + 1));
  }
  return paths;
}

}  // namespace dnasuite
