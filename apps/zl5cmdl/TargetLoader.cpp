#include "TargetLoader.h"

#include <algorithm>
#include <new>

namespace dnasuite {

TTargetLoader::TTargetLoader(TItemRange part, bool withText, std::int32_t threads, std::int64_t maxLength,
                             TTargetEvents& events)
    : FPart(part), FThreads(threads), FMaxLength(maxLength), FEvents(events) {
  FTarget.WithText = withText;
}

bool TTargetLoader::LoadAll(const std::vector<TTargetFile>& targets) {
  for (const TTargetFile& target : targets) {
    // A file whose targets all lie outside the part is not opened.
    const std::int64_t fileTargets = target.Readable ? target.Records : 1;
    if (FCount + fileTargets <= FPart.First || FCount >= FPart.End) {
      for (std::int64_t k = 0; k < fileTargets; ++k) Pass();
    } else if (target.Readable) {
      LoadCounted(target);
    } else {
      LoadUncounted(target.Path);
    }
  }
  return FAllRead;
}

// An unreadable file fails (and reports) as one target, a part read before a fault (damaged
// compressed data) dropped too; a pipe is read once, whole. A FASTQ file is refused unread.
void TTargetLoader::LoadUncounted(const std::string& path) {
  FEvents.Drain();
  FTarget.ClearBases();
  TSequenceReader whole(FMaxLength, false, FThreads > 1);
  if (!whole.Open(path)) {
    FEvents.Fault("Cannot open file " + path, "Cannot open file", path, whole.Error());
    Fail();
  } else {
    const TRecordStatus status = FTarget.Load(whole, 1);
    if (status != TRecordStatus::Fastq) CheckFirstLine(whole, path);
    if (status == TRecordStatus::TooLong || status == TRecordStatus::OutOfMemory) {
      const std::string reason = RefusalReason(status, FMaxLength);
      FEvents.Fault("Cannot open file " + path + ": " + reason, "Cannot open file", path, reason);
      Fail();
    } else if (status == TRecordStatus::Fastq) {
      FEvents.Fault("Target file " + path + ": " + whole.Error() + "; not searched",
                    "Target file not searched", path, whole.Error());
      Fail();
    } else if (status != TRecordStatus::Read) {
      FEvents.Fault("Cannot open file " + path, "Cannot read file", path, whole.Error());
      Fail();
    }
  }
  Hand(path, false);
}

void TTargetLoader::LoadCounted(const TTargetFile& target) {
  const std::string& path = target.Path;
  TSequenceReader reader(FMaxLength, true, FThreads > 1);
  if (!reader.Open(path)) {
    // Counted, then gone: each of its records is a target that cannot be read.
    FEvents.Fault("Cannot open file " + path, "Cannot open file", path, reader.Error());
    FAllRead = false;
    for (std::int64_t k = 0; k < target.Records && FCount < FPart.End; ++k) Missing(path);
    return;
  }
  if (!FTarget.WithText) {
    // Room for the file's bases at once, so a chromosome is packed without a copy; a
    // refusal only means growing as the bases come.
    try {
      FTarget.Packed.Reserve(static_cast<std::int64_t>(
          std::min<std::uint64_t>(reader.SizeHint(), static_cast<std::uint64_t>(FMaxLength))));
    } catch (const std::bad_alloc&) {
    }
  }
  bool failed = false;
  const std::int64_t read = LoadRecords(reader, target, failed);
  CheckCount(reader, target, read, failed);
}

std::int64_t TTargetLoader::LoadRecords(TSequenceReader& reader, const TTargetFile& target, bool& failed) {
  const std::string& path = target.Path;
  // Only a file of one record is read in parts: a record of a longer file has no known end.
  const std::int32_t threads = target.Records == 1 ? FThreads : 1;
  std::int64_t record = 0;
  while (record < target.Records) {
    // Past the part's last target the rest of the file is not needed.
    if (FCount >= FPart.End) break;
    FTarget.ClearBases();
    const TRecordStatus status = FTarget.Load(reader, threads);
    if (status == TRecordStatus::End) break;
    ++record;
    if (record == 1 && status != TRecordStatus::Fastq) CheckFirstLine(reader, path);
    failed = status == TRecordStatus::ReadError || status == TRecordStatus::Fastq;
    if (failed) ReportRecord(status, reader, path, record);
    // A record before the part is read only to reach the next; what it holds does not
    // matter, unless it is where the file could not be read on (reported above: the part's
    // records of the file after it are missing).
    if (!FPart.Contains(FCount)) {
      Pass();
      if (failed) {
        FAllRead = false;
        break;
      }
      continue;
    }
    if (status == TRecordStatus::Read) {
      Hand(path, true);
      continue;
    }
    if (!failed) ReportRecord(status, reader, path, record);
    Fail();
    Hand(path, false);
    if (failed) break;
  }
  return record;
}

void TTargetLoader::ReportRecord(TRecordStatus status, const TSequenceReader& reader, const std::string& path,
                                 std::int64_t record) {
  if (status == TRecordStatus::ReadError) {
    FEvents.Fault("Cannot open file " + path, "Cannot read file", path, reader.Error());
  } else if (status == TRecordStatus::Fastq) {
    // The file became FASTQ after it was counted.
    FEvents.Fault("Target file " + path + ": " + reader.Error() + "; not searched",
                  "Target file not searched", path, reader.Error());
  } else if (status == TRecordStatus::TooLong || status == TRecordStatus::OutOfMemory) {
    const std::string reason = RefusalReason(status, FMaxLength);
    FEvents.Fault(
        "Target file " + path + ", record " + std::to_string(record) + ": " + reason + "; not searched",
        "Target not searched: record " + std::to_string(record) + " of", path, reason);
  }
}

void TTargetLoader::CheckCount(TSequenceReader& reader, const TTargetFile& target, std::int64_t read,
                               bool failed) {
  const std::string& path = target.Path;
  const auto records = [](std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " record" : " records");
  };
  // The part ends within the file: its other records are no concern of this run.
  if (FCount >= FPart.End && read < target.Records) return;
  if (read < target.Records) {
    // Fewer records than counted: the file lost some since (or could not be read on).
    const std::int64_t missing = target.Records - read;
    if (!failed) {
      const std::string found = records(target.Records) + " counted, " + std::to_string(read) + " read";
      FEvents.Fault("Target file " + path + " changed during the run: " + found + "; the missing " +
                        std::to_string(missing) + " written as unreadable targets",
                    "Target file changed during the run", path, found);
    }
    for (std::int64_t k = 0; k < missing && FCount < FPart.End; ++k) Missing(path);
    FAllRead = false;
  } else if (!failed && reader.MoreRecords()) {
    // More records than counted: the file gained some since. The targets after them keep
    // the numbers the header gave, so the new ones are left out.
    const std::string counted = records(target.Records) + " counted";
    FEvents.Fault("Target file " + path + " changed during the run: " + counted +
                      ", more found; those after record " + std::to_string(target.Records) + " not searched",
                  "Target file changed during the run", path, counted + ", more found");
    FAllRead = false;
  }
}

// A first line that is not a title is read as one all the same, as the format says: only
// pointed out, since what it held is then missing from the bases.
void TTargetLoader::CheckFirstLine(const TSequenceReader& reader, const std::string& path) {
  const TFirstLine first = reader.FirstLine();
  if (first == TFirstLine::Title) return;
  FEvents.Warning(
      "Warning: the first line of target file " + path +
      (first == TFirstLine::Blank
           ? " is empty: it is read as the title of an empty first target."
           : " does not begin with >: it is read as the title of the first target, not as bases."));
}

void TTargetLoader::Hand(const std::string& path, bool fullRecord) {
  FTarget.Number = ++FCount;
  FTarget.Source = path;
  FEvents.Search(FTarget, fullRecord, FCount < FPart.End);
}

void TTargetLoader::Pass() {
  FEvents.Pass();
  ++FCount;
}

void TTargetLoader::Missing(const std::string& path) {
  if (!FPart.Contains(FCount)) {
    Pass();
    return;
  }
  Fail();
  Hand(path, false);
}

void TTargetLoader::Fail() {
  FAllRead = false;
  FTarget.ClearBases();
}

}  // namespace dnasuite
