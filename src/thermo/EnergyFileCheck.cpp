#include "thermo/EnergyFileCheck.h"

#include <array>
#include <cstddef>
#include <functional>

#include "EnergyText.h"
#include "textutil/TextInput.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

// Data lines with their 1-based line numbers, the leading '>' removed.
template <typename TVisit>
std::optional<std::string> ForEachDataLine(std::string_view text, TVisit visit) {
  TLineSplitter lines(text);
  std::string_view line;
  std::size_t number = 0;
  while (lines.Next(line)) {
    ++number;
    if (line.empty() || line.front() != '>') continue;
    if (std::optional<std::string> fault = visit(line.substr(1)))
      return "line " + std::to_string(number) + ": " + *fault;
  }
  return std::nullopt;
}

// Fields as the readers split them: at tabs, blanks around (for the mismatch file also
// inside) a field removed, empty fields dropped.
std::optional<std::string> CheckNumbers(const TArrayData& fields, std::size_t first) {
  for (std::size_t i = first; i < fields.size(); ++i) {
    if (!ParseEnergyNumber(fields[i])) return "\"" + fields[i] + "\" is not a number";
  }
  return std::nullopt;
}

bool IsTwoBases(const std::string& key) {
  return key.size() == 2 && BaseDigit(key[0]) >= 0 && BaseDigit(key[1]) >= 0;
}

std::optional<std::string> CheckFile(
    const std::string& path, const std::function<std::optional<std::string>(std::string_view)>& find) {
  std::string reason;
  const std::optional<std::string> text = ReadTextFile(path, &reason);
  if (!text) return "Cannot open file " + path + ": " + reason;
  if (std::optional<std::string> fault = find(*text)) return "Energy file " + path + ", " + *fault;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindMismatchFileFault(std::string_view text) {
  bool anyData = false;
  std::optional<std::string> fault =
      ForEachDataLine(text, [&](std::string_view line) -> std::optional<std::string> {
        anyData = true;
        const TArrayData fields = GetDataFromLine(line, "\t", true);
        if (fields.size() != 5)
          return "expected 5 tab-separated fields (two keys and three numbers), found " +
                 std::to_string(fields.size());
        if (!IsTwoBases(fields[0]) || !IsTwoBases(fields[1]))
          return "the keys \"" + fields[0] + "\" and \"" + fields[1] +
                 "\" are not two letters A, C, G, T each";
        return CheckNumbers(fields, 2);
      });
  if (fault) return fault;
  if (!anyData) return std::string("no data line (a line beginning with '>')");
  return std::nullopt;
}

std::optional<std::string> FindInitFileFault(std::string_view text) {
  constexpr std::array<std::string_view, 3> kKeys = {"GC", "AT", "SM"};
  std::array<bool, 3> seen{};
  std::optional<std::string> fault =
      ForEachDataLine(text, [&](std::string_view line) -> std::optional<std::string> {
        const TArrayData fields = GetDataFromLine(line, "\t", false);
        if (fields.size() != 4)
          return "expected 4 tab-separated fields (a key and three numbers), found " +
                 std::to_string(fields.size());
        std::size_t key = 0;
        while (key < kKeys.size() && fields[0] != kKeys[key]) ++key;
        if (key == kKeys.size()) return "the key \"" + fields[0] + "\" is not GC, AT or SM";
        seen[key] = true;
        return CheckNumbers(fields, 1);
      });
  if (fault) return fault;
  for (std::size_t key = 0; key < kKeys.size(); ++key) {
    if (!seen[key]) return "no line for the key " + std::string(kKeys[key]);
  }
  return std::nullopt;
}

std::optional<std::string> CheckMismatchFile(const std::string& path) {
  return CheckFile(path, FindMismatchFileFault);
}

std::optional<std::string> CheckInitFile(const std::string& path) {
  return CheckFile(path, FindInitFileFault);
}

}  // namespace dnasuite
