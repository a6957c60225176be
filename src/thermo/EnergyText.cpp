/*
 * Parses one energy-file number in two passes: a hand-written grammar check, then std::from_chars,
 * whose "." does not depend on the locale.
 */
#include "EnergyText.h"

#include <charconv>
#include <system_error>

namespace dnasuite {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of digits at the start of text.
std::size_t CountDigits(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && IsDigit(text[count])) ++count;
  return count;
}

}  // namespace

std::optional<double> ParseEnergyNumber(std::string_view text) {
  // from_chars takes no "+" and accepts inf/nan, so the grammar is checked here first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
  std::size_t intDigits = CountDigits(rest);
  rest.remove_prefix(intDigits);
  std::size_t fracDigits = 0;
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    fracDigits = CountDigits(rest);
    rest.remove_prefix(fracDigits);
  }
  // A lone ".", "-" or "" has no digits on either side of the point and is refused.
  if (intDigits + fracDigits == 0) return std::nullopt;
  if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
    rest.remove_prefix(1);
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
    std::size_t expDigits = CountDigits(rest);
    // An exponent marker needs digits after it, so "1e" and "1e+" are refused.
    if (expDigits == 0) return std::nullopt;
    rest.remove_prefix(expDigits);
  }
  if (!rest.empty()) return std::nullopt;

  double value = 0.0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value too large for a double, such as "1e400", makes from_chars report an error, and it is
  // refused here.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace dnasuite
