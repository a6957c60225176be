// The command line of zl5cmdl: split at blanks, then the name/value pairs applied by SetParams.
#include "Parameters.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "Program.h"
#include "textutil/TextUtil.h"

using namespace dnasuite;
using dnasuite::fuzz::TFuzzInput;

namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// -MISMATCHES as documented: an optional "+" (not before another sign), an optional "-",
// decimal digits and nothing else, within 32 bits.
std::optional<std::int32_t> ExpectedMismatches(std::string_view text) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-') text.remove_prefix(1);
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  errno = 0;
  const std::string copy(text);
  const long long value = std::strtoll(copy.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// -GCUTOFF as documented: a decimal number with a point ("-12.5", "+3", ".5", "-1e1"), never
// NaN or an infinity, nor a value beyond the range of a double. 0 marks a value the model
// refuses; 2 a value next to the limits (underflow), which either answer may meet.
struct TCutoff {
  int Verdict = 0;  // 0 refused, 1 accepted, 2 either
  double Value = 0.0;
};

TCutoff ExpectedCutoff(std::string_view text) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-') text.remove_prefix(1);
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
  if (errno == ERANGE) return {2, value};
  return {1, value};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput input(data, size);
  // Arguments as the shell hands them over: NUL-free strings, here separated by NUL bytes.
  std::vector<std::string> args;
  while (!input.Empty()) args.emplace_back(input.Until('\0'));

  const std::string line = GetCommandLine(args);
  const TArrayData tokens = GetDataFromLine(line, " ", false);
  // The words are the non-blank runs of the line, in order.
  std::vector<std::string> words;
  {
    std::string current;
    for (const char c : line) {
      if (c == ' ') {
        if (!current.empty()) words.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
    if (!current.empty()) words.push_back(current);
  }
  if (words.empty()) {
    FUZZ_CHECK(tokens.size() == 1 && tokens[0].empty(), "a blank line gives one empty field");
    return 0;
  }
  FUZZ_CHECK(tokens == words, "the fields are the words between blanks");

  params::TParameterList list;
  TZLparameters parameters;
  params::SetParameterDefaults(list, parameters);
  std::ostringstream out;
  bool correct = false;
  bool usageError = false;
  try {
    correct = params::SetParams(tokens, list, parameters, out);
  } catch (const params::TUsageError& error) {
    usageError = true;
    FUZZ_CHECK(std::string_view(error.what()).starts_with("Error: "), error.what());
  }

  // A model of the pairs: each recognised name takes the value after it, the last one wins;
  // stop at the first pair that cannot be used.
  static const char* const kNames[] = {"PROBEFILE",      "TARGETLIST", "OUTFILE",
                                       "GCUTOFF",        "MISMATCHES", "STRAND",
                                       "SITESFILTERING", "SITESAMBIG", "RESULTSFORMAT"};
  bool expectCorrect = true;
  bool expectError = false;
  std::optional<std::int32_t> mismatches = 0;
  std::string probeFile;
  std::string resultsFile;
  bool given[10] = {};
  std::size_t echoes = 0;
  bool maybeError = false;
  double expectedCutoff = 0.0;
  for (std::size_t i = 0; i < tokens.size() && !expectError; i += 2) {
    ++echoes;
    int row = -1;
    const std::string name = Upper(tokens[i]);
    for (int r = 0; r < 9; ++r)
      if (name == std::string("-") + kNames[r]) row = r + 1;
    if (row < 0) {
      expectCorrect = false;
      continue;
    }
    if (i + 1 >= tokens.size()) {
      expectError = true;
      break;
    }
    const std::string& value = tokens[i + 1];
    given[row] = true;
    if (row == params::kProbeFileRow) probeFile = value;
    if (row == params::kOutFileRow) resultsFile = value;
    if (row == params::kMismatchesRow) {
      mismatches = ExpectedMismatches(value);
      if (!mismatches) expectError = true;
    }
    if (row == params::kGCutoffRow) {
      const TCutoff cutoff = ExpectedCutoff(value);
      if (cutoff.Verdict == 0) expectError = true;
      if (cutoff.Verdict == 2) maybeError = true;
      expectedCutoff = cutoff.Value;
    }
  }
  // A value at the edge of the double range may go either way; the rest of the line then
  // cannot be compared.
  if (maybeError) return 0;
  FUZZ_CHECK(usageError == expectError,
             "usage error expected: " + std::to_string(expectError) + "\n" + out.str());
  if (usageError) return 0;
  FUZZ_CHECK(correct == expectCorrect, "unrecognised names make the line incorrect");
  FUZZ_CHECK(parameters.GCutoff == expectedCutoff, "the last -GCUTOFF value is taken");
  FUZZ_CHECK(parameters.Mismatches == *mismatches, "the last -MISMATCHES value is taken");
  FUZZ_CHECK(parameters.ProbeFile == probeFile && parameters.ResultsFile == resultsFile,
             "file names verbatim");
  for (int row = 1; row <= 9; ++row) {
    const params::TStatus expected = given[row]                   ? params::TStatus::TSGIVEN
                                     : row <= params::kOutFileRow ? params::TStatus::TSABSCENT
                                                                  : params::TStatus::TSDEFAULT;
    FUZZ_CHECK(list[row].Status == expected, "status of row " + std::to_string(row));
  }
  // One echo line per pair looked at (arguments may hold line ends themselves).
  const std::string echo = out.str();
  if (line.find_first_of("\r\n") != std::string::npos) return 0;
  FUZZ_CHECK(static_cast<std::size_t>(std::count(echo.begin(), echo.end(), '\n')) == echoes,
             "one echo line per pair:\n" + echo);
  return 0;
}
