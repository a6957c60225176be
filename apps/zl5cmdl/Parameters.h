// The command-line parameters of zl5cmdl: their table, defaults, echo and help text.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "RunParameters.h"
#include "shardindex/ShardIndex.h"
#include "textutil/TextUtil.h"

namespace dnasuite::params {

// Status of one parameter after the command line was applied. No operation assigns TSERROR.
enum class TStatus : std::uint8_t { TSDEFAULT = 0, TSGIVEN = 1, TSABSCENT = 2, TSERROR = 3 };

// One row of the parameter table: the name without its leading "-", its status, and the
// value last given for it (empty when none was).
struct TParameterStatus {
  std::string Parameter;
  TStatus Status = TStatus::TSDEFAULT;
  std::string Value;
};

// Row numbers: a parameter's identity. Rows 1 to 3 are the required ones.
inline constexpr int kProbeFileRow = 1;
inline constexpr int kTargetListRow = 2;
inline constexpr int kOutFileRow = 3;
inline constexpr int kGCutoffRow = 4;
inline constexpr int kMismatchesRow = 5;
inline constexpr int kStrandRow = 6;
inline constexpr int kSitesFilteringRow = 7;
inline constexpr int kSitesAmbigRow = 8;
inline constexpr int kResultsFormatRow = 9;
inline constexpr int kSodiumRow = 10;
inline constexpr int kProbeConcRow = 11;
inline constexpr int kMagnesiumRow = 12;
inline constexpr int kDNTPRow = 13;
inline constexpr int kTargetConcRow = 14;
inline constexpr int kFormamideRow = 15;
inline constexpr int kDMSORow = 16;
inline constexpr int kTemperatureRow = 17;
inline constexpr int kThreadsRow = 18;
inline constexpr int kProbeShardRow = 19;
inline constexpr int kTargetShardRow = 20;
inline constexpr int kIndexFileRow = 21;
inline constexpr int kIupacRow = 22;
inline constexpr int kParameterRows = 22;

// Threads a run may ask for.
inline constexpr std::int32_t kMaxThreads = 1024;

// The parameter table, indexed by row number 1 to kParameterRows (not 0-based).
class TParameterList {
 public:
  TParameterStatus& operator[](int row) { return FRows.at(static_cast<std::size_t>(row - 1)); }
  const TParameterStatus& operator[](int row) const { return FRows.at(static_cast<std::size_t>(row - 1)); }

 private:
  std::array<TParameterStatus, kParameterRows> FRows;
};

// A command line that cannot run: an unusable value, or a name with no value after it.
// The message is a whole console line, ready to print.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fills the rows (required ones TSABSCENT, the others TSDEFAULT) and sets the
// defaults of the record's command-line fields; other fields are left as they are.
void SetParameterDefaults(TParameterList& parameterList, TZLparameters& parameters);

// Row (1 to kParameterRows) named by a token such as "-probefile" (ASCII letters in any case), or -1.
int CheckParam(std::string_view parameter, const TParameterList& parameterList);

// The parameter names (without their "-") that token may have been meant for, closest first:
// those within a slip of a letter or two of it (one for a name of up to 4 letters), and those
// that it begins (two letters at least), letter case and leading dashes aside. Empty when
// none is close.
std::vector<std::string_view> CloseNames(std::string_view token);

// Applies the name/value pairs of paramData (names at even 0-based positions), echoing
// each pair on out. Returns false when some name was not recognised (those pairs are
// skipped; each is also reported on warnings, when given, with the names it may have been
// meant for). Throws TUsageError, after the pair's echo, when a numeric value (-GCUTOFF,
// -MISMATCHES, the conditions -NA to -TEMP, -THREADS, -PROBESHARD, -TARGETSHARD) does not
// convert or is out of its range, -IUPAC is neither yes nor no (in any case), or a recognised name stands last with no value; later pairs
// are then not applied. Once every pair is applied, -NA and -MG both 0 (no cation at all for
// the melting temperature) throw TUsageError too.
// A keyword value of -STRAND, -SITESFILTERING, -SITESAMBIG or -RESULTSFORMAT that is none of
// its words, and a negative -MISMATCHES, are applied all the same and reported on warnings (when
// given), saying what they are taken as.
bool SetParams(const TArrayData& paramData, TParameterList& parameterList, TZLparameters& parameters,
               std::ostream& out, std::ostream* warnings = nullptr);

// The settings that make a run the run it is, recorded in the index of each of its parts so
// that parts of different runs are not merged: every row of the table, in row order, but those
// that only say how or where one process runs (-OUTFILE, -THREADS, -PROBESHARD, -TARGETSHARD,
// -INDEXFILE), and -IUPAC only when it is yes (a run reading no letter that way records
// what it always did). A value is the setting as the run took it (a keyword as its word, a number in
// its shortest exact form), so that two spellings of one setting agree; a row without such a
// form gives the text last given for it, or "(default)".
std::vector<TRunSetting> RunSettings(const TParameterList& parameterList, const TZLparameters& parameters);

// Prints the help text. It leaves out the parameters that split a run into shards
// (-PROBESHARD, -TARGETSHARD, -INDEXFILE), which the manual page describes.
void ShowHelp(std::ostream& out);

// The threads the process may run on: the CPUs of its affinity set (at least 1, at most
// kMaxThreads), the default of -THREADS.
std::int32_t DefaultThreads();

}  // namespace dnasuite::params
