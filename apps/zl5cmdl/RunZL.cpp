#include "RunZL.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ErrorReport.h"
#include "ProgressLine.h"
#include "ResultsFile.h"
#include "search/SitesList.h"
#include "search/TargetQueue.h"
#include "search/TargetSearch.h"
#include "seqmodel/SequenceReader.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"
#include "concurrency/ThreadStart.h"
#include "shardindex/ShardIndex.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

std::int64_t MaxTargetLength() {
  const char* text = std::getenv("ZL5CMDL_TEST_MAX_TARGET_LENGTH");
  if (text == nullptr) return kMaxTargetLength;
  const std::string_view value(text);
  std::int64_t limit = 0;
  const auto result = std::from_chars(value.data(), value.data() + value.size(), limit);
  if (result.ec != std::errc() || result.ptr != value.data() + value.size() || limit < 0 ||
      limit >= kMaxTargetLength)
    return kMaxTargetLength;
  return limit;
}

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

// The probes with their lower-case letters upper-cased, when any probe has one; empty when
// none has: the search knows only A, C, G, T, and a lower-case letter of a probe stands for
// the upper-case one (targets are upper-cased as they are read).
TProbes UpperCased(const TProbes& probes) {
  const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  const auto hasLower = [&](const std::string& probe) {
    return std::any_of(probe.begin(), probe.end(), lower);
  };
  if (std::none_of(probes.begin(), probes.end(), hasLower)) return {};
  TProbes upper = probes;
  for (std::string& probe : upper)
    for (char& c : probe)
      if (lower(c)) c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// The probes' index. With threads to spare it is built on a thread of its own while the
// first target is read: the threads reading a long record take its parts in turn, so they
// leave the building a core's share instead of waiting for it (it took tens of milliseconds
// before a chromosome's load for 10,000 probes).
class TIndexBuild {
 public:
  // A failure of the system while building says so, naming the probe file.
  TIndexBuild(const TProbes& probes, const TSearchSettings& settings, const std::string& probeFile) {
    const auto build = [this, &probes, &settings, probeFile] {
      AtStage("building the index of the probes of", probeFile, [&] { FIndex.emplace(probes, settings); });
    };
    if (settings.Threads < 2) {
      build();
      return;
    }
    const auto buildKeepingError = [this, build] {
      try {
        build();
      } catch (...) {
        FError = std::current_exception();
      }
    };
    // Without a thread of its own (the system refused one) it is built here, its error kept
    // for Get as the thread would keep it.
    std::vector<std::jthread> builder = StartThreads(1, [buildKeepingError](std::size_t) { buildKeepingError(); });
    if (builder.empty()) {
      buildKeepingError();
      return;
    }
    FBuilder = std::move(builder.front());
  }
  // The index, once built; throws what building it threw.
  const TProbeIndex& Get() {
    if (FBuilder.joinable()) FBuilder.join();
    if (FError) std::rethrow_exception(FError);
    return *FIndex;
  }

 private:
  std::optional<TProbeIndex> FIndex;
  std::exception_ptr FError;
  std::jthread FBuilder;  // last: joined before the rest goes
};

// The run; lineOpen tells whether a progress line is waiting for its " OK ".
bool SearchTargets(const TProbes& probes, const TZLparameters& zlParameters,
                   const std::vector<TTargetFile>& targets, std::ostream& out, TProgressLine* progress,
                   bool& lineOpen, std::ostream& errors, const TRunRecord& runRecord) {
  const std::unique_ptr<TOligoMismatch> model = TOligoMismatch::Create(zlParameters.NNFile, zlParameters.NNInitFile);
  TResultsFile results(zlParameters.ResultsFile);
  // An index left by an earlier run must not outlive this run's results file: it is emptied
  // first and written whole only once the results file is complete.
  const bool indexed = !zlParameters.IndexFile.empty();
  if (indexed) WriteIndexFile(zlParameters.IndexFile, "");
  results.PrintHeader(zlParameters, CountTargets(targets));

  // A run split into parts searches its part of the probes on its part of the targets; the
  // header, the probe numbers and the target numbers stay those of the whole run.
  TShardIndex blockIndex;
  blockIndex.Probes = static_cast<std::int64_t>(probes.size());
  blockIndex.ProbePart = {zlParameters.ProbeShard, zlParameters.ProbeShards};
  blockIndex.Targets = CountTargets(targets);
  blockIndex.TargetPart = {zlParameters.TargetShard, zlParameters.TargetShards};
  blockIndex.HeaderEnd = results.Offset();
  if (indexed) RecordRun(blockIndex, runRecord, probes, zlParameters);
  const TItemRange probeRange = ShardRange(blockIndex.ProbePart, blockIndex.Probes);
  const TItemRange targetRange = ShardRange(blockIndex.TargetPart, blockIndex.Targets);
  // A part of the probes is searched as a probe set of its own: its probe k is probe
  // firstProbe + k of the run.
  const auto firstProbe = static_cast<std::size_t>(probeRange.First);
  const bool allProbes = probeRange.First == 0 && probeRange.End == blockIndex.Probes;
  const TProbes partProbes =
      allProbes ? TProbes() : TProbes(probes.begin() + probeRange.First, probes.begin() + probeRange.End);
  const TProbes& searched = allProbes ? probes : partProbes;  // as given: the results print them
  const TProbes upperCased = UpperCased(searched);
  const TProbes& probeBases = upperCased.empty() ? searched : upperCased;  // as searched
  const std::int64_t maxLength = MaxTargetLength();

  const TResultsFormat format = zlParameters.ResultsFormat;
  const TSearchSettings settings = SearchSettingsOf(zlParameters);
  // The probes' seed index serves every target of the run.
  TIndexBuild index(probeBases, settings, zlParameters.ProbeFile);
  bool allRead = true;

  // When no probe needs a target's text, records are packed as they are read (a quarter
  // byte a base) and the text is never held: a chromosome loads in a fraction of the time
  // and memory. The packed target's room is kept from record to record.
  const bool packedLoad = !TProbeIndex::NeedsText(probeBases, settings);
  TTarget loaded;  // the target being loaded and searched
  loaded.WithText = !packedLoad;

  std::int64_t targetNumber = 0;
  auto lastFlush = std::chrono::steady_clock::now() - kFlushEvery;
  // The console, like the results file, reaches the system at most four times a second:
  // two writes a target were most of what a database of 20,000 records asked of the system.
  // With a progress line on the terminal it goes at once, as the two share the screen.
  auto lastConsoleFlush = lastFlush;
  const auto flushConsole = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (progress == nullptr && now - lastConsoleFlush < kFlushEvery) return;
    out.flush();
    lastConsoleFlush = now;
  };
  // Every probe searched on a target, its record written in probe order as soon as it and
  // the probes before it are done.
  // The record of a probe with sites, made by the thread that found them (the threads share
  // that work); the table format's rows are made by the writer, which holds their model.
  const TOutcomePrepare prepare = [&](std::size_t k, TProbeOutcome& outcome) {
    if (format == TResultsFormat::RFTABLE || outcome.Sites.empty() || outcome.Method == TSearchMethod::CONTROL ||
        outcome.Method == TSearchMethod::SKIPPED)
      return;
    TProbeRecord record(format, static_cast<std::int32_t>(firstProbe + k), searched[k]);
    for (const THybSite& site : outcome.Sites) record.AddSite(site.Position, site.Strand, site.Sequence, site.G);
    // Into the room outcome.Prepared brings (a line written before, handed back to be reused).
    record.LineTo(outcome.Prepared);
    // Only the line is written: the sites are let go by the thread that made them.
    outcome.Sites = {};
  };
  const TOutcomeSink write = [&](std::size_t k, const TProbeOutcome& outcome) {
    if (progress) progress->ProbeDone(firstProbe + k);
    const std::string& probe = searched[k];
    const auto probeNumber = static_cast<std::int32_t>(firstProbe + k);
    if (outcome.Method == TSearchMethod::CONTROL) {
      results.WriteControlLine(probeNumber, probe);
      return;
    }
    // A probe that could report no site leaves no record at all.
    if (outcome.Method == TSearchMethod::SKIPPED) return;
    if (!outcome.Prepared.empty()) {
      results.WriteRecordLine(outcome.Prepared);
      return;
    }
    TProbeRecord record(format, probeNumber, probe);
    for (const THybSite& site : outcome.Sites) record.AddSite(site.Position, site.Strand, site.Sequence, site.G);
    results.WriteRecord(record);
  };

  // A target's block opens with its lines and its console line...
  const auto openBlock = [&](std::int64_t number, const std::string& name, std::int64_t length,
                             const std::string& path) {
    TBlockSpan block;
    block.Target = number;
    block.BlockStart = results.Offset();
    results.WriteTargetLines(name, length, path);
    block.RecordsStart = results.Offset();
    // With a progress line on the terminal the target's console line is written whole when
    // the target is done, so the two never share a screen line; the text is the same.
    if (progress) {
      progress->StartTarget(static_cast<std::size_t>(number));
    } else {
      out << "Processing target " << number << " ... ";
      flushConsole();
      lineOpen = true;
    }
    return block;
  };
  // ... and closes once its records are written.
  const auto closeBlock = [&](TBlockSpan block) {
    block.BlockEnd = results.Offset();
    blockIndex.Blocks.push_back(block);
    // A user following a long run sees each target's block as soon as it is complete, or
    // within a fraction of a second when the targets are many and small (a flush per target
    // cost a database of 20,000 sequences a tenth of its run).
    if (const auto now = std::chrono::steady_clock::now(); now - lastFlush >= kFlushEvery) {
      results.Flush();
      lastFlush = now;
    }
    if (progress) {
      progress->Clear();
      out << "Processing target " << block.Target << " ... ";
    }
    out << " OK \n";
    flushConsole();
    lineOpen = false;
  };

  // Short records (a database of genes or 16S sequences) give a target too little work to
  // share among threads: with threads to spare, each is searched whole by one thread while
  // the others search the records after it, and their blocks are written in order. With a
  // progress line on the terminal, which follows each target's probes, they go one by one.
  const bool queueable = settings.Threads > 1 && progress == nullptr;
  const auto queued = [&](std::int64_t length) {
    return queueable && static_cast<double>(length) * static_cast<double>(searched.size()) < settings.SmallWork;
  };
  const TTargetQueue::TWrite writeQueued = [&](TQueuedTarget& done) {
    const TBlockSpan block = openBlock(done.Number, done.Name, done.Length(), done.Source);
    for (const auto& [k, outcome] : done.Outcomes) write(k, outcome);
    closeBlock(block);
  };
  std::optional<TTargetQueue> queue;
  // Everything queued is written before any other line reaches the results or the console.
  const auto finishQueue = [&] {
    if (queue) queue->Finish();
  };
  // The record just loaded, handed to the queue.
  const auto queueTarget = [&](const std::string& path) {
    if (!queue)
      queue.emplace(*model, probeBases, settings, index.Get(), prepare, writeQueued, settings.Threads);
    std::unique_ptr<TQueuedTarget> entry = queue->Take();
    entry->Number = ++targetNumber;
    entry->Name = loaded.Name;
    entry->Source = path;
    entry->WithText = loaded.WithText;
    // The packed room of a written target comes back for the next load; the text's stays
    // with the loader, reserved for the whole file.
    std::swap(entry->Packed, loaded.Packed);
    entry->Text = loaded.Text;
    queue->Add(std::move(entry));
  };

  // The record just loaded from the file at path: its block and its search.
  const auto searchTarget = [&](const std::string& path) {
    finishQueue();
    loaded.Number = ++targetNumber;
    loaded.Source = path;
    const TBlockSpan block = openBlock(loaded.Number, loaded.Name, loaded.Length(), loaded.Source);
    SearchTarget(loaded, *model, probeBases, settings, index.Get(), write, prepare);
    closeBlock(block);
  };

  // A load that fails leaves its target searched as an empty sequence, its block titled by
  // the title read, if any, else the previous target's.
  const auto loadFailed = [&] {
    allRead = false;
    loaded.ClearBases();
  };
  // A target of the run outside this part: numbered, not searched, no block.
  const auto passTarget = [&] {
    finishQueue();
    ++targetNumber;
    results.PassTarget();
  };
  // A fault of a target file: on the console as it always was, after the blocks before it,
  // and on standard error with its reason (a progress line on the terminal is cleared first).
  const auto report = [&](const std::string& console, std::string_view message, const std::string& path,
                          std::string_view reason) {
    finishQueue();
    out << console << '\n';
    out.flush();
    if (progress) progress->Clear();
    ReportError(errors, message, path, reason);
  };
  // A first line that is not a title is read as one all the same, as the format says: only
  // pointed out, since what it held is then missing from the bases.
  const auto checkFirstLine = [&](const TSequenceReader& reader, const std::string& path) {
    const TFirstLine first = reader.FirstLine();
    if (first == TFirstLine::Title) return;
    if (progress) progress->Clear();
    errors << "Warning: the first line of target file " << path
           << (first == TFirstLine::Blank
                   ? " is empty: it is read as the title of an empty first target."
                   : " does not begin with >: it is read as the title of the first target, not as bases.")
           << '\n';
    errors.flush();
  };
  const auto records = [](std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " record" : " records");
  };
  // A record counted but not read (its file changed since, or could not be read on): written
  // as a target that cannot be read, so the blocks stay those the header counts.
  const auto missingTarget = [&](const std::string& path) {
    if (!targetRange.Contains(targetNumber)) {
      passTarget();
      return;
    }
    loadFailed();
    searchTarget(path);
  };
  for (const TTargetFile& target : targets) {
    const std::string& path = target.Path;
    // A file whose targets all lie outside the part is not opened.
    const std::int64_t fileTargets = target.Readable ? target.Records : 1;
    if (targetNumber + fileTargets <= targetRange.First || targetNumber >= targetRange.End) {
      for (std::int64_t k = 0; k < fileTargets; ++k) passTarget();
      continue;
    }
    if (!target.Readable) {
      // A file whose records could not be counted is one target, loaded as one sequence: an
      // unreadable one fails (and reports) as it always has, a part read before a fault
      // (damaged compressed data) dropped too; a pipe is read once, whole. A FASTQ file is
      // refused unread.
      finishQueue();
      loaded.ClearBases();
      TSequenceReader whole(maxLength, false);
      if (!whole.Open(path)) {
        report("Cannot open file " + path, "Cannot open file", path, whole.Error());
        loadFailed();
      } else {
        const TRecordStatus status = loaded.Load(whole, 1);
        if (status != TRecordStatus::Fastq) checkFirstLine(whole, path);
        if (status == TRecordStatus::TooLong || status == TRecordStatus::OutOfMemory) {
          const std::string reason = RefusalReason(status, maxLength);
          report("Cannot open file " + path + ": " + reason, "Cannot open file", path, reason);
          loadFailed();
        } else if (status == TRecordStatus::Fastq) {
          report("Target file " + path + ": " + whole.Error() + "; not searched", "Target file not searched", path,
                 whole.Error());
          loadFailed();
        } else if (status != TRecordStatus::Read) {
          report("Cannot open file " + path, "Cannot read file", path, whole.Error());
          loadFailed();
        }
      }
      searchTarget(path);
      continue;
    }
    TSequenceReader reader(maxLength);
    if (!reader.Open(path)) {
      // Counted, then gone: each of its records is a target that cannot be read.
      report("Cannot open file " + path, "Cannot open file", path, reader.Error());
      allRead = false;
      for (std::int64_t k = 0; k < target.Records && targetNumber < targetRange.End; ++k) missingTarget(path);
      continue;
    }
    // Only a file of one record is read in parts: a record of a longer file has no known end.
    const std::int32_t loadThreads = target.Records == 1 ? settings.Threads : 1;
    if (packedLoad) {
      // Room for the file's bases at once, so a chromosome is packed without a copy; a
      // refusal only means growing as the bases come.
      try {
        loaded.Packed.Reserve(static_cast<std::int64_t>(
            std::min<std::uint64_t>(reader.SizeHint(), static_cast<std::uint64_t>(maxLength))));
      } catch (const std::bad_alloc&) {
      }
    }
    // Record by record, as many as were counted: the header and the numbers of every later
    // target rest on that count. A record too long or too large for memory is refused by
    // itself and the reader goes on with the next one.
    std::int64_t record = 0;
    bool failed = false;  // the file could not be read on (reported)
    while (record < target.Records) {
      // Past the part's last target the rest of the file is not needed.
      if (targetNumber >= targetRange.End) break;
      loaded.ClearBases();
      const TRecordStatus status = loaded.Load(reader, loadThreads);
      if (status == TRecordStatus::End) break;
      ++record;
      if (record == 1 && status != TRecordStatus::Fastq) checkFirstLine(reader, path);
      failed = status == TRecordStatus::ReadError || status == TRecordStatus::Fastq;
      if (status == TRecordStatus::ReadError) {
        report("Cannot open file " + path, "Cannot read file", path, reader.Error());
      } else if (status == TRecordStatus::Fastq) {
        // The file became FASTQ after it was counted.
        report("Target file " + path + ": " + reader.Error() + "; not searched", "Target file not searched", path,
               reader.Error());
      }
      // A record before the part is read only to reach the next; what it holds does not
      // matter, unless it is where the file could not be read on (reported above: the part's
      // records of the file after it are missing).
      if (!targetRange.Contains(targetNumber)) {
        passTarget();
        if (failed) {
          allRead = false;
          break;
        }
        continue;
      }
      if (status == TRecordStatus::Read) {
        if (queued(loaded.Length())) {
          queueTarget(path);
          continue;
        }
      }
      if (status == TRecordStatus::TooLong || status == TRecordStatus::OutOfMemory) {
        const std::string reason = RefusalReason(status, maxLength);
        report("Target file " + path + ", record " + std::to_string(record) + ": " + reason + "; not searched",
               "Target not searched: record " + std::to_string(record) + " of", path, reason);
        loadFailed();
      } else if (failed) {
        loadFailed();
      }
      searchTarget(path);
      if (failed) break;
    }
    // The part ends within the file: its other records are no concern of this run.
    if (targetNumber >= targetRange.End && record < target.Records) continue;
    if (record < target.Records) {
      // Fewer records than counted: the file lost some since (or could not be read on).
      const std::int64_t missing = target.Records - record;
      if (!failed) {
        const std::string found = records(target.Records) + " counted, " + std::to_string(record) + " read";
        report("Target file " + path + " changed during the run: " + found + "; the missing " +
                   std::to_string(missing) + " written as unreadable targets",
               "Target file changed during the run", path, found);
      }
      for (std::int64_t k = 0; k < missing && targetNumber < targetRange.End; ++k) missingTarget(path);
      allRead = false;
    } else if (!failed && reader.MoreRecords()) {
      // More records than counted: the file gained some since. The targets after them keep
      // the numbers the header gave, so the new ones are left out.
      const std::string counted = records(target.Records) + " counted";
      report("Target file " + path + " changed during the run: " + counted + ", more found; those after record " +
                 std::to_string(target.Records) + " not searched",
             "Target file changed during the run", path, counted + ", more found");
      allRead = false;
    }
  }
  finishQueue();
  blockIndex.FileSize = results.Offset();
  blockIndex.Failed = runRecord.Failing || !allRead;
  results.Close();
  if (indexed) WriteIndexFile(zlParameters.IndexFile, FormatShardIndex(blockIndex));
  return allRead;
}

}  // namespace

bool RunZL(const TProbes& probes, const TZLparameters& zlParameters, const std::vector<TTargetFile>& targets,
           std::ostream& out, TProgressLine* progress, std::ostream& errors, const TRunRecord& record) {
  bool lineOpen = false;
  try {
    return SearchTargets(probes, zlParameters, targets, out, progress, lineOpen, errors, record);
  } catch (...) {
    if (progress) progress->Clear();
    // The caller's message belongs on a line of its own, not after "Processing target t ... ".
    if (lineOpen) out << '\n';
    throw;
  }
}

}  // namespace dnasuite
