#include "thermo/EnergyFileRead.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "EnergyText.h"
#include "bases/Bases.h"
#include "textutil/TextInput.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

// The three numbers of a line from fields[first] on; nullopt where a field is not a number.
using TValues = std::array<std::optional<double>, 3>;

TValues ParseValues(const TArrayData& fields, std::size_t first) {
  return {ParseEnergyNumber(fields[first]), ParseEnergyNumber(fields[first + 1]),
          ParseEnergyNumber(fields[first + 2])};
}

// The first value, in field order, that is not a number or is out of range.
std::optional<std::string> ValueFault(const TArrayData& fields, std::size_t first, const TValues& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string& field = fields[first + i];
    if (!values[i]) return "\"" + field + "\" is not a number";
    if (!(std::fabs(*values[i]) <= kEnergyValueLimit))
      return "the value " + field + " is out of range (-1e6 to 1e6)";
  }
  return std::nullopt;
}

bool IsTwoBases(const std::string& key) {
  return key.size() == 2 && bases::IsBase(key[0]) && bases::IsBase(key[1]);
}

bool IsFourBases(const std::string& key) {
  return key.size() == 4 &&
         std::all_of(key.begin(), key.end(), [](char letter) { return bases::IsBase(letter); });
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

// The stacks a mismatch file must name (both pairs paired, 10) and should name (one pair
// mismatched next to a paired one, 48), each by its standing key, in key order.
struct TExpectedStacks {
  std::vector<std::string> Paired;
  std::vector<std::string> OneMismatch;
};

const TExpectedStacks& ExpectedStacks() {
  static const TExpectedStacks stacks = [] {
    TExpectedStacks found;
    for (const char x1 : bases::kLetters)
      for (const char x2 : bases::kLetters)
        for (const char y1 : bases::kLetters)
          for (const char y2 : bases::kLetters) {
            const std::string key{x1, x2, y1, y2};
            if (StackOf(key) != key) continue;
            const int paired = int{bases::Pairs(x1, y1)} + int{bases::Pairs(x2, y2)};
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

// Calls read on each data line (the leading '>' removed) with its 1-based line number.
template <typename TRead>
void ForEachDataLine(std::string_view text, TRead read) {
  TLineSplitter lines(text);
  std::string_view line;
  std::size_t number = 0;
  while (lines.Next(line)) {
    ++number;
    if (line.empty() || line.front() != '>') continue;
    if (!read(line.substr(1), number)) return;
  }
}

}  // namespace

TMismatchTextRead ReadMismatchText(std::string_view text) {
  TMismatchTextRead read;
  TEnergyTextCheck& check = read.Check;
  std::map<std::string, std::size_t> named;  // standing key -> first line naming the stack
  // The line's fault for the check; nullopt for a sound line, whose stack it notes.
  auto lineFault = [&](const TArrayData& fields, const TValues& values,
                       std::size_t number) -> std::optional<std::string> {
    if (fields.size() != 5)
      return "expected 5 tab-separated fields (two keys and three numbers), found " +
             std::to_string(fields.size());
    if (!IsTwoBases(fields[0]) || !IsTwoBases(fields[1]))
      return "the keys \"" + fields[0] + "\" and \"" + fields[1] + "\" are not two letters A, C, G, T each";
    if (std::optional<std::string> fault = ValueFault(fields, 2, values)) return fault;
    const auto [at, first] = named.emplace(StackOf(fields[0] + fields[1]), number);
    if (!first)
      check.Warnings.push_back({number, Again("the stack " + fields[0] + "/" + fields[1], at->second)});
    return std::nullopt;
  };
  ForEachDataLine(text, [&](std::string_view line, std::size_t number) {
    const TArrayData fields = GetDataFromLine(line, "\t", true);
    TValues values;
    if (fields.size() >= 5) {
      values = ParseValues(fields, 2);
      std::string key = fields[0] + fields[1];
      // Only a key of four bases has a place in the model's table.
      if (IsFourBases(key))
        read.Stacks.push_back(
            {std::move(key), {values[0].value_or(0.0), values[1].value_or(0.0), values[2].value_or(0.0)}});
    }
    if (!check.Fault)
      if (std::optional<std::string> fault = lineFault(fields, values, number))
        check.Fault = TEnergyFileNote{number, *fault};
    return true;
  });
  if (check.Fault) return read;
  if (named.empty()) {
    check.Fault = TEnergyFileNote{0, "no data line (a line beginning with '>')"};
    return read;
  }
  const std::vector<std::string> paired = Missing(ExpectedStacks().Paired, named);
  if (!paired.empty()) {
    check.Fault =
        TEnergyFileNote{0, "no line for the Watson-Crick stack(s) " + StackList(paired, paired.size())};
    return read;
  }
  const std::vector<std::string> mismatched = Missing(ExpectedStacks().OneMismatch, named);
  if (!mismatched.empty())
    check.Warnings.push_back(
        {0, std::to_string(mismatched.size()) + " of the " +
                std::to_string(ExpectedStacks().OneMismatch.size()) +
                " stacks with one mismatch have no line and count 0: " + StackList(mismatched, 5)});
  return read;
}

TInitTextRead ReadInitText(std::string_view text) {
  constexpr std::array<std::string_view, 3> kKeys = {"GC", "AT", "SM"};
  std::array<std::size_t, 3> seenOn{};  // line of each key's first row, 0 for none yet
  TInitTextRead read;
  TEnergyTextCheck& check = read.Check;
  std::array<std::optional<TEnergies>*, 3> slots = {&read.GCend, &read.ATend, &read.Symmetry};
  ForEachDataLine(text, [&](std::string_view line, std::size_t number) {
    const TArrayData fields = GetDataFromLine(line, "\t", false);
    std::size_t key = kKeys.size();
    TValues values;
    if (fields.size() >= 4) {
      key = 0;
      while (key < kKeys.size() && fields[0] != kKeys[key]) ++key;
      if (key < kKeys.size()) values = ParseValues(fields, 1);
    }
    if (!read.NumberFault && key < kKeys.size()) {
      if (values[0] && values[1] && values[2])
        *slots[key] = TEnergies{*values[0], *values[1], *values[2]};
      else
        read.NumberFault = true;
    }
    if (!check.Fault) {
      if (fields.size() != 4) {
        check.Fault =
            TEnergyFileNote{number, "expected 4 tab-separated fields (a key and three numbers), found " +
                                        std::to_string(fields.size())};
      } else if (key == kKeys.size()) {
        check.Fault = TEnergyFileNote{number, "the key \"" + fields[0] + "\" is not GC, AT or SM"};
      } else if (std::optional<std::string> fault = ValueFault(fields, 1, values)) {
        check.Fault = TEnergyFileNote{number, *fault};
      } else if (seenOn[key] != 0) {
        check.Warnings.push_back({number, Again("the key " + std::string(kKeys[key]), seenOn[key])});
      } else {
        seenOn[key] = number;
      }
    }
    // A number fault is always a fault of the check too: nothing more to read.
    return !read.NumberFault;
  });
  if (check.Fault) return read;
  for (std::size_t key = 0; key < kKeys.size(); ++key) {
    if (seenOn[key] == 0) {
      check.Fault = TEnergyFileNote{0, "no line for the key " + std::string(kKeys[key])};
      return read;
    }
  }
  return read;
}

TDoubletTextRead ReadDoubletText(std::string_view text) {
  TDoubletTextRead read;
  std::string section;
  TypeDataState state = TypeDataState::UNABLE;
  std::size_t rows = 0;
  TLineSplitter lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    const TArrayData fields = GetDataFromLine(line, " ", false);
    if (fields[0] == "!") continue;
    if (fields[0] == "data") {
      section = fields.size() > 1 ? fields[1] : std::string();
      rows = 0;
      state = TypeDataState::OPEN;
      continue;
    }
    // Anything else, an "autor" line included, is offered as a row; the first field
    // (">" as written) is not examined. A row too short to hold its values is skipped.
    if (state != TypeDataState::OPEN || fields.size() < 5) continue;
    if (section != "NNvalues" && section != "INIvalues" && section != "SYMvalues") continue;
    const TValues values = ParseValues(fields, 2);
    if (!values[0] || !values[1] || !values[2]) {
      read.NumberFault = true;
      return read;
    }
    const TEnergies energies{*values[0], *values[1], *values[2]};
    if (section == "NNvalues") {
      read.Stacks[rows] = TNNEnergies{fields[1], energies.Enthalpy, energies.Entropy, energies.Gibbs};
      if (++rows == read.Stacks.size()) state = TypeDataState::CLOSE;
    } else if (section == "INIvalues") {
      (fields[1] == "GC" ? read.GCend : read.ATend) = energies;
      if (++rows == 2) state = TypeDataState::CLOSE;
    } else {
      read.Symmetry = energies;
      state = TypeDataState::CLOSE;
    }
  }
  return read;
}

}  // namespace dnasuite
