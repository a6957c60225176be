// The command line of zlpcr: its options, their defaults and their checks.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "thermo/Conditions.h"

namespace dnasuite {

enum class TPcrFormat : std::uint8_t { Table, Fasta };

struct TPcrOptions {
  std::int32_t Mismatches = 2;       // --mismatches: per primer
  std::int32_t End3 = 2;             // --end3: bases at each primer's 3' end that must pair
  std::int64_t MinLength = 50;       // --min-length of a product, both primers included
  std::int64_t MaxLength = 2000;     // --max-length
  std::int32_t ProbeMismatches = 2;  // --probe-mismatches
  // The conditions of the melting temperatures: --na, --mg, --dntp, --conc (the oligo's),
  // --target-conc, --formamide, --dmso. The table has no column that depends on the
  // hybridization temperature, so Temperature keeps its default and has no option.
  TConditions Conditions;
  std::int32_t Threads = 1;  // --threads
  std::string Output;        // --output; empty: standard output
  TPcrFormat Format = TPcrFormat::Table;
  std::string EnergyDir;  // --energy-dir; empty: the executable's directory
  std::string PairsFile;
  std::vector<std::string> Targets;  // the target files, those of --targets after the others
  std::string TargetList;            // --targets
  bool Help = false;
  bool Version = false;
};

// A command line zlpcr cannot run: the message says what is wrong.
class TPcrUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The options of args (without the program name). Options take their value as the next
// argument or after "=" ("--mismatches 3", "--mismatches=3"); "--" ends the options. --help
// and --version answer whatever else is given. Throws TPcrUsageError for an unknown option, a
// missing or bad value, a product length range that holds nothing, conditions without cations
// (--na and --mg both 0), or no pairs file or target. The target list is not read here (see ReadTargetList).
TPcrOptions ParsePcrOptions(const std::vector<std::string>& args);

// The paths of a target list file, one a line, blanks around them dropped, blank lines and
// lines beginning with "#" skipped. Throws std::runtime_error naming the file when it cannot
// be read.
std::vector<std::string> ReadTargetList(const std::string& path);

// The usage text of --help and of a usage error.
const char* ZlpcrUsage();

}  // namespace dnasuite
