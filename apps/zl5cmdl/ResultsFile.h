// The results file of zl5cmdl: header, target lines, probe records and control lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "RunParameters.h"
#include "textutil/OutputFile.h"

namespace dnasuite {

class TOligoMismatch;

// The results file could not be created or written; the message names the file and why.
class TResultsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One reported site as the table format keeps it until its rows are written.
struct TRecordSite {
  std::int64_t Position = 0;  // 1-based on its strand
  TStrand Strand = TStrand::TSDIRECT;
  std::string Sequence;  // the target strand facing the probe, 5'->3'
  double G = 0.0;        // kcal/mol
};

// The record line of one probe on one target, built in memory site by site in the layout of
// format (the table format keeps the sites themselves: its rows need the target). Count()
// is the number of sites added.
class TProbeRecord {
 public:
  // probeNumber is the probe's 0-based index in the probe list.
  TProbeRecord(TResultsFormat format, std::int32_t probeNumber, std::string_view probe);

  // Adds a reported site: its 1-based position on its strand, that strand (TSDIRECT or
  // TSCOMPLEMENTARY), the target strand facing the probe written 5'->3', and its free
  // energy in kcal/mol.
  void AddSite(std::int64_t position, TStrand strand, std::string_view sequence, double g);

  std::int64_t Count() const { return FCount; }
  TResultsFormat Format() const { return FFormat; }
  std::int32_t ProbeNumber() const { return FProbeNumber; }
  const std::string& Probe() const { return FProbe; }
  // The sites added, in order; kept for the table format only.
  const std::vector<TRecordSite>& Sites() const { return FTableSites; }
  // The whole line, without its line end (reduced and original formats).
  std::string Line() const;
  // The same in line, whose room is kept (a line reused from record to record).
  void LineTo(std::string& line) const;

 private:
  TResultsFormat FFormat;
  std::int32_t FProbeNumber;
  std::string FProbe;
  std::int64_t FCount = 0;
  std::string FSites;  // the fields of the sites added so far, each closed by "\"
  std::vector<TRecordSite> FTableSites;
};

// The first line of the table format, without its line end.
inline constexpr std::string_view kTableHeader =
    "target_index\ttarget\tprobe_index\tprobe_name\tprobe\tstrand\tstart\tend\tsite\tmismatches\t"
    "mismatch_positions\tdG\tdH\tdS\tTm\tdG_T\tbound";
// The column the table format adds at the end under -IUPAC yes: the A, C, G, T probe whose
// duplex gives the row's energies (ResolveVariant).
inline constexpr std::string_view kVariantColumn = "\tvariant";

// The results file, written sequentially through a large buffer. A regular file (or a new
// one) is written under a temporary name in its folder and renamed into place by Close(), so
// an earlier results file stays whole until the new one is complete, and a run that stops
// before its end (an error, an interruption) leaves no file that looks complete; a device, a
// pipe or a descriptor of the process (/dev/stdout) is written in place (see TOutputFile).
// Every line ends with CR LF, except in the table and summary formats (LF). The table format
// writes a line of column names, then one tab-separated row per reported site: the writer
// counts the targets it is handed, places each site on its target, and works out each
// duplex's mismatches, enthalpy, entropy, and under the run's conditions its melting
// temperature, free energy at the hybridization temperature and bound share, with its own
// model (SiteDuplexState; "." where the model gives no value).
// Writes throw TResultsFileError when the system refuses them; Flush() hands everything written
// so far to the system, so a user can follow a long run (in the temporary file), and Close()
// must be called to put the file in place and learn whether the last lines reached it.
class TResultsFile {
 public:
  // Opens path for writing: an existing file is refused when it may not be written, and stays
  // as it is until Close(). Throws TResultsFileError when it cannot.
  explicit TResultsFile(const std::string& path);
  TResultsFile(const TResultsFile&) = delete;
  TResultsFile& operator=(const TResultsFile&) = delete;
  // A file not closed: a regular one is dropped (its temporary file removed, an earlier file
  // left as it was); a device or a pipe gets what was written, errors lost.
  ~TResultsFile();

  // The header of the format chosen by zlParameters.ResultsFormat. For the table format it
  // also takes the probe names, the energy files and the conditions of the run; so does the
  // summary format, whose line of column names its writer writes.
  // targets is the number of target sequences the run reads (records, several to a file); by
  // default the number of entries of the target list.
  void PrintHeader(const TZLparameters& zlParameters, std::optional<std::int64_t> targets = std::nullopt);
  // The energy files the table format's model could not read (TOligoDoublet::ReadFaults);
  // none for the other formats.
  std::vector<std::string> ReadFaults() const;
  // The three lines that open a target's block: its title, length and path. The table
  // format writes nothing here; it counts the target and keeps its name and length (so does
  // the summary format, which writes its rows at the end).
  void WriteTargetLines(std::string_view name, std::int64_t length, std::string_view fileName);
  // The current target as the table format names it (the first word of its title, "." for
  // none) and its length; table and summary formats only.
  const std::string& TargetName() const { return FTargetName; }
  std::int64_t TargetLength() const { return FTargetLength; }
  // The name of probe number (0-based) as the table format shows it: "." for none.
  std::string_view ProbeName(std::size_t number) const;
  // The melting temperature of a site of probe (upper-case letters) whose facing strand is
  // sequence, as the table format's Tm column writes it (under -IUPAC yes, that of the site's
  // variant). Table and summary formats only.
  std::string SiteTm(std::string_view probe, std::string_view sequence);
  // A target of the run that this part of it does not search: counted (the table numbers
  // targets over the whole run), nothing written.
  void PassTarget() { ++FTargetIndex; }
  // The record line of a probe (the rows of its sites in the table format); a record
  // without sites writes nothing.
  void WriteRecord(const TProbeRecord& record);
  // A record's line made beforehand (TProbeRecord::Line() of a record with sites, reduced or
  // original format), written as WriteRecord would write it.
  void WriteRecordLine(std::string_view line) { WriteLine(line); }
  // The line of a control probe (IsControlProbe must hold), probeNumber 0-based; nothing
  // in the table format.
  void WriteControlLine(std::int32_t probeNumber, std::string_view probe);

  // Bytes written so far, buffered ones included: the offset of the next line.
  std::uint64_t Offset() const { return FFlushed + FBuffer.size(); }

  void Flush();
  // Flushes, completes the file and puts it in place; throws TResultsFileError when the file
  // could not be completed (an earlier file then stays as it was, unless the message says
  // where the whole new one is kept).
  void Close();

 private:
  void WriteLine(std::string_view text);
  void WriteTableRows(const TProbeRecord& record);
  [[noreturn]] void Fail(const TOutputFileError& error) const;

  std::string FPath;
  std::optional<TOutputFile> FOutput;  // until closed
  std::string FBuffer;
  std::string_view FLineEnd = "\r\n";
  // Table format: the model of the extra columns, the probe names, and the current target;
  // the summary format keeps them too.
  bool FTable = false;
  bool FSummary = false;
  bool FIupac = false;  // -IUPAC yes: degenerate probes' rows from their variants
  std::unique_ptr<TOligoMismatch> FModel;
  TConditions FConditions;
  std::vector<std::string> FProbeNames;
  std::int64_t FTargetIndex = 0;
  std::string FTargetName;
  std::int64_t FTargetLength = 0;
  std::string FRow;
  std::uint64_t FFlushed = 0;  // bytes handed to the system
};

}  // namespace dnasuite
