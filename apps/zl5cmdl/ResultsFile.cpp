#include "ResultsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace dnasuite {

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
constexpr std::size_t kBoxWidth = 63;
constexpr std::string_view kLineEnd = "\r\n";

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

// Text padded with blanks to 62 columns and closed by "#", one line of the header box.
std::string BoxLine(std::string_view text) {
  std::string line(text);
  if (line.size() < kBoxWidth - 1) line.append(kBoxWidth - 1 - line.size(), ' ');
  line += '#';
  return line;
}

std::string SiteFields(std::int32_t position, TStrand strand, std::string_view sequence, double g) {
  std::string fields = std::to_string(position);
  fields += strand == TStrand::TSDIRECT ? 'd' : 'c';
  fields += '\\';
  fields += sequence;
  fields += '\\';
  fields += Energy(g);
  fields += '\\';
  return fields;
}

}  // namespace

bool IsControlProbe(std::string_view probe) { return !probe.empty() && (probe[0] == 'X' || probe[0] == 'E'); }

TProbeRecord::TProbeRecord(TResultsFormat format, std::int32_t probeNumber, std::string_view probe)
    : FFormat(format), FProbeNumber(probeNumber), FProbe(probe) {}

void TProbeRecord::AddSite(std::int32_t position, TStrand strand, std::string_view sequence, double g) {
  ++FCount;
  if (FFormat == TResultsFormat::RFDETAILED) {
    FSites += std::to_string(FProbeNumber);
    FSites += '\\';
    FSites += FProbe;
    FSites += '\\';
  }
  FSites += SiteFields(position, strand, sequence, g);
}

std::string TProbeRecord::Line() const {
  std::string line = std::to_string(FCount);
  line += '\\';
  if (FFormat != TResultsFormat::RFDETAILED) {
    line += std::to_string(FProbeNumber);
    line += '\\';
    line += FProbe;
    line += '\\';
  }
  line += FSites;
  return line;
}

TResultsFile::TResultsFile(const std::string& path) : FPath(path) {
  FHandle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FHandle < 0) Fail("Cannot create results file ", errno);
  FBuffer.reserve(kBufferSize);
}

TResultsFile::~TResultsFile() {
  if (FHandle < 0) return;
  try {
    Flush();
  } catch (const TResultsFileError&) {
    // Only Close() can report; a destructor running during unwinding must not throw.
  }
  ::close(FHandle);
}

void TResultsFile::PrintHeader(const TZLparameters& zlParameters) {
  const std::string targets = std::to_string(zlParameters.DNAFileList.size());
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

void TResultsFile::WriteTargetLines(std::string_view name, std::int32_t length, std::string_view fileName) {
  WriteLine(name);
  WriteLine(std::to_string(length));
  WriteLine(fileName);
}

void TResultsFile::WriteRecord(const TProbeRecord& record) {
  if (record.Count() > 0) WriteLine(record.Line());
}

void TResultsFile::WriteControlLine(std::int32_t probeNumber, std::string_view probe) {
  if (!IsControlProbe(probe)) throw std::invalid_argument("not a control probe: " + std::string(probe));
  // A control line reads as a one-site record at position -1 pairing with itself; its
  // energy marks the kind of entry.
  const char* energy = probe[0] == 'X' ? "-150" : "0";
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
  if (FHandle < 0) throw TResultsFileError("Results file " + FPath + " is already closed");
  FBuffer += text;
  FBuffer += kLineEnd;
  if (FBuffer.size() >= kBufferSize) Flush();
}

void TResultsFile::Flush() {
  std::size_t done = 0;
  while (done < FBuffer.size()) {
    const ssize_t wrote = ::write(FHandle, FBuffer.data() + done, FBuffer.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      FBuffer.clear();  // what could not be written is lost; do not try it again
      Fail("Cannot write results file ", error);
    }
    done += static_cast<std::size_t>(wrote);
  }
  FBuffer.clear();
}

void TResultsFile::Close() {
  if (FHandle < 0) return;
  try {
    Flush();
  } catch (...) {
    ::close(FHandle);
    FHandle = -1;
    throw;
  }
  const int handle = FHandle;
  FHandle = -1;
  // Some file systems report a failed write only when the file is closed.
  if (::close(handle) != 0) Fail("Cannot write results file ", errno);
}

void TResultsFile::Fail(const char* what, int error) const {
  throw TResultsFileError(what + FPath + ": " + std::strerror(error));
}

}  // namespace dnasuite
