// The run's parameter record, its enumerations and the probe list, shared by the
// search engine and the zl5cmdl front end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite {

// Strand(s) of the target searched; also the strand of a site (never TSBOTH there).
enum class TStrand : std::uint8_t { TSDIRECT = 0, TSCOMPLEMENTARY = 1, TSBOTH = 2 };

// Which sites are reported with respect to their number of mismatches.
enum class TAllowed : std::uint8_t {
  ONLYDEFINED = 0,  // exactly the allowed number
  MINOREQUAL = 1,   // the allowed number or fewer
  ALLSITES = 2,     // also sites with more mismatches
  NONE = 3          // no site
};

enum class TResultStorage : std::uint8_t { RSALLSITES = 0, RSMORESTABLESITE = 1 };

// RFDETAILED is chosen by the value "ORIGINAL", RFCOMPRESSED by "REDUCED", RFTABLE by "TABLE"
// (one tab-separated row per site).
enum class TResultsFormat : std::uint8_t { RFDETAILED = 0, RFCOMPRESSED = 1, RFTABLE = 2 };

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
  bool TrackPerfectSites = false;         // never set or read
  std::string ResultsFile;                // -OUTFILE
  double SodiumConc = 0.115;              // -NA, mol/L, for the melting temperature
  double ProbeConc = 0.001;               // -CONC, mol/L, for the melting temperature
  std::int32_t Threads = 1;               // -THREADS, threads of the search
  // -PROBESHARD n/c and -TARGETSHARD n/c: the run searches part n (1-based) of c equal,
  // contiguous parts of the probes and of the targets; 1/1 is the whole run.
  std::int32_t ProbeShard = 1;
  std::int32_t ProbeShards = 1;
  std::int32_t TargetShard = 1;
  std::int32_t TargetShards = 1;
  std::string IndexFile;                  // -INDEXFILE: block index of the results file, or ""
  std::string GlobalFile;                 // never set or read
  TGlobalInfo SitesGlobal = TGlobalInfo::MATCHONLY;  // never set or read
};

// Probe sequences, indexed from 0; the index is the probe number in the results.
using TProbes = std::vector<std::string>;

// True for a probe that is only copied to the results: one beginning with "X" or "E" (in
// either case, as lower-case letters of a probe stand for upper-case ones).
bool IsControlProbe(std::string_view probe);

// Reverse complement of seq: reversed, with A<->T and C<->G complemented and every
// other character kept as it is.
std::string GetComplement(std::string_view seq);

}  // namespace dnasuite
