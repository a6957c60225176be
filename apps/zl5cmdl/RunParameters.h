// The parameter record of a zl5cmdl run, filled from the command line, and the search
// settings it gives the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/Method.h"
#include "search/SearchTypes.h"
#include "thermo/Conditions.h"

namespace dnasuite {

// RFDETAILED is chosen by the value "ORIGINAL", RFCOMPRESSED by "REDUCED", RFTABLE by "TABLE"
// (one tab-separated row per site), RFSUMMARY by "SUMMARY" (one tab-separated row per probe).
enum class TResultsFormat : std::uint8_t { RFDETAILED = 0, RFCOMPRESSED = 1, RFTABLE = 2, RFSUMMARY = 3 };

enum class TGlobalInfo : std::uint8_t { MATCHONLY = 0, TOTALSITES = 1, TOTALBASES = 2 };

// The parameter record of a run: one instance per process, filled from the command line.
struct TZLparameters {
  std::string DNAListFileName;            // -TARGETLIST
  std::vector<std::string> DNAFileList;   // target sequence files, in list order
  std::string NNFile;                     // full path of NNdata2.thm
  std::string NNInitFile;                 // full path of InitialVal.thm
  std::string ProbeFile;                  // -PROBEFILE
  std::int32_t ProbesCount = 0;           // number of probes read
  // Names of the probes of a FASTA probe file, one per probe in probe order (empty for a
  // record title without a word); empty for a file of plain probe lines.
  std::vector<std::string> ProbeNames;
  std::int32_t Mismatches = 0;            // -MISMATCHES
  double GCutoff = 0.0;                   // -GCUTOFF, kcal/mol
  TStrand Strand = TStrand::TSDIRECT;     // -STRAND
  TAllowed Allowed = TAllowed::MINOREQUAL;                     // -SITESFILTERING
  TResultStorage ResultStorage = TResultStorage::RSALLSITES;   // -SITESAMBIG
  TResultsFormat ResultsFormat = TResultsFormat::RFCOMPRESSED; // -RESULTSFORMAT
  std::string ResultsFile;                // -OUTFILE
  // -NA, -MG, -DNTP, -CONC, -TARGETCONC, -FORMAMIDE, -DMSO, -TEMP: the conditions of the
  // table format's melting temperature, free energy at -TEMP and bound share.
  TConditions Conditions;
  std::int32_t Threads = 1;               // -THREADS, threads of the search
  bool Iupac = false;                     // -IUPAC: degenerate probe letters pair with their bases
  // -PROBESHARD n/c and -TARGETSHARD n/c: the run searches part n (1-based) of c equal,
  // contiguous parts of the probes and of the targets; 1/1 is the whole run.
  std::int32_t ProbeShard = 1;
  std::int32_t ProbeShards = 1;
  std::int32_t TargetShard = 1;
  std::int32_t TargetShards = 1;
  std::string IndexFile;                  // -INDEXFILE: block index of the results file, or ""

  // Fields of the record that no program sets or reads: no option fills them and no output
  // shows them.
  bool TrackPerfectSites = false;
  std::string GlobalFile;
  TGlobalInfo SitesGlobal = TGlobalInfo::MATCHONLY;
};

// The settings of a run's parameter record.
TSearchSettings SearchSettingsOf(const TZLparameters& parameters);

}  // namespace dnasuite
