// Converting a zl5cmdl results file, of either format, into BED lines of its reported sites.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite {

// A results file that does not read as one; LineNumber() is the 1-based line that shows it
// (one past the last line when the file ends too early).
class TResultsError : public std::runtime_error {
 public:
  TResultsError(std::int64_t lineNumber, const std::string& message)
      : std::runtime_error(message), FLineNumber(lineNumber) {}
  std::int64_t LineNumber() const { return FLineNumber; }

 private:
  std::int64_t FLineNumber;
};

// A results file of the summary format (zl5cmdl -RESULTSFORMAT summary): a row per probe,
// which lists no site to convert. Thrown at its first line.
class TSummaryResultsError : public TResultsError {
 public:
  using TResultsError::TResultsError;
};

// What the BED score holds: the free energy in kcal/mol as the results file writes it, or
// that energy scaled to a whole number from 0 to 1000 (ScaledScore).
enum class TBedScore : std::uint8_t { Energy, Scaled };

// The free energy g (kcal/mol) as a BED score: 20 points per kcal/mol below zero, rounded to
// the nearest whole number (halves away from zero), 0 for g >= 0 and 1000 from -50 kcal/mol down.
int ScaledScore(double g);

// Reads a results file line by line and writes one BED6 line per reported site to out, as
// soon as its record is read:
//   chrom       the first word of the target's title line, without its ">" (when the title
//               has none: "target" and the target's 1-based number in the file);
//   chromStart  0-based start on the target as stored (its direct strand);
//   chromEnd    the end, exclusive: the interval holds exactly the target bases under the probe;
//   name        the probe number (0-based, as in the results file), ":" and the probe, blanks
//               and tabs in it turned into "_";
//   score       the free energy in kcal/mol as the results file writes it (without padding),
//               or ScaledScore of it;
//   strand      "+" for a direct-strand site, "-" for a complementary-strand one.
// A complementary site at Q (counted on the complementary strand, 5'->3') of a probe of L
// bases on a target of N bases covers stored bases N-Q-L+2..N-Q+1 (1-based), so the BED
// sequence of the interval, reverse-complemented for "-", is what the probe matches.
// Control lines (position -1) give no BED line. The table format (a line of column names,
// then one tab-separated row per site) gives the same lines from its target, start, end,
// strand and dG columns, the name being the row's probe_name when it has one. zlpcr's product
// table (its column names, then a row per product) gives a line per product: its target,
// start and end, the pair's name, the free energy of the less stable primer duplex (the
// higher of forward_dG and reverse_dG), and "+" for an FR product whose forward primer is on
// the top strand (d), "-" for one whose forward primer is on the other, "." for FF and RR.
class TResultsToBed {
 public:
  explicit TResultsToBed(std::ostream& out, TBedScore score = TBedScore::Energy) : FOut(out), FScore(score) {}

  // The next line of the file, without its line end. Throws TResultsError.
  void AddLine(std::string_view line);
  // To be called after the last line: throws TResultsError when the file ended inside its
  // header, inside the three lines of a target, or before all the targets its header declares.
  void Finish() const;
  // BED lines written so far.
  std::int64_t Sites() const { return FSites; }

 private:
  enum class TPart { Start, CompressedHeader, DetailedHeader, TargetLines, Records, TableRows, ProductRows };

  void HeaderLine(std::string_view line);
  void TargetLine(std::string_view line);
  // Writes the sites of a record line; false when the line does not look like a record at
  // all (it may then be the title of the next target). Throws for a malformed record.
  bool RecordLine(std::string_view line);
  void TableRow(std::string_view line);
  void ProductRow(std::string_view line);
  // The BED line of one site; name is what follows chromEnd up to the score.
  void WriteBedLine(std::string_view chrom, std::int64_t begin, std::int64_t end, std::string_view name,
                    std::string_view energy, char strand);
  void WriteSite(std::string_view probeNumber, std::string_view probe, std::string_view position,
                 std::string_view partner, std::string_view energy, std::int64_t site);
  [[noreturn]] void Fail(const std::string& message) const;

  std::ostream& FOut;
  TBedScore FScore;
  TPart FPart = TPart::Start;
  bool FCompressed = false;
  std::int64_t FLineNumber = 0;
  std::int64_t FHeaderLine = 0;  // line of the header being read, 1-based
  std::int64_t FDeclaredTargets = 0;
  std::int64_t FDeclaredProbes = 0;
  std::int64_t FTargets = 0;  // target blocks begun so far
  int FTargetLine = 0;        // which of the three target lines comes next
  std::string FChrom;
  std::int64_t FTargetLength = 0;
  std::int64_t FSites = 0;
  // Reused from record to record, so long files need no allocation per line.
  std::vector<std::string_view> FFields;
  std::size_t FTableColumns = 0;  // of the table format's rows, by its first line
  std::string FLine;
  std::string FName;
};

}  // namespace dnasuite
