// zl5cmdl given the conditions of an experiment as people mistype them: words, a comma for a
// point, a unit after the number, infinities, values out of their range, and no cation at all.
// Each is a usage error naming the value and what it must be; the values at the ends of a
// range run.
#include <deque>
#include <string>
#include <vector>

#include "ZlBench.h"

namespace dnasuite::hostile {
namespace {

constexpr const char* kConcentration = "a concentration in mol/L, 0 or more (write it like 0.003 or 2.5e-7)";
constexpr const char* kPositive = "a positive concentration in mol/L (write it like 0.05 or 2.5e-7)";
constexpr const char* kPercentage = "a percentage from 0 to 100 (% v/v, write it like 50 or 7.5)";
constexpr const char* kTemperature = "a temperature from -50 to 150 (degrees C, write it like 42 or 37.5)";

// A value in a case name: its signs and separators in words, so that "-0.1" and "0,1" name
// two cases.
std::string Spelled(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '-')
      out += " minus ";
    else if (c == ',')
      out += " comma ";
    else if (c == '+')
      out += " plus ";
    else
      out += c;
  }
  return out;
}

std::vector<TCase> ConditionCases() {
  // TCase names are C strings: kept here for the life of the program.
  static std::deque<std::string> names;
  std::vector<TCase> cases;
  const struct {
    const char* Name;
    const char* Meaning;
    std::vector<const char*> Bad;
  } parameters[] = {
      {"NA", kConcentration, {"abc", "nan", "inf", "-0.1", "0,1", "1e999", "0.05M"}},
      {"MG", kConcentration, {"x", "-1e-3", "inf", "-nan", "3mM"}},
      {"DNTP", kConcentration, {"-0.0001", "nan", "1e400", "0.8e-3.1"}},
      {"CONC", kPositive, {"0", "-2.5e-7", "inf", "2.5e-7x", "-0"}},
      {"TARGETCONC", kConcentration, {"-1e-9", "nan", "1e-9,", "Infinity"}},
      {"FORMAMIDE", kPercentage, {"100.5", "-1", "50%", "inf", "1e3"}},
      {"DMSO", kPercentage, {"101", "-0.5", "nan", "ten"}},
      {"TEMP", kTemperature, {"150.01", "-50.5", "inf", "-inf", "37C", "1e308"}},
  };
  for (const auto& parameter : parameters) {
    for (const char* bad : parameter.Bad) {
      const std::string name = std::string("-") + parameter.Name;
      const std::string said =
          "The value " + std::string(bad) + " of " + name + " is not " + parameter.Meaning;
      names.push_back(name + " " + Spelled(bad));
      cases.push_back({.Name = names.back().c_str(),
                       .Args = {name, bad, "-RESULTSFORMAT", "table"},
                       .Status = 2,
                       .Messages = {"Error: " + said + ".\n"},
                       .ResultsFile = "",
                       .Warnings = {"zl5cmdl: " + said + "\n"}});
    }
  }
  const std::string noCation =
      "-NA and -MG are both 0: the melting temperature needs cations (give -NA or -MG above 0)";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-NA", "0"}, {"-NA", "0", "-MG", "0"}, {"-MG", "0.0", "-NA", "-0", "-RESULTSFORMAT", "table"}}) {
    std::string name = "no cation:";
    for (const std::string& arg : args) {
      name += ' ';
      name += Spelled(arg);
    }
    names.push_back(name);
    cases.push_back({.Name = names.back().c_str(),
                     .Args = args,
                     .Status = 2,
                     .Messages = {"Error: " + noCation + ".\n"},
                     .ResultsFile = "",
                     .Warnings = {"zl5cmdl: " + noCation + "\n"}});
  }
  // The ends of each range, and magnesium without monovalent ions: the run is the usual one.
  const auto exactOnly = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kExactRecord})); };
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-NA", "0", "-MG", "1e-3"},
           {"-FORMAMIDE", "100", "-DMSO", "100", "-TEMP", "150"},
           {"-FORMAMIDE", "0", "-DMSO", "0", "-TEMP", "-50", "-TARGETCONC", "0", "-DNTP", "0"},
           {"-CONC", "4.9e-324", "-NA", "+1e-300", "-TARGETCONC", "1e300"}}) {
    std::string name = "accepted:";
    for (const std::string& arg : args) {
      name += ' ';
      name += Spelled(arg);
    }
    names.push_back(name);
    cases.push_back({.Name = names.back().c_str(), .Args = args, .Status = 0, .CheckBody = exactOnly});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Conditions, ZlHostile, ::testing::ValuesIn(ConditionCases()), TCaseName());

}  // namespace
}  // namespace dnasuite::hostile
