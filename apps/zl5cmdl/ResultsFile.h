// The results file of zl5cmdl: header, target lines, probe records and control lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "searchengine/StdTypes.h"

namespace dnasuite {

// The results file could not be created or written; the message names the file and why.
class TResultsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True for a probe that is only copied to the results: one beginning with "X" or "E".
bool IsControlProbe(std::string_view probe);

// The record line of one probe on one target, built in memory site by site in the layout of
// format. Count() is the number of sites added.
class TProbeRecord {
 public:
  // probeNumber is the probe's 0-based index in the probe list.
  TProbeRecord(TResultsFormat format, std::int32_t probeNumber, std::string_view probe);

  // Adds a reported site: its 1-based position on its strand, that strand (TSDIRECT or
  // TSCOMPLEMENTARY), the target strand facing the probe written 5'->3', and its free
  // energy in kcal/mol.
  void AddSite(std::int32_t position, TStrand strand, std::string_view sequence, double g);

  std::int32_t Count() const { return FCount; }
  // The whole line, without its line end.
  std::string Line() const;

 private:
  TResultsFormat FFormat;
  std::int32_t FProbeNumber;
  std::string FProbe;
  std::int32_t FCount = 0;
  std::string FSites;  // the fields of the sites added so far, each closed by "\"
};

// The results file, created (or emptied) on construction and written sequentially through a
// large buffer. Every line ends with CR LF. Writes throw TResultsFileError when the system
// refuses them; Flush() hands everything written so far to the system, so a user can follow
// a long run, and Close() must be called to learn whether the last lines reached the file.
class TResultsFile {
 public:
  // Creates or truncates path. Throws TResultsFileError when it cannot.
  explicit TResultsFile(const std::string& path);
  TResultsFile(const TResultsFile&) = delete;
  TResultsFile& operator=(const TResultsFile&) = delete;
  // Closes a file not yet closed; errors are lost there, so call Close() first.
  ~TResultsFile();

  // The header of the format chosen by zlParameters.ResultsFormat.
  void PrintHeader(const TZLparameters& zlParameters);
  // The three lines that open a target's block: its title, length and path.
  void WriteTargetLines(std::string_view name, std::int32_t length, std::string_view fileName);
  // The record line of a probe; a record without sites writes nothing.
  void WriteRecord(const TProbeRecord& record);
  // The line of a control probe (IsControlProbe must hold), probeNumber 0-based.
  void WriteControlLine(std::int32_t probeNumber, std::string_view probe);

  void Flush();
  // Flushes and closes; throws TResultsFileError when the file could not be completed.
  void Close();

 private:
  void WriteLine(std::string_view text);
  [[noreturn]] void Fail(const char* what, int error) const;

  std::string FPath;
  int FHandle = -1;
  std::string FBuffer;
};

}  // namespace dnasuite
