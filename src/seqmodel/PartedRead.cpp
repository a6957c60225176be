#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "concurrency/ParallelFor.h"
#include "seqmodel/SequenceReader.h"

#include "BlockScan.h"
#include "PartedRead.h"

namespace dnasuite {

namespace {

// What one part of a record's body gave.
struct TPartRead {
  std::string Pending;  // blanks held back at its end
  bool Plain = false;   // some character went to its sink
  bool EndedLine = true;  // its last byte ended a line
  TSequenceReader::TStep Stop = TSequenceReader::TStep::Continue;  // RecordEnd or FileEnd: where the body ends
  std::int64_t StopAt = -1;   // file offset of that end
  bool Failed = false;        // a read error or no memory: read on by blocks from its start
  std::uint64_t Bases = 0;    // characters handed to its sink
};

// Reads file[from, to) by blocks as ReadBody would, its characters to sink.
void ReadPart(const TInputFile& file, std::int64_t from, std::int64_t to, bool atLineStart, bool split,
              TBaseSink& sink, TPartRead& part) {
  try {
    std::vector<char> block(TSequenceReader::kReadBlock);
    std::string text;
    std::string error;
    part.EndedLine = atLineStart;
    for (std::int64_t at = from; at < to;) {
      const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(to - at, std::ssize(block)));
      const std::ptrdiff_t got = file.ReadAt(block.data(), wanted, at, &error);
      if (got < 0) {
        part.Failed = true;
        return;
      }
      if (got == 0) return;  // the file got shorter: reading on by blocks sees its end
      const auto count = static_cast<std::size_t>(got);
      text.resize(count + part.Pending.size());
      char* out = text.data();
      const TScan scan = ScanBlock(block.data(), count, split && part.EndedLine, split, out, part.Pending);
      const auto produced = static_cast<std::size_t>(out - text.data());
      if (produced > 0) {
        sink.Append(std::string_view(text.data(), produced));
        part.Plain = true;
        part.Bases += produced;
      }
      if (scan.Step != TSequenceReader::TStep::Continue) {
        part.Stop = scan.Step;
        part.StopAt = at + static_cast<std::int64_t>(scan.Stop);
        return;
      }
      part.EndedLine = IsLineEnd(block[count - 1]);
      at += got;
    }
  } catch (const std::bad_alloc&) {
    part.Failed = true;
  }
}

// The first offset after a line end at or after from, below to; -1 when there is none.
std::int64_t NextLineStart(const TInputFile& file, std::int64_t from, std::int64_t to) {
  std::array<char, 1 << 16> buffer{};
  for (std::int64_t at = from; at < to;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(to - at, std::ssize(buffer)));
    const std::ptrdiff_t got = file.ReadAt(buffer.data(), wanted, at, nullptr);
    if (got <= 0) return -1;
    const void* lf = std::memchr(buffer.data(), '\n', static_cast<std::size_t>(got));
    if (lf != nullptr) return at + (static_cast<const char*>(lf) - buffer.data()) + 1;
    at += got;
  }
  return -1;
}

}  // namespace

bool TSequenceReader::ReadBodyInParts() {
  // (The stored size settles most files at once, without asking the system anything.)
  if (FParted == nullptr || FThreads < 2 || FHole > 0 || !FFile.Seekable() || !FPending.empty() ||
      static_cast<std::int64_t>(FFile.SizeHint()) < kMinPartedBody)
    return false;
  const std::int64_t bodyStart = FFile.Offset() - static_cast<std::int64_t>(FEnd - FPos);
  const std::int64_t size = FFile.CurrentSize();
  if (bodyStart < 0 || size < bodyStart) return false;
  const std::int64_t bytes = size - bodyStart;
  // A body longer than the limit goes by blocks, which refuse it as soon as it shows; so does
  // a sparse file, whose holes reading by blocks passes over unread.
  const bool holes = static_cast<std::int64_t>(FFile.SizeHint()) < size;
  if (bytes < kMinPartedBody || bytes > FMaxLength || holes) return false;

  // Parts of about equal size, each but the first starting a line, and none much below the
  // shortest worth a thread (many threads on few cores would only hold many buffers).
  const std::int64_t parts = std::min<std::int64_t>(FThreads * kPartsPerThread, bytes / kMinPart);
  std::vector<std::int64_t> cuts = {bodyStart};
  for (std::int64_t k = 1; k < parts; ++k) {
    const std::int64_t cut = NextLineStart(FFile, bodyStart + bytes / parts * k, size);
    if (cut > cuts.back() && cut < size) cuts.push_back(cut);
  }
  cuts.push_back(size);
  const std::size_t taken = cuts.size() - 1;
  if (taken < 2) return false;
  std::vector<TBaseSink*> sinks;
  for (std::size_t k = 0; k < taken; ++k) sinks.push_back(&FParted->Part(k, cuts[k + 1] - cuts[k]));
  std::vector<TPartRead> read(taken);

  // The parts joined in order up to where the body ends, each as soon as it and those before
  // it are read, by the thread that finished the last of them, while the others read on (a
  // join moves a part's bases into place: left to the end, the moves would hold up the threads).
  // Blanks at the end of a part are bases only when a later part has a character after
  // them, as within one block.
  std::string held;
  std::int64_t resumeAt = size;
  bool lineStart = FAtLineStart;
  std::mutex joinMutex;
  std::vector<char> done(taken, 0);
  std::size_t joined = 0;   // parts joined (or passed over once the body has ended)
  bool joining = false;     // a thread is joining parts
  bool ended = false;       // the body ended at a part: the parts after it are not joined
  std::exception_ptr joinError;
  // Joins part k; false when the body ends there.
  const auto join = [&](std::size_t k) {
    const TPartRead& part = read[k];
    if (part.Failed) {
      // Read on by blocks from the start of this part: that reading meets the fault again
      // and reports it as any read by blocks does.
      resumeAt = cuts[k];
      lineStart = k == 0 ? FAtLineStart : true;
      return false;
    }
    if (part.Plain) {
      FParted->Join(k, held);
      FDrained += held.size() + part.Bases;
      held = part.Pending;
    } else {
      held += part.Pending;
    }
    lineStart = part.EndedLine;
    if (part.Stop != TStep::Continue) {
      // Reading on by blocks finds the end right there: a title line or a Ctrl-Z.
      resumeAt = part.StopAt;
      lineStart = true;
      return false;
    }
    return true;
  };
  // Called by a thread that has read a part: joins every part ready in turn, unless another
  // thread is doing so (which then sees this one's part too).
  const auto joinReady = [&] {
    std::unique_lock lock(joinMutex);
    if (joining) return;
    joining = true;
    while (!ended && joined < taken && done[joined] != 0) {
      const std::size_t k = joined;
      lock.unlock();
      bool more = false;
      try {
        more = join(k);
      } catch (...) {
        lock.lock();
        joinError = std::current_exception();
        ended = true;
        break;
      }
      lock.lock();
      ++joined;
      ended = !more;
    }
    joining = false;
  };
  ParallelFor(taken, static_cast<std::size_t>(std::max(FThreads, 1)), [&](std::size_t k) {
    ReadPart(FFile, cuts[k], cuts[k + 1], k == 0 ? FAtLineStart : true, FSplit, *sinks[k], read[k]);
    {
      const std::scoped_lock lock(joinMutex);
      done[k] = 1;
    }
    joinReady();
  });
  if (joinError) std::rethrow_exception(joinError);
  if (!FFile.Seek(resumeAt)) return false;
  FPos = FEnd = 0;
  FAtLineStart = lineStart;
  FPending = std::move(held);
  return true;
}

}  // namespace dnasuite
