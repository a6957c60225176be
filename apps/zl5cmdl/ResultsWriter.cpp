#include "ResultsWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ErrorReport.h"
#include "ProgressLine.h"
#include "search/SitesList.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

// Longest a completed target block waits in the results file's buffer.
constexpr std::chrono::milliseconds kFlushEvery{250};

// Creates or empties path and writes text to it; throws TResultsFileError when it cannot.
void WriteIndexFile(const std::string& path, std::string_view text) {
  const auto fail = [&](const char* what, int error) {
    throw TResultsFileError(what + path + ": " + std::strerror(error));
  };
  const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (handle < 0) fail("Cannot create index file ", errno);
  if (const int error = WriteAll(handle, text); error != 0) {
    ::close(handle);
    fail("Cannot write index file ", error);
  }
  if (::close(handle) != 0) fail("Cannot write index file ", errno);
}

// What the index records of the run besides its blocks: its settings, digests of the inputs
// as read (the probes, the target list, the energy files), and every target file as found
// before the search. Each part of a split run counts all the target files, so each records
// them all: a file changed between two parts shows, whichever part searches it.
void RecordRun(TShardIndex& blockIndex, const TRunRecord& record, const TProbes& probes,
               const TZLparameters& zlParameters) {
  blockIndex.Settings = record.Settings;
  TDigest probesDigest;
  probesDigest.Add(probes.size());
  for (const std::string& probe : probes) probesDigest.Add(probe);
  probesDigest.Add(zlParameters.ProbeNames.size());
  for (const std::string& name : zlParameters.ProbeNames) probesDigest.Add(name);
  blockIndex.ProbesDigest = probesDigest.Value();
  TDigest listDigest;
  listDigest.Add(zlParameters.DNAFileList.size());
  for (const std::string& entry : zlParameters.DNAFileList) listDigest.Add(entry);
  blockIndex.TargetListDigest = listDigest.Value();
  TDigest energyDigest;
  for (const std::string& path : {zlParameters.NNFile, zlParameters.NNInitFile}) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    energyDigest.Add(in.is_open() && !in.bad() ? "read" : "unreadable").Add(text);
  }
  blockIndex.EnergyDigest = energyDigest.Value();
  blockIndex.TargetFiles.reserve(zlParameters.DNAFileList.size());
  for (const std::string& path : zlParameters.DNAFileList) blockIndex.TargetFiles.push_back(StampFile(path));
}

}  // namespace

TResultsWriter::TResultsWriter(const TZLparameters& zlParameters, const TProbes& probes, std::int64_t targets,
                               const TRunRecord& record, std::ostream& out, TProgressLine* progress,
                               std::ostream& errors, bool& lineOpen)
    : FFormat(zlParameters.ResultsFormat),
      FIndexFile(zlParameters.IndexFile),
      FProbes(probes),
      FOut(out),
      FProgress(progress),
      FErrors(errors),
      FLineOpen(lineOpen),
      FResults(zlParameters.ResultsFile),
      FLastFlush(std::chrono::steady_clock::now() - kFlushEvery),
      FLastConsoleFlush(FLastFlush) {
  if (!FIndexFile.empty()) WriteIndexFile(FIndexFile, "");
  FResults.PrintHeader(zlParameters, targets);
  for (const std::string& fault : FResults.ReadFaults()) FOut << fault << '\n';
  // A run split into parts searches its part of the probes on its part of the targets; the
  // header, the probe numbers and the target numbers stay those of the whole run.
  FIndex.Probes = static_cast<std::int64_t>(probes.size());
  FIndex.ProbePart = {zlParameters.ProbeShard, zlParameters.ProbeShards};
  FIndex.Targets = targets;
  FIndex.TargetPart = {zlParameters.TargetShard, zlParameters.TargetShards};
  FFirstProbe = static_cast<std::size_t>(ProbeRange().First);
  if (FFormat == TResultsFormat::RFSUMMARY) {
    const TItemRange part = ProbeRange();
    FSummary.emplace(probes, FFirstProbe, static_cast<std::size_t>(part.End - part.First), zlParameters.Mismatches,
                     zlParameters.Allowed == TAllowed::ALLSITES, zlParameters.Iupac);
    FResults.WriteRecordLine(FSummary->Header());
  }
  FIndex.HeaderEnd = FResults.Offset();
  if (!FIndexFile.empty()) RecordRun(FIndex, record, probes, zlParameters);
}

void TResultsWriter::Prepare(std::size_t k, TProbeOutcome& outcome) const {
  if (FFormat == TResultsFormat::RFTABLE || FSummary || outcome.Sites.empty() ||
      outcome.Method == TSearchMethod::CONTROL || outcome.Method == TSearchMethod::SKIPPED)
    return;
  TProbeRecord record(FFormat, static_cast<std::int32_t>(FFirstProbe + k), FProbes[FFirstProbe + k]);
  for (const THybSite& site : outcome.Sites)
    record.AddSite(site.Position, site.Strand, site.Sequence, site.G);
  // Into the room outcome.Prepared brings (a line written before, handed back to be reused).
  record.LineTo(outcome.Prepared);
  // Only the line is written: the sites are let go by the thread that made them.
  outcome.Sites = {};
}

void TResultsWriter::Write(std::size_t k, const TProbeOutcome& outcome) {
  if (FProgress) FProgress->ProbeDone(FFirstProbe + k);
  if (FSummary) {
    FSummary->Add(k, outcome.Sites, FSiteTm);
    return;
  }
  const std::string& probe = FProbes[FFirstProbe + k];
  const auto probeNumber = static_cast<std::int32_t>(FFirstProbe + k);
  if (outcome.Method == TSearchMethod::CONTROL) {
    FResults.WriteControlLine(probeNumber, probe);
    return;
  }
  // A probe that could report no site, or reports none on this target, leaves no record.
  if (outcome.Method == TSearchMethod::SKIPPED || (outcome.Sites.empty() && outcome.Prepared.empty())) return;
  if (!outcome.Prepared.empty()) {
    FResults.WriteRecordLine(outcome.Prepared);
    return;
  }
  TProbeRecord record(FFormat, probeNumber, probe);
  for (const THybSite& site : outcome.Sites)
    record.AddSite(site.Position, site.Strand, site.Sequence, site.G);
  FResults.WriteRecord(record);
}

TBlockSpan TResultsWriter::OpenBlock(std::int64_t number, const std::string& name, std::int64_t length,
                                     const std::string& path) {
  TBlockSpan block;
  block.Target = number;
  block.BlockStart = FResults.Offset();
  FResults.WriteTargetLines(name, length, path);
  if (FSummary) FSummary->OpenTarget(FResults.TargetName(), length);
  block.RecordsStart = FResults.Offset();
  // With a progress line on the terminal the target's console line is written whole when
  // the target is done, so the two never share a screen line; the text is the same.
  if (FProgress) {
    FProgress->StartTarget(static_cast<std::size_t>(number));
  } else {
    FOut << "Processing target " << number << " ... ";
    FlushConsole();
    FLineOpen = true;
  }
  return block;
}

void TResultsWriter::CloseBlock(TBlockSpan block) {
  block.BlockEnd = FResults.Offset();
  FIndex.Blocks.push_back(block);
  // A user following a long run sees each target's block as soon as it is complete, or
  // within a fraction of a second when the targets are many and small (a flush per target
  // would be a large share of the work of a database of small records).
  if (const auto now = std::chrono::steady_clock::now(); now - FLastFlush >= kFlushEvery) {
    FResults.Flush();
    FLastFlush = now;
  }
  if (FProgress) {
    FProgress->Clear();
    FOut << "Processing target " << block.Target << " ... ";
  }
  FOut << " OK \n";
  FlushConsole();
  FLineOpen = false;
}

// The console, like the results file, reaches the system at most four times a second: two
// writes a target would be most of what a database of small records asks of the system.
// With a progress line on the terminal it goes at once, as the two share the screen.
void TResultsWriter::FlushConsole() {
  const auto now = std::chrono::steady_clock::now();
  if (FProgress == nullptr && now - FLastConsoleFlush < kFlushEvery) return;
  FOut.flush();
  FLastConsoleFlush = now;
}

// On the console after the blocks before it, and on standard error with its reason (a
// progress line on the terminal is cleared first).
void TResultsWriter::ReportFault(const std::string& console, std::string_view message,
                                 const std::string& path, std::string_view reason) {
  FOut << console << '\n';
  FOut.flush();
  if (FProgress) FProgress->Clear();
  ReportError(FErrors, message, path, reason);
}

void TResultsWriter::Warn(std::string_view line) {
  if (FProgress) FProgress->Clear();
  FErrors << line << '\n';
  FErrors.flush();
}

void TResultsWriter::Finish(bool failed) {
  if (FSummary) {
    const std::uint64_t rowsStart = FResults.Offset();
    std::string row;
    for (std::size_t k = 0; k < FSummary->Probes(); ++k) {
      FSummary->RowTo(k, FResults.ProbeName(FFirstProbe + k), row);
      FResults.WriteRecordLine(row);
    }
    FIndex.Rows = FResults.Offset() - rowsStart;
  }
  FIndex.FileSize = FResults.Offset();
  FIndex.Failed = failed;
  FResults.Close();
  if (!FIndexFile.empty()) WriteIndexFile(FIndexFile, FormatShardIndex(FIndex));
}

}  // namespace dnasuite
