#include "ResultsFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "InputLists.h"
#include "search/SiteEvaluation.h"
#include "thermo/OligoMismatch.h"
#include "thermo/SiteMelting.h"
#include "textutil/OutputFile.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
constexpr std::size_t kBoxWidth = 63;

// Fixed notation with the given decimals, always with a point: the file's numbers must read
// the same on every system, whatever the locale.
std::string Fixed(double value, int decimals) {
  char text[400];  // a double in fixed notation has at most 309 integer digits
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

// A free energy as "%5.2f" writes it: two decimals, right-aligned in at least five columns.
std::string Energy(double g) {
  std::string text = Fixed(g, 2);
  if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
  return text;
}

// A melting temperature as the table's Tm column writes it: no temperature where the model
// has none (a one-base duplex, an absurd concentration).
std::string TmText(double tm) { return std::isfinite(tm) ? Fixed(tm, 2) : std::string("."); }

// Text padded with blanks to 62 columns and closed by "#", one line of the header box.
std::string BoxLine(std::string_view text) {
  std::string line(text);
  if (line.size() < kBoxWidth - 1) line.append(kBoxWidth - 1 - line.size(), ' ');
  line += '#';
  return line;
}

// A table value with its decimals, "." where it is not finite.
void AppendValue(std::string& row, double value, int decimals) {
  if (std::isfinite(value))
    row += Fixed(value, decimals);
  else
    row += '.';
}

// Appended where they go: a record of thousands of sites builds no string per site.
void AppendSiteFields(std::string& out, std::int64_t position, TStrand strand, std::string_view sequence, double g) {
  out += std::to_string(position);
  out += strand == TStrand::TSDIRECT ? 'd' : 'c';
  out += '\\';
  out += sequence;
  out += '\\';
  out += Energy(g);
  out += '\\';
}

}  // namespace

TProbeRecord::TProbeRecord(TResultsFormat format, std::int32_t probeNumber, std::string_view probe)
    : FFormat(format), FProbeNumber(probeNumber), FProbe(probe) {}

void TProbeRecord::AddSite(std::int64_t position, TStrand strand, std::string_view sequence, double g) {
  ++FCount;
  if (FFormat == TResultsFormat::RFTABLE) {
    FTableSites.push_back(TRecordSite{position, strand, std::string(sequence), g});
    return;
  }
  if (FFormat == TResultsFormat::RFDETAILED) {
    FSites += std::to_string(FProbeNumber);
    FSites += '\\';
    FSites += FProbe;
    FSites += '\\';
  }
  AppendSiteFields(FSites, position, strand, sequence, g);
}

std::string TProbeRecord::Line() const {
  std::string line;
  LineTo(line);
  return line;
}

void TProbeRecord::LineTo(std::string& line) const {
  line.clear();
  line += std::to_string(FCount);
  line += '\\';
  if (FFormat != TResultsFormat::RFDETAILED) {
    line += std::to_string(FProbeNumber);
    line += '\\';
    line += FProbe;
    line += '\\';
  }
  line += FSites;
}

TResultsFile::TResultsFile(const std::string& path) : FPath(path) {
  try {
    FOutput.emplace(path, "zl5cmdl");
  } catch (const TOutputFileError& error) {
    Fail(error);
  }
  FBuffer.reserve(kBufferSize);
}

TResultsFile::~TResultsFile() {
  // A regular results file not closed goes with its temporary file: the run did not reach its
  // end. A device or a pipe gets what was written.
  if (!FOutput || FOutput->Replaces()) return;
  try {
    Flush();
  } catch (const TResultsFileError&) {
    // Only Close() can report; a destructor running during unwinding must not throw.
  }
}

std::vector<std::string> TResultsFile::ReadFaults() const {
  return FModel ? FModel->ReadFaults() : std::vector<std::string>{};
}

void TResultsFile::PrintHeader(const TZLparameters& zlParameters, std::optional<std::int64_t> targetCount) {
  // The summary format shows the table's probe names and melting temperatures; its line of
  // column names depends on the probes, and its writer writes it.
  if (zlParameters.ResultsFormat == TResultsFormat::RFTABLE ||
      zlParameters.ResultsFormat == TResultsFormat::RFSUMMARY) {
    FTable = zlParameters.ResultsFormat == TResultsFormat::RFTABLE;
    FSummary = !FTable;
    FLineEnd = "\n";
    FProbeNames = zlParameters.ProbeNames;
    FModel = TOligoMismatch::Create(zlParameters.NNFile, zlParameters.NNInitFile);
    FConditions = zlParameters.Conditions;
    FIupac = zlParameters.Iupac;
    if (FTable) WriteLine(FIupac ? std::string(kTableHeader) + std::string(kVariantColumn) : std::string(kTableHeader));
    return;
  }
  const std::string targets =
      targetCount ? std::to_string(*targetCount) : std::to_string(zlParameters.DNAFileList.size());
  const std::string probes = std::to_string(zlParameters.ProbesCount);
  if (zlParameters.ResultsFormat == TResultsFormat::RFDETAILED) {
    WriteLine(targets);
    WriteLine(probes);
    WriteLine(zlParameters.ProbeFile);
    return;
  }
  const std::string rule(kBoxWidth, '#');
  WriteLine(rule);
  WriteLine(BoxLine("# Quorvane suite 1.1 2020"));
  WriteLine(BoxLine("# Zephline version 3.6a  (ZL 3.6a)"));
  WriteLine(BoxLine("# Copyright (c) the Quorvane project"));
  WriteLine(rule);
  WriteLine("# Number of sequences = " + targets);
  WriteLine("# Number of probes = " + probes);
  WriteLine("# Probe file = " + zlParameters.ProbeFile);
  const std::string m = std::to_string(zlParameters.Mismatches);
  WriteLine("# Number of mismatches = " + m);
  WriteLine("# Free energy cutoff (kcal/mol) = " + Fixed(zlParameters.GCutoff, 3));
  const char* strand = zlParameters.Strand == TStrand::TSDIRECT          ? "direct"
                       : zlParameters.Strand == TStrand::TSCOMPLEMENTARY ? "complementary"
                                                                         : "both";
  WriteLine(std::string("# Strand = ") + strand);
  switch (zlParameters.Allowed) {
    case TAllowed::ONLYDEFINED:
      WriteLine("# Mismatches = only results with " + m + " mismatches");
      break;
    case TAllowed::MINOREQUAL:
      WriteLine("# Mismatches = only results with " + m + " mismatches or less");
      break;
    case TAllowed::ALLSITES:
      WriteLine("# Mismatches = can be results with more than " + m + " if hit and word rules are true");
      break;
    case TAllowed::NONE:
      break;
  }
  WriteLine(
      std::string("# Displayed sites per probe = ") +
      (zlParameters.ResultStorage == TResultStorage::RSMORESTABLESITE ? " Only the most stable" : " All"));
}

void TResultsFile::WriteTargetLines(std::string_view name, std::int64_t length, std::string_view fileName) {
  if (FTable || FSummary) {
    ++FTargetIndex;
    const std::string_view word = FirstTitleWord(name);
    FTargetName.assign(word.empty() ? std::string_view(".") : word);
    FTargetLength = length;
    return;
  }
  WriteLine(name);
  WriteLine(std::to_string(length));
  WriteLine(fileName);
}

void TResultsFile::WriteRecord(const TProbeRecord& record) {
  if (record.Count() == 0) return;
  if (FTable && record.Format() == TResultsFormat::RFTABLE)
    WriteTableRows(record);
  else
    WriteLine(record.Line());
}

void TResultsFile::WriteTableRows(const TProbeRecord& record) {
  const std::string& given = record.Probe();
  // Lower-case letters of a probe pair like upper-case ones: the mismatches are counted on the
  // probe upper-cased (as the duplex is worked out), and the row prints it as given.
  std::string upper;
  if (std::any_of(given.begin(), given.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    upper = given;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::string& probe = upper.empty() ? given : upper;
  const std::string_view name = ProbeName(static_cast<std::size_t>(record.ProbeNumber()));
  const auto length = static_cast<std::int64_t>(probe.size());
  TOligoMismatch& model = *FModel;
  const bool degenerate = FIupac && IsDegenerateProbe(probe);
  std::string resolved;
  for (const TRecordSite& site : record.Sites()) {
    // A degenerate probe's site is worked out with its variant: the probe letters outside
    // their sets' reach are its mismatches.
    if (degenerate) resolved = ResolveVariant(model, probe, site.Sequence);
    const std::string_view duplex = degenerate ? std::string_view(resolved) : std::string_view(probe);
    // A complementary position counts from the far end of the target.
    const std::int64_t start = site.Strand == TStrand::TSCOMPLEMENTARY
                                   ? FTargetLength - std::int64_t{site.Position} - length + 2
                                   : std::int64_t{site.Position};
    // The duplex as the search evaluated it: the same strands, frayed ends taken out.
    const TDuplexState state = SiteDuplexState(model, duplex, site.Sequence, FConditions);
    const double enthalpy = model.GetEnthalpy();
    const double entropy = model.GetEntropy();

    std::string& row = FRow;
    row = std::to_string(FTargetIndex);
    row += '\t';
    row += FTargetName;
    row += '\t';
    row += std::to_string(record.ProbeNumber());
    row += '\t';
    row += name;
    row += '\t';
    row += given;
    row += '\t';
    row += site.Strand == TStrand::TSCOMPLEMENTARY ? 'c' : 'd';
    row += '\t';
    row += std::to_string(start);
    row += '\t';
    row += std::to_string(start + length - 1);
    row += '\t';
    row += site.Sequence;
    row += '\t';
    row += std::to_string(Compare(duplex, site.Sequence));
    row += '\t';
    // Probe position i (1-based, 5'->3') faces partner letter L + 1 - i.
    bool any = false;
    for (std::size_t i = 0; i < duplex.size(); ++i) {
      const std::size_t facing = duplex.size() - 1 - i;
      if (facing < site.Sequence.size() && model.CheckBasePair(duplex[i], site.Sequence[facing])) continue;
      if (any) row += ',';
      row += std::to_string(i + 1);
      any = true;
    }
    if (!any) row += '.';
    row += '\t';
    row += Fixed(site.G, 2);
    row += '\t';
    row += Fixed(enthalpy, 2);
    row += '\t';
    row += Fixed(entropy, 2);
    row += '\t';
    // No value where the model has none (a one-base duplex, an absurd concentration).
    AppendValue(row, state.Tm, 2);
    row += '\t';
    AppendValue(row, state.DeltaGT, 2);
    row += '\t';
    AppendValue(row, state.Bound, 4);
    if (FIupac) {
      row += '\t';
      row += duplex;
    }
    WriteLine(row);
  }
}

std::string_view TResultsFile::ProbeName(std::size_t number) const {
  return number < FProbeNames.size() && !FProbeNames[number].empty() ? std::string_view(FProbeNames[number])
                                                                      : std::string_view(".");
}

std::string TResultsFile::SiteTm(std::string_view probe, std::string_view sequence) {
  if (FIupac && IsDegenerateProbe(probe)) {
    const std::string variant = ResolveVariant(*FModel, probe, sequence);
    return TmText(dnasuite::SiteTm(*FModel, variant, sequence, FConditions));
  }
  return TmText(dnasuite::SiteTm(*FModel, probe, sequence, FConditions));
}

void TResultsFile::WriteControlLine(std::int32_t probeNumber, std::string_view probe) {
  if (!IsControlProbe(probe)) throw std::invalid_argument("not a control probe: " + std::string(probe));
  if (FTable) return;  // a control probe has no site on the target: no row
  // A control line reads as a one-site record at position -1 pairing with itself; its
  // energy marks the kind of entry.
  const char* energy = probe[0] == 'X' || probe[0] == 'x' ? "-150" : "0";
  std::string line = "1\\" + std::to_string(probeNumber) + '\\';
  line += probe;
  line += "\\-1\\";
  line += probe;
  line += '\\';
  line += energy;
  line += '\\';
  WriteLine(line);
}

void TResultsFile::WriteLine(std::string_view text) {
  if (!FOutput) throw TResultsFileError("Results file " + FPath + " is already closed");
  FBuffer += text;
  FBuffer += FLineEnd;
  if (FBuffer.size() >= kBufferSize) Flush();
}

void TResultsFile::Flush() {
  if (!FOutput) return;
  try {
    FOutput->Write(FBuffer);
  } catch (const TOutputFileError& error) {
    FBuffer.clear();  // what could not be written is lost; do not try it again
    Fail(error);
  }
  FFlushed += FBuffer.size();
  FBuffer.clear();
}

void TResultsFile::Close() {
  if (!FOutput) return;
  try {
    Flush();
    FOutput->Commit();
  } catch (const TOutputFileError& error) {
    FOutput.reset();
    Fail(error);
  } catch (...) {
    FOutput.reset();
    throw;
  }
  FOutput.reset();
}

void TResultsFile::Fail(const TOutputFileError& error) const {
  const char* what = error.Step() == TOutputStep::Open || error.Step() == TOutputStep::Temporary
                         ? "Cannot create results file "
                         : "Cannot write results file ";
  std::string message = what + FPath + ": " + std::strerror(error.Error());
  if (!error.KeptCopy().empty()) message += "; the whole results file is in " + error.KeptCopy();
  throw TResultsFileError(message);
}

}  // namespace dnasuite
