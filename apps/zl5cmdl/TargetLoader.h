// The reading side of a zl5cmdl run: the target files, record by record, as the targets the
// run searches, numbered over the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "InputLists.h"
#include "seqmodel/SequenceReader.h"
#include "seqmodel/Target.h"
#include "shardindex/ShardIndex.h"

namespace dnasuite {

// Where the loader's targets go, in run order.
class TTargetEvents {
 public:
  virtual ~TTargetEvents() = default;
  // A target of this part, loaded: one that could not be read is an empty sequence under the
  // title read, if any, else the previous target's. fullRecord: a record of a counted file
  // read whole, which may be searched beside others; any other target (refused, not read, or
  // the one sequence of a file whose records could not be counted) is searched by itself.
  // moreTargets: targets of this part follow it. The searcher may take the target's bases,
  // leaving other room in their place.
  virtual void Search(TTarget& target, bool fullRecord, bool moreTargets) = 0;
  // A target of the run outside this part: numbered, not searched.
  virtual void Pass() = 0;
  // A fault of a target file: console is the console's line; message, path and reason make
  // the line on standard error.
  virtual void Fault(const std::string& console, std::string_view message, const std::string& path,
                     std::string_view reason) = 0;
  // A warning line for standard error.
  virtual void Warning(std::string_view line) = 0;
  // Every target handed on is done with before the loader goes on.
  virtual void Drain() = 0;
};

// Reads the target files of a run (from ScanTargets) in list order, as many records of each
// as were counted: the header and the numbers of every later target rest on that count. A
// record too long or too large for memory is refused by itself, and a file that changed
// since it was counted keeps the targets' numbers: records missing are targets that cannot
// be read, records added are left out. Files and records outside the run's part are passed
// unread where they can be.
class TTargetLoader {
 public:
  // Records are loaded into a target of the loader's own, as text when withText is set, else
  // packed; part is the range of the run's targets to search, threads the most that read a
  // one-record file, maxLength the most bases of a target.
  TTargetLoader(TItemRange part, bool withText, std::int32_t threads, std::int64_t maxLength,
                TTargetEvents& events);

  // Hands every target of targets to the events, in run order; false when some target could
  // not be read or was refused.
  bool LoadAll(const std::vector<TTargetFile>& targets);

 private:
  // A file whose records could not be counted: one target, loaded as one sequence.
  void LoadUncounted(const std::string& path);
  // A file of counted records.
  void LoadCounted(const TTargetFile& target);
  // Its records, up to the count or the end of the part; returns the records read, failed
  // telling whether the file could not be read on (reported).
  std::int64_t LoadRecords(TSequenceReader& reader, const TTargetFile& target, bool& failed);
  // The reasons a record read, of number record in its file, is not searched, reported.
  void ReportRecord(TRecordStatus status, const TSequenceReader& reader, const std::string& path,
                    std::int64_t record);
  // Fewer or more records than counted.
  void CheckCount(TSequenceReader& reader, const TTargetFile& target, std::int64_t read, bool failed);
  void CheckFirstLine(const TSequenceReader& reader, const std::string& path);
  // The next target of the run, as loaded.
  void Hand(const std::string& path, bool fullRecord);
  void Pass();
  // A record counted but not read: a target that cannot be read.
  void Missing(const std::string& path);
  // A load that fails leaves its target an empty sequence.
  void Fail();

  TTarget FTarget;  // the record being loaded; its room kept from record to record
  TItemRange FPart;
  std::int32_t FThreads;
  std::int64_t FMaxLength;
  TTargetEvents& FEvents;
  std::int64_t FCount = 0;  // targets of the run so far
  bool FAllRead = true;
};

}  // namespace dnasuite
