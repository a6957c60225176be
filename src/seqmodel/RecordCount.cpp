#include "seqmodel/RecordCount.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "concurrency/ParallelFor.h"
#include "concurrency/ReadAhead.h"
#include "seqmodel/FastqSniffer.h"
#include "seqmodel/SequenceReader.h"
#include "textutil/TextInput.h"

#include "BlockScan.h"
#include "PartedRead.h"

namespace dnasuite {

namespace {

// Titles in file[from, to) (a ">" after a line end; atLineStart tells whether from starts a
// line), up to a Ctrl-Z; nullopt on a read error. *ctrlZ tells whether one was met.
std::optional<std::int64_t> CountTitles(const TInputFile& file, std::int64_t from, std::int64_t to, bool atLineStart,
                                        bool& ctrlZ) {
  std::vector<char> block(TSequenceReader::kReadBlock);
  std::int64_t titles = 0;
  ctrlZ = false;
  for (std::int64_t at = from; at < to;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(to - at, std::ssize(block)));
    const std::ptrdiff_t got = file.ReadAt(block.data(), wanted, at, nullptr);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    const char* data = block.data();
    auto count = static_cast<std::size_t>(got);
    while (count > 0) {
      const std::size_t stop = FindBodyEnd(data, count, atLineStart);
      if (stop == count) break;
      if (data[stop] == kCtrlZ) {
        ctrlZ = true;
        return titles;
      }
      ++titles;
      atLineStart = false;
      data += stop + 1;
      count -= stop + 1;
    }
    at += got;
  }
  return titles;
}

// Whether a plain file's first lines read as FASTQ, read from its start without moving its
// position; nullopt when they cannot be read.
std::optional<bool> FastqAt(const TInputFile& file) {
  std::array<char, 1 << 16> buffer{};
  TFastqSniffer sniffer;
  for (std::int64_t at = 0; !sniffer.Decided();) {
    const std::ptrdiff_t got = file.ReadAt(buffer.data(), buffer.size(), at, nullptr);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    sniffer.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    at += got;
  }
  sniffer.End();
  return sniffer.Fastq();
}

// CountRecords for a long plain file, its parts counted side by side; nullopt when the
// file is not one to count that way (or a part could not be read, or it is FASTQ: counting
// by blocks then meets the fault, or the FASTQ, and reports it).
std::optional<std::int64_t> CountInParts(const TInputFile& file, std::int32_t threads) {
  if (threads < 2 || !file.Seekable() || static_cast<std::int64_t>(file.SizeHint()) < kMinPartedBody)
    return std::nullopt;
  if (FastqAt(file) != false) return std::nullopt;
  const std::int64_t size = file.CurrentSize();
  const std::int64_t parts = std::min<std::int64_t>(threads * kPartsPerThread, size / kMinPart);
  // A sparse file's holes are passed over unread by blocks; read in parts they would be read.
  const bool holes = static_cast<std::int64_t>(file.SizeHint()) < size;
  if (size < kMinPartedBody || parts < 2 || holes) return std::nullopt;
  std::vector<std::optional<std::int64_t>> titles(static_cast<std::size_t>(parts));
  std::vector<char> ctrlZ(static_cast<std::size_t>(parts), 0);
  std::vector<char> lineStart(static_cast<std::size_t>(parts), 0);
  // Whether each part starts a line: the byte before it is a line end.
  for (std::int64_t k = 1; k < parts; ++k) {
    char before = 0;
    if (file.ReadAt(&before, 1, size / parts * k - 1, nullptr) != 1) return std::nullopt;
    lineStart[static_cast<std::size_t>(k)] = IsLineEnd(before) ? 1 : 0;
  }
  ParallelFor(static_cast<std::size_t>(parts), static_cast<std::size_t>(std::max(threads, 1)), [&](std::size_t part) {
    const auto k = static_cast<std::int64_t>(part);
    bool metCtrlZ = false;
    // The first line is a title whatever it holds: the file's start never starts a record.
    titles[part] = CountTitles(file, size / parts * k, k + 1 == parts ? size : size / parts * (k + 1),
                               lineStart[part] != 0, metCtrlZ);
    ctrlZ[part] = metCtrlZ ? 1 : 0;
  });
  std::int64_t records = 1;
  for (std::size_t k = 0; k < titles.size(); ++k) {
    if (!titles[k]) return std::nullopt;
    records += *titles[k];
    if (ctrlZ[k] != 0) break;
  }
  return records;
}

// The records of file, read block by block from where it stands (its start); a compressed
// file with threads to spare is decompressed on a thread of its own meanwhile.
std::optional<std::int64_t> CountByBlocks(TInputFile& file, std::string* reason, std::int32_t threads) {
  const std::size_t blockSize = BlockFor(file);
  auto block = std::make_unique_for_overwrite<char[]>(blockSize);
  std::optional<TReadAhead> ahead;
  if (threads > 1 && file.IsCompressed() && file.IsRegular()) {
    ahead.emplace([&file](char* buffer, std::size_t size) { return file.Read(buffer, size); }, blockSize,
                  TSequenceReader::kBlocksAhead);
    if (!ahead->Running()) ahead.reset();
  }
  std::int64_t records = 1;
  bool atLineStart = false;  // the first line is a title whatever it begins with
  TFastqSniffer sniffer;     // a FASTQ file has no records to count
  for (;;) {
    if (!ahead && file.SkipHole() > 0) {
      atLineStart = false;  // NULs only: no line end, no title
      sniffer.Feed(std::string_view("", 1));
      continue;
    }
    const std::ptrdiff_t got = ahead ? ahead->Next(block) : file.Read(block.get(), blockSize);
    if (got < 0) {
      if (reason) *reason = file.Error();
      return std::nullopt;
    }
    if (got == 0) return records;
    const char* data = block.get();
    auto count = static_cast<std::size_t>(got);
    if (!sniffer.Decided() && sniffer.Feed(std::string_view(data, count)) && sniffer.Fastq()) {
      if (reason) *reason = kFastqReason;
      return std::nullopt;
    }
    while (count > 0) {
      const std::size_t at = FindBodyEnd(data, count, atLineStart);
      if (at == count) break;
      if (data[at] == kCtrlZ) return records;
      ++records;
      atLineStart = false;
      data += at + 1;
      count -= at + 1;
    }
  }
}

}  // namespace

std::optional<std::int64_t> CountRecords(const std::string& path, std::string* reason, std::int32_t threads) {
  TInputFile file;
  if (!file.Open(path)) {
    if (reason) *reason = file.Error();
    return std::nullopt;
  }
  if (const std::optional<std::int64_t> counted = CountInParts(file, threads)) return counted;
  return CountByBlocks(file, reason, threads);
}

std::optional<std::int64_t> CountRecords(const std::string& path, std::string* reason) {
  return CountRecords(path, reason, 1);
}

}  // namespace dnasuite
