#include "Zlmerge.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "SummaryMerge.h"
#include "shardindex/ShardIndex.h"
#include "textutil/OutputFile.h"
#include "textutil/Suite.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

// A merge that cannot be done: the message (without the program name) and the exit status.
class TMergeError : public std::runtime_error {
 public:
  TMergeError(const std::string& message, int status) : std::runtime_error(message), FStatus(status) {}
  int Status() const { return FStatus; }

 private:
  int FStatus;
};

[[noreturn]] void FileError(const std::string& message) { throw TMergeError(message, kExitFile); }

std::string Reason(int error) { return std::strerror(error); }

// A shard: its results file, open for reading at given offsets, and its block index.
class TShard {
 public:
  explicit TShard(std::string path) : FPath(std::move(path)) {
    const std::string indexPath = FPath + ".idx";
    std::ifstream in(indexPath, std::ios::binary);
    if (!in) FileError("cannot open the index " + indexPath + " of " + FPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) FileError("cannot read the index " + indexPath);
    try {
      FIndex = ParseShardIndex(text);
    } catch (const TShardIndexError& error) {
      FileError(indexPath + ", " + error.what());
    }
  }
  TShard(TShard&& other) noexcept
      : FPath(std::move(other.FPath)), FIndex(std::move(other.FIndex)), FHandle(std::exchange(other.FHandle, -1)) {}
  TShard(const TShard&) = delete;
  TShard& operator=(const TShard&) = delete;
  TShard& operator=(TShard&&) = delete;
  ~TShard() { Close(); }

  const std::string& Path() const { return FPath; }
  const TShardIndex& Index() const { return FIndex; }
  // Lets go of the settings and file stamps once they are checked: a part's index lists every
  // target file of the run, which thousands of parts would hold many times over.
  void ForgetRunRecord() {
    FIndex.Settings = {};
    FIndex.TargetFiles = {};
  }

  // Opens the results file and checks that it is as long as its index says.
  void Open() {
    if (FHandle >= 0) return;
    FHandle = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (FHandle < 0) FileError("cannot open " + FPath + ": " + Reason(errno));
    struct stat info {};
    if (::fstat(FHandle, &info) != 0) FileError("cannot read " + FPath + ": " + Reason(errno));
    if (!S_ISREG(info.st_mode)) FileError(FPath + " is not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) != FIndex.FileSize)
      FileError(FPath + " holds " + std::to_string(info.st_size) + " bytes where its index says " +
                std::to_string(FIndex.FileSize) + ": it is not the file that was indexed, or it was changed");
  }
  void Close() {
    if (FHandle >= 0) ::close(FHandle);
    FHandle = -1;
  }

  // Hands the bytes [from, to) of the results file to sink, a block at a time.
  template <typename TSink>
  void Read(std::uint64_t from, std::uint64_t to, TSink&& sink) {
    Open();
    std::string block;
    while (from < to) {
      block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(to - from, kCopyBlock)));
      const ssize_t got = ::pread(FHandle, block.data(), block.size(), static_cast<off_t>(from));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) FileError("cannot read " + FPath + ": " + Reason(errno));
      if (got == 0) FileError(FPath + " ends before its index says");
      sink(std::string_view(block.data(), static_cast<std::size_t>(got)));
      from += static_cast<std::uint64_t>(got);
    }
  }
  std::string ReadText(std::uint64_t from, std::uint64_t to) {
    std::string text;
    Read(from, to, [&text](std::string_view part) { text += part; });
    return text;
  }

 private:
  std::string FPath;
  TShardIndex FIndex;
  int FHandle = -1;
};

// The merged file, written through TOutputFile: a regular file (or a new one) through a
// temporary file beside it, renamed into place by Commit(), so that it is never left
// half-written; a device, a pipe or a descriptor of the process (/dev/stdout) in place.
// Destroyed before Commit(), it removes the temporary file.
class TOutput {
 public:
  explicit TOutput(const std::string& path) : FPath(path) {
    try {
      FFile.emplace(path, "zlmerge");
    } catch (const TOutputFileError& error) {
      Fail(error);
    }
    FBuffer.reserve(kCopyBlock);
  }

  void Write(std::string_view text) {
    FBuffer += text;
    if (FBuffer.size() >= kCopyBlock) Flush();
  }
  void Commit() {
    Flush();
    try {
      FFile->Commit();
    } catch (const TOutputFileError& error) {
      Fail(error);
    }
  }

 private:
  void Flush() {
    try {
      FFile->Write(FBuffer);
    } catch (const TOutputFileError& error) {
      Fail(error);
    }
    FBuffer.clear();
  }
  [[noreturn]] void Fail(const TOutputFileError& error) const {
    const std::string reason = Reason(error.Error());
    switch (error.Step()) {
      case TOutputStep::Temporary:
        FileError("cannot create a temporary file beside " + FPath + ": " + reason);
      case TOutputStep::Rename:
        FileError("cannot put the merged file in place as " + FPath + ": " + reason);
      default:
        break;
    }
    if (!error.KeptCopy().empty())
      FileError("cannot write " + FPath + ": " + reason + "; the whole merged file is in " + error.KeptCopy());
    FileError("cannot write " + FPath + ": " + reason);
  }

  std::string FPath;
  std::optional<TOutputFile> FFile;
  std::string FBuffer;
};

std::string PartName(const TShardIndex& index) {
  return "probe part " + std::to_string(index.ProbePart.Number) + " of " + std::to_string(index.ProbePart.Count) +
         ", target part " + std::to_string(index.TargetPart.Number) + " of " +
         std::to_string(index.TargetPart.Count);
}

// Every part records the settings and inputs of its run: a part that records any other than
// the first part given comes from another run, whatever its results look like (only the
// reduced format's header shows the settings, and no header shows an input edited between
// two parts). The first difference is named.
void CheckOneRun(const TShard& first, const TShard& shard) {
  if (const std::optional<TRunDifference> difference = FirstRunDifference(first.Index(), shard.Index()))
    FileError(difference->What + " is " + difference->First + " in " + first.Path() + " and " +
              difference->Second + " in " + shard.Path() + ": they are not parts of one run");
}

// The shards arranged by (target part, probe part), each part present once, all of one run.
std::map<std::pair<std::int32_t, std::int32_t>, TShard*> ArrangeShards(std::vector<TShard>& shards) {
  const TShardIndex& first = shards.front().Index();
  std::map<std::pair<std::int32_t, std::int32_t>, TShard*> grid;
  for (TShard& shard : shards) {
    const TShardIndex& index = shard.Index();
    if (index.Probes != first.Probes || index.Targets != first.Targets ||
        index.ProbePart.Count != first.ProbePart.Count || index.TargetPart.Count != first.TargetPart.Count)
      FileError(shard.Path() + " is a part of another run than " + shards.front().Path() + " (" +
                std::to_string(index.Probes) + " probes in " + std::to_string(index.ProbePart.Count) + " parts, " +
                std::to_string(index.Targets) + " targets in " + std::to_string(index.TargetPart.Count) +
                " parts, against " + std::to_string(first.Probes) + ", " + std::to_string(first.ProbePart.Count) +
                ", " + std::to_string(first.Targets) + ", " + std::to_string(first.TargetPart.Count) + ")");
    const auto [where, added] = grid.emplace(std::pair(index.TargetPart.Number, index.ProbePart.Number), &shard);
    if (!added) FileError(shard.Path() + " and " + where->second->Path() + " are both " + PartName(index));
  }
  for (std::int32_t t = 1; t <= first.TargetPart.Count; ++t)
    for (std::int32_t p = 1; p <= first.ProbePart.Count; ++p)
      if (grid.find({t, p}) == grid.end()) {
        TShardIndex missing = first;
        missing.ProbePart.Number = p;
        missing.TargetPart.Number = t;
        FileError("no shard given for " + PartName(missing));
      }
  return grid;
}

// True when path names one of the shards or their indexes, through any path or link; the
// results file may not exist yet, so the paths are compared as well.
std::optional<std::string> OutputIsInput(const std::string& output, const std::vector<std::string>& shardPaths) {
  namespace fs = std::filesystem;
  // weakly_canonical resolves the folders that exist, whether or not the file does.
  const auto resolved = [](const std::string& path, std::error_code& ec) {
    return fs::weakly_canonical(fs::absolute(path, ec), ec);
  };
  std::error_code ec;
  const fs::path outputPath = resolved(output, ec);
  for (const std::string& shard : shardPaths) {
    for (const std::string& input : {shard, shard + ".idx"}) {
      std::error_code ec2;
      if (fs::equivalent(output, input, ec2)) return input;
      if (!ec && resolved(input, ec2) == outputPath && !ec2) return input;
    }
  }
  return std::nullopt;
}

// The rows that a summary part writes after its (empty) blocks, read line by line, a block
// of the file at a time.
class TRowReader {
 public:
  explicit TRowReader(TShard& shard)
      : FShard(shard), FAt(shard.Index().FileSize - shard.Index().Rows), FEnd(shard.Index().FileSize) {}

  // The next row, without its line end, valid until the next call; false after the last.
  bool Next(std::string_view& row) {
    for (;;) {
      const std::size_t end = FText.find('\n', FUsed);
      if (end != std::string::npos) {
        row = std::string_view(FText).substr(FUsed, end - FUsed);
        FUsed = end + 1;
        return true;
      }
      if (FAt == FEnd) {
        if (FUsed < FText.size()) FileError(FShard.Path() + " ends inside a row");
        return false;
      }
      FText.erase(0, FUsed);
      FUsed = 0;
      const std::uint64_t to = std::min<std::uint64_t>(FEnd, FAt + kCopyBlock);
      FShard.Read(FAt, to, [this](std::string_view part) { FText += part; });
      FAt = to;
    }
  }
  TShard& Shard() const { return FShard; }

 private:
  TShard& FShard;
  std::uint64_t FAt;
  std::uint64_t FEnd;
  std::string FText;
  std::size_t FUsed = 0;
};

// The summary format's parts: each holds a row per probe of its probe part, after blocks that
// are empty. The probe parts' rows follow one another; the rows of one probe in the target
// parts merge into one (TSummaryMerge).
void MergeSummaryRows(const std::map<std::pair<std::int32_t, std::int32_t>, TShard*>& grid,
                      const TShardIndex& layout, const std::string& header, TOutput& output) {
  TSummaryMerge merge(header);
  std::string merged;
  for (std::int32_t p = 1; p <= layout.ProbePart.Count; ++p) {
    std::vector<TRowReader> readers;
    for (std::int32_t t = 1; t <= layout.TargetPart.Count; ++t) {
      TShard& shard = *grid.at({t, p});
      for (const TBlockSpan& block : shard.Index().Blocks)
        if (block.BlockEnd != block.BlockStart)
          FileError(shard.Path() + " holds a block for target " + std::to_string(block.Target) +
                    " under the summary format's header: it is not a summary part");
      readers.emplace_back(shard);
    }
    const TItemRange probes = ShardRange({p, layout.ProbePart.Count}, layout.Probes);
    std::vector<std::string_view> rows(readers.size());
    for (std::int64_t probe = probes.First; probe < probes.End; ++probe) {
      for (std::size_t t = 0; t < readers.size(); ++t)
        if (!readers[t].Next(rows[t]))
          FileError(readers[t].Shard().Path() + " ends before the row of probe " + std::to_string(probe));
      try {
        merge.Merge(rows, probe, merged);
      } catch (const TSummaryRowError& error) {
        FileError(readers[error.Part()].Shard().Path() + ": " + error.what());
      }
      merged += '\n';
      output.Write(merged);
    }
    for (TRowReader& reader : readers) {
      std::string_view extra;
      if (reader.Next(extra))
        FileError(reader.Shard().Path() + " holds more rows than the " + std::to_string(probes.End - probes.First) +
                  " probes of its part");
      reader.Shard().Close();
    }
  }
}

// Lets the merge keep every shard of a target part open at once, as far as the system allows.
void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Merges the shards into outputPath; returns the parts whose run ended with status 1.
std::vector<std::string> Merge(const std::string& outputPath, const std::vector<std::string>& shardPaths) {
  std::vector<TShard> shards;
  shards.reserve(shardPaths.size());
  for (const std::string& path : shardPaths) {
    shards.emplace_back(path);
    CheckOneRun(shards.front(), shards.back());
    if (shards.size() > 1) shards.back().ForgetRunRecord();
  }
  const auto grid = ArrangeShards(shards);
  std::vector<std::string> failed;
  for (const auto& [part, shard] : grid)
    if (shard->Index().Failed) failed.push_back(shard->Path());
  const TShardIndex& layout = shards.front().Index();

  // Every shard opens with the whole run's header; one that differs comes from other
  // settings or inputs.
  TShard& model = *grid.begin()->second;
  const std::string header = model.ReadText(0, model.Index().HeaderEnd);
  for (TShard& shard : shards) {
    if (shard.Index().HeaderEnd != header.size() || shard.ReadText(0, shard.Index().HeaderEnd) != header)
      FileError("the header of " + shard.Path() + " differs from that of " + model.Path() +
                ": they are not parts of one run");
    shard.Close();
  }

  RaiseOpenFileLimit();
  TOutput output(outputPath);
  output.Write(header);
  if (IsSummaryHeader(header)) {
    MergeSummaryRows(grid, layout, header, output);
    output.Commit();
    return failed;
  }
  for (TShard& shard : shards)
    if (shard.Index().Rows != 0)
      FileError(shard.Path() + " has rows after its blocks, which only the summary format writes, under another "
                "format's header");
  const auto write = [&output](std::string_view part) { output.Write(part); };
  for (std::int32_t t = 1; t <= layout.TargetPart.Count; ++t) {
    std::vector<TShard*> row;
    for (std::int32_t p = 1; p <= layout.ProbePart.Count; ++p) row.push_back(grid.at({t, p}));
    // Every shard of a target part holds the same targets (the parse checked their numbers):
    // each block is its opening lines, then the records of the probe parts in order.
    const std::size_t blocks = row.front()->Index().Blocks.size();
    for (std::size_t b = 0; b < blocks; ++b) {
      const TBlockSpan& lead = row.front()->Index().Blocks[b];
      const std::string lines = row.front()->ReadText(lead.BlockStart, lead.RecordsStart);
      for (TShard* shard : row) {
        const TBlockSpan& span = shard->Index().Blocks[b];
        if (shard->ReadText(span.BlockStart, span.RecordsStart) != lines)
          FileError("target " + std::to_string(span.Target) + " opens differently in " + shard->Path() + " and " +
                    row.front()->Path() + ": they are not parts of one run");
      }
      output.Write(lines);
      for (TShard* shard : row) {
        const TBlockSpan& span = shard->Index().Blocks[b];
        shard->Read(span.RecordsStart, span.BlockEnd, write);
      }
    }
    // The end of each shard was checked against its index when it was opened.
    for (TShard* shard : row) shard->Close();
  }
  output.Commit();
  return failed;
}

}  // namespace

const char* ZlmergeUsage() {
  return "Usage: zlmerge -o MERGED SHARD...\n"
         "       zlmerge --help | -h | --version\n"
         "Merges the results files of a zl5cmdl run split with -PROBESHARD and -TARGETSHARD into\n"
         "the results file of the whole run. Each SHARD is a results file written with\n"
         "-INDEXFILE SHARD.idx; every part of the run must be given once, in any order.\n";
}

int RunZlmerge(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto usageError = [&err](const std::string& message) {
    err << "zlmerge: " << message << '\n' << ZlmergeUsage();
    return kExitUsage;
  };
  std::optional<std::string> outputPath;
  std::vector<std::string> shardPaths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help" || arg == "--version") {
      out << (arg == "--version" ? VersionLine("zlmerge") + '\n' : std::string(ZlmergeUsage()));
      out.flush();
      return out ? kExitDone : kExitFile;
    }
    if (arg == "-o") {
      if (i + 1 >= args.size()) return usageError("-o needs the name of the merged file");
      if (outputPath) return usageError("-o given twice");
      outputPath = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else {
      shardPaths.push_back(arg);
    }
  }
  if (!outputPath || outputPath->empty()) return usageError("no merged file named (-o MERGED)");
  if (shardPaths.empty()) return usageError("no shard results files given");
  if (const std::optional<std::string> input = OutputIsInput(*outputPath, shardPaths))
    return usageError("the merged file " + *outputPath + " is the input " + *input + "; name another file");

  std::vector<std::string> failed;
  try {
    failed = Merge(*outputPath, shardPaths);
  } catch (const TMergeError& error) {
    err << "zlmerge: " << error.what() << '\n';
    return error.Status();
  }
  // The merged file holds what the whole run would have written, and ends as it would have.
  for (const std::string& part : failed)
    err << "zlmerge: the run of " << part
        << " ended with status 1 (an input or a target could not be read; its console says which)\n";
  if (failed.empty()) return kExitDone;
  err << "zlmerge: " << *outputPath << " is written; the merge ends with status 1, as the whole run would\n";
  return kExitFile;
}

}  // namespace dnasuite
