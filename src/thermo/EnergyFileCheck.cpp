#include "thermo/EnergyFileCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "EnergyText.h"
#include "textutil/TextInput.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

// Calls visit on each data line (the leading '>' removed) with its 1-based line number; stops
// at the first fault visit returns.
template <typename TVisit>
std::optional<TEnergyFileNote> ForEachDataLine(std::string_view text, TVisit visit) {
  TLineSplitter lines(text);
  std::string_view line;
  std::size_t number = 0;
  while (lines.Next(line)) {
    ++number;
    if (line.empty() || line.front() != '>') continue;
    if (std::optional<std::string> fault = visit(line.substr(1), number)) return TEnergyFileNote{number, *fault};
  }
  return std::nullopt;
}

// Fields as the readers split them: at tabs, blanks around (for the mismatch file also
// inside) a field removed, empty fields dropped.
std::optional<std::string> CheckNumbers(const TArrayData& fields, std::size_t first) {
  for (std::size_t i = first; i < fields.size(); ++i) {
    const std::optional<double> value = ParseEnergyNumber(fields[i]);
    if (!value) return "\"" + fields[i] + "\" is not a number";
    if (!(std::fabs(*value) <= kEnergyValueLimit))
      return "the value " + fields[i] + " is out of range (-1e6 to 1e6)";
  }
  return std::nullopt;
}

bool IsTwoBases(const std::string& key) {
  return key.size() == 2 && BaseDigit(key[0]) >= 0 && BaseDigit(key[1]) >= 0;
}

// A stack's key X1 X2 Y1 Y2 and its reading from the other strand, Y2 Y1 X2 X1, name one
// stack; the smaller of the two stands for it.
std::string StackOf(std::string key) {
  std::string reversed(key.rbegin(), key.rend());
  return std::min(key, reversed);
}

// A key as the file writes it: the two letters of one strand, "/", the two facing letters.
std::string StackName(std::string_view key) {
  return std::string(key.substr(0, 2)) + "/" + std::string(key.substr(2, 2));
}

bool Pairs(char x, char y) {
  return (x == 'A' && y == 'T') || (x == 'T' && y == 'A') || (x == 'C' && y == 'G') || (x == 'G' && y == 'C');
}

// The stacks a mismatch file must name (both pairs paired, 10) and should name (one pair
// mismatched next to a paired one, 48), each by its standing key, in key order.
struct TExpectedStacks {
  std::vector<std::string> Paired;
  std::vector<std::string> OneMismatch;
};

const TExpectedStacks& ExpectedStacks() {
  static const TExpectedStacks stacks = [] {
    TExpectedStacks found;
    constexpr std::string_view kBases = "ACGT";
    for (const char x1 : kBases)
      for (const char x2 : kBases)
        for (const char y1 : kBases)
          for (const char y2 : kBases) {
            const std::string key{x1, x2, y1, y2};
            if (StackOf(key) != key) continue;
            const int paired = int{Pairs(x1, y1)} + int{Pairs(x2, y2)};
            if (paired == 2) found.Paired.push_back(key);
            if (paired == 1) found.OneMismatch.push_back(key);
          }
    return found;
  }();
  return stacks;
}

// The standing keys of expected that are not in named.
std::vector<std::string> Missing(const std::vector<std::string>& expected,
                                 const std::map<std::string, std::size_t>& named) {
  std::vector<std::string> missing;
  for (const std::string& key : expected)
    if (named.count(key) == 0) missing.push_back(key);
  return missing;
}

std::string StackList(const std::vector<std::string>& keys, std::size_t most) {
  std::string list;
  for (std::size_t i = 0; i < keys.size() && i < most; ++i) {
    if (i > 0) list += ", ";
    list += StackName(keys[i]);
  }
  if (keys.size() > most) list += ", ...";
  return list;
}

std::string Again(const std::string& what, std::size_t firstLine) {
  return what + " was given on line " + std::to_string(firstLine) + " already; this later line counts";
}

TEnergyFileCheck CheckFile(const std::string& path, const std::function<TEnergyTextCheck(std::string_view)>& check) {
  TEnergyFileCheck result;
  std::string reason;
  const std::optional<std::string> text = ReadTextFile(path, &reason);
  if (!text) {
    result.Fault = "Cannot open file " + path + ": " + reason;
    return result;
  }
  const TEnergyTextCheck found = check(*text);
  if (found.Fault) result.Fault = EnergyFileMessage(path, *found.Fault);
  for (const TEnergyFileNote& warning : found.Warnings) result.Warnings.push_back(EnergyFileMessage(path, warning));
  return result;
}

}  // namespace

std::string EnergyFileMessage(const std::string& path, const TEnergyFileNote& note) {
  if (note.Line == 0) return "Energy file " + path + ": " + note.What;
  return "Energy file " + path + ", line " + std::to_string(note.Line) + ": " + note.What;
}

TEnergyTextCheck CheckMismatchText(std::string_view text) {
  TEnergyTextCheck check;
  std::map<std::string, std::size_t> named;  // standing key -> first line naming the stack
  check.Fault = ForEachDataLine(text, [&](std::string_view line, std::size_t number) -> std::optional<std::string> {
    const TArrayData fields = GetDataFromLine(line, "\t", true);
    if (fields.size() != 5)
      return "expected 5 tab-separated fields (two keys and three numbers), found " + std::to_string(fields.size());
    if (!IsTwoBases(fields[0]) || !IsTwoBases(fields[1]))
      return "the keys \"" + fields[0] + "\" and \"" + fields[1] + "\" are not two letters A, C, G, T each";
    if (std::optional<std::string> fault = CheckNumbers(fields, 2)) return fault;
    const auto [at, first] = named.emplace(StackOf(fields[0] + fields[1]), number);
    if (!first) check.Warnings.push_back({number, Again("the stack " + fields[0] + "/" + fields[1], at->second)});
    return std::nullopt;
  });
  if (check.Fault) return check;
  if (named.empty()) {
    check.Fault = TEnergyFileNote{0, "no data line (a line beginning with '>')"};
    return check;
  }
  const std::vector<std::string> paired = Missing(ExpectedStacks().Paired, named);
  if (!paired.empty()) {
    check.Fault = TEnergyFileNote{0, "no line for the Watson-Crick stack(s) " + StackList(paired, paired.size())};
    return check;
  }
  const std::vector<std::string> mismatched = Missing(ExpectedStacks().OneMismatch, named);
  if (!mismatched.empty())
    check.Warnings.push_back({0, std::to_string(mismatched.size()) + " of the " +
                                     std::to_string(ExpectedStacks().OneMismatch.size()) +
                                     " stacks with one mismatch have no line and count 0: " +
                                     StackList(mismatched, 5)});
  return check;
}

TEnergyTextCheck CheckInitText(std::string_view text) {
  constexpr std::array<std::string_view, 3> kKeys = {"GC", "AT", "SM"};
  std::array<std::size_t, 3> seenOn{};  // line of each key's first row, 0 for none yet
  TEnergyTextCheck check;
  check.Fault = ForEachDataLine(text, [&](std::string_view line, std::size_t number) -> std::optional<std::string> {
    const TArrayData fields = GetDataFromLine(line, "\t", false);
    if (fields.size() != 4)
      return "expected 4 tab-separated fields (a key and three numbers), found " + std::to_string(fields.size());
    std::size_t key = 0;
    while (key < kKeys.size() && fields[0] != kKeys[key]) ++key;
    if (key == kKeys.size()) return "the key \"" + fields[0] + "\" is not GC, AT or SM";
    if (std::optional<std::string> fault = CheckNumbers(fields, 1)) return fault;
    if (seenOn[key] != 0)
      check.Warnings.push_back({number, Again("the key " + std::string(kKeys[key]), seenOn[key])});
    else
      seenOn[key] = number;
    return std::nullopt;
  });
  if (check.Fault) return check;
  for (std::size_t key = 0; key < kKeys.size(); ++key) {
    if (seenOn[key] == 0) {
      check.Fault = TEnergyFileNote{0, "no line for the key " + std::string(kKeys[key])};
      return check;
    }
  }
  return check;
}

TEnergyFileCheck CheckMismatchFile(const std::string& path) { return CheckFile(path, CheckMismatchText); }

TEnergyFileCheck CheckInitFile(const std::string& path) { return CheckFile(path, CheckInitText); }

}  // namespace dnasuite
