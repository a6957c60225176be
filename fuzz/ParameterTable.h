// The parameter names of zl5cmdl's own table, and the check that a harness models every one
// of them: a parameter added to the program stops the harness before its first input, with
// the name to add, rather than going unexercised or being judged by a stale model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "Parameters.h"
#include "RunParameters.h"

namespace dnasuite::fuzz {

// The names (without their "-") of rows 1 to kParameterRows, as the program fills its table.
inline std::vector<std::string> ProgramParameterNames() {
  params::TParameterList list;
  TZLparameters parameters;
  params::SetParameterDefaults(list, parameters);
  std::vector<std::string> names;
  for (int row = 1; row <= params::kParameterRows; ++row) names.push_back(list[row].Parameter);
  return names;
}

// Fails, naming the difference, unless modelled holds exactly the program's parameter names.
template <typename TNames>
void RequireModelled(const TNames& modelled, const char* harness) {
  const std::vector<std::string> program = ProgramParameterNames();
  for (const std::string& name : program) {
    bool found = false;
    for (const std::string_view known : modelled) found = found || known == name;
    FUZZ_CHECK(found, std::string(harness) + " has no model of the parameter -" + name +
                          ": add its value kind and what it does to the run");
  }
  for (const std::string_view known : modelled) {
    bool found = false;
    for (const std::string& name : program) found = found || known == name;
    FUZZ_CHECK(found,
               std::string(harness) + " models -" + std::string(known) + ", which the program no longer has");
  }
}

}  // namespace dnasuite::fuzz
