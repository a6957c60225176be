#include "seqmodel/SequenceReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "concurrency/ParallelFor.h"

namespace dnasuite {

namespace {

constexpr char kCtrlZ = 26;

// How a record's body treats each byte.
enum class TCharKind : std::uint8_t { Plain, Blank, LineEnd, EndOfFile };

struct TLoadTables {
  std::array<TCharKind, 256> Kind{};
  std::array<char, 256> Upper{};
};

constexpr TLoadTables MakeLoadTables() {
  TLoadTables tables;
  for (int c = 0; c < 256; ++c) {
    tables.Kind[c] = TCharKind::Plain;
    tables.Upper[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  tables.Kind[' '] = TCharKind::Blank;
  tables.Kind['\t'] = TCharKind::Blank;
  tables.Kind['\r'] = TCharKind::LineEnd;
  tables.Kind['\n'] = TCharKind::LineEnd;
  tables.Kind[static_cast<unsigned char>(kCtrlZ)] = TCharKind::EndOfFile;
  return tables;
}

constexpr TLoadTables kLoad = MakeLoadTables();

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The offset in data[0, count) of the first byte that ends a record's body: a ">" at the start
// of a line, or a Ctrl-Z; count when there is none. atLineStart tells whether data[0] starts a
// line; when count is returned it is updated for the byte after the block. Both bytes are rare
// in sequence text, so memchr does the scanning.
std::size_t FindBodyEnd(const char* data, std::size_t count, bool& atLineStart) {
  const void* ctrlZ = std::memchr(data, kCtrlZ, count);
  const std::size_t limit = ctrlZ ? static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - data) : count;
  std::size_t from = 0;
  while (from < limit) {
    const void* found = std::memchr(data + from, '>', limit - from);
    if (found == nullptr) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    if (at == 0 ? atLineStart : IsLineEnd(data[at - 1])) return at;
    from = at + 1;
  }
  if (limit > 0) atLineStart = IsLineEnd(data[limit - 1]);
  return limit;
}

struct TScan {
  TSequenceReader::TStep Step;
  std::size_t Stop;  // where a RecordEnd's title starts
};

// The byte-by-byte rule of ScanBlock over data[from, to); nullopt when the stretch ends
// without ending the record's body.
std::optional<TScan> ScanBytes(const char* data, std::size_t from, std::size_t to, std::size_t count, bool split,
                               char*& out, std::string& pending) {
  for (std::size_t i = from; i < to; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    switch (kLoad.Kind[c]) {
      case TCharKind::Plain:
        if (!pending.empty()) {
          out = std::copy(pending.begin(), pending.end(), out);
          pending.clear();
        }
        *out++ = kLoad.Upper[c];
        break;
      case TCharKind::Blank:
        pending.push_back(static_cast<char>(c));
        break;
      case TCharKind::LineEnd:
        if (split && i + 1 < count && data[i + 1] == '>') return TScan{TSequenceReader::TStep::RecordEnd, i + 1};
        break;
      case TCharKind::EndOfFile:
        return TScan{TSequenceReader::TStep::FileEnd, i};
    }
  }
  return std::nullopt;
}

// Copies line[0, count) to out upper-cased when it holds plain characters only; false (out
// then holds nothing meaningful: the caller rewrites it) when it holds a blank, a CR or a
// Ctrl-Z. Sixteen characters a step where the processor has the instructions for it.
bool CopyPlainLine(const char* line, std::size_t count, char* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
  const __m128i lowA = _mm_set1_epi8('a');
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  // c - 'a' < 26 as unsigned bytes, compared signed after flipping the top bit.
  const __m128i lowSpan = _mm_set1_epi8(static_cast<char>(26 ^ 0x80));
  const __m128i caseBit = _mm_set1_epi8(0x20);
  __m128i special = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    special = _mm_or_si128(special, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                                                 _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, ctrlZ))));
    const __m128i lower = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(v, lowA), flip), lowSpan);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(v, _mm_and_si128(lower, caseBit)));
  }
  if (_mm_movemask_epi8(special) != 0) return false;
#endif
  unsigned found = 0;
  for (; i < count; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    found |= static_cast<unsigned>((c == ' ') | (c == '\t') | (c == '\r') | (c == kCtrlZ));
    out[i] = static_cast<char>(c - (static_cast<unsigned char>(c - 'a') < 26 ? 'a' - 'A' : 0));
  }
  return found == 0;
}

// Appends the sequence text of data[0, count) at out (room for count more bytes plus pending
// is there), holding spaces and tabs back in pending until a plain character follows, so white
// space before a title or the end never enters the sequence. A record ends at a ">" right after
// a line end (a line starts there), or at data[0] when titleAtStart. Sequence lines are taken
// whole (the next LF found by memchr, the line copied in one pass); a line holding anything
// else than plain characters and its line end goes byte by byte.
TScan ScanBlock(const char* data, std::size_t count, bool titleAtStart, bool split, char*& out,
                std::string& pending) {
  if (titleAtStart && count > 0 && data[0] == '>') return {TSequenceReader::TStep::RecordEnd, 0};
  for (std::size_t i = 0; i < count;) {
    const void* lf = std::memchr(data + i, '\n', count - i);
    const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : count;
    // A CR right before the LF is a line end too.
    const std::size_t text = end > i && data[end - 1] == '\r' ? end - 1 : end;
    if (text > i && CopyPlainLine(data + i, text - i, out + pending.size())) {
      // Blanks held back are bases now that a plain character follows them.
      out = std::copy(pending.begin(), pending.end(), out);
      pending.clear();
      out += text - i;
      i = text;
    }
    const std::size_t to = lf ? end + 1 : count;
    if (const std::optional<TScan> scan = ScanBytes(data, i, to, count, split, out, pending)) return *scan;
    i = to;
  }
  return {TSequenceReader::TStep::Continue, count};
}

// The block to read file by: a quarter MB, or less for a smaller file of known size.
std::size_t BlockFor(const TInputFile& file) {
  const std::size_t size = file.SizeHint();
  return size == 0 ? TSequenceReader::kReadBlock
                   : std::clamp<std::size_t>(size + 1, std::size_t{4096}, TSequenceReader::kReadBlock);
}

}  // namespace

bool TFastqSniffer::Feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size() && !FDecided;) {
    const char c = bytes[i];
    if (c == kCtrlZ) {
      Decide(false);
      break;
    }
    switch (FState) {
      case TState::Mark:
        // A byte-order mark, whole, may stand before the first line; part of one is text.
        if (c == kUtf8ByteOrderMark[FMarked]) {
          ++i;
          if (++FMarked == kUtf8ByteOrderMark.size()) FState = TState::First;
        } else if (FMarked > 0) {
          Decide(false);
        } else {
          FState = TState::First;
        }
        break;
      case TState::First:
        if (c != '@') {
          Decide(false);
        } else {
          FState = TState::Line;
          ++i;
        }
        break;
      case TState::Line: {
        const std::size_t end = bytes.find_first_of(std::string_view("\r\n\x1a", 3), i);
        if (end == std::string_view::npos) return false;
        i = end;
        if (bytes[end] == kCtrlZ) continue;
        ++i;
        if (bytes[end] == '\r') {
          FState = TState::AfterCr;
        } else {
          ++FLine;
          FState = TState::LineStart;
        }
        break;
      }
      case TState::AfterCr:
        if (c == '\n') ++i;  // CR LF is one line end
        ++FLine;
        FState = TState::LineStart;
        break;
      case TState::LineStart:
        if (FLine == 3) {
          Decide(c == '+');
        } else {
          FState = TState::Line;
        }
        break;
    }
  }
  return FDecided;
}

TSequenceReader::TSequenceReader(std::int64_t maxLength, bool splitRecords)
    : FMaxLength(std::max<std::int64_t>(maxLength, 0)), FSplit(splitRecords) {}

bool TSequenceReader::Open(const std::string& path) {
  FPos = FEnd = 0;
  FHole = 0;
  FFileEnded = FAtLineStart = FStarted = FSkipPending = false;
  FPending.clear();
  FSniffer = TFastqSniffer();
  FFastq = false;
  FFirstLine = TFirstLine::Title;
  if (!FFile.Open(path)) return false;
  // A block no larger than a file of known size, left uncleared (each read fills what it
  // reports): a database given as thousands of small files cleared a quarter MB for each.
  const std::size_t wanted = BlockFor(FFile);
  if (FBlockSize < wanted) {
    FBlock = std::make_unique_for_overwrite<char[]>(wanted);
    FBlockSize = wanted;
  }
  return true;
}

bool TSequenceReader::Fill() {
  FPos = FEnd = 0;
  if (FFastq) return false;
  FHole = FFile.SkipHole();
  if (FHole > 0) {
    // NULs: no line end, and no "@" or "+" where one is looked for.
    FSniffer.Feed(std::string_view("", 1));
    return true;
  }
  const std::ptrdiff_t got = FFile.Read(FBlock.get(), FBlockSize);
  if (got < 0) return false;
  FEnd = static_cast<std::size_t>(got);
  if (got == 0) FFileEnded = true;
  if (!FSniffer.Decided()) {
    if (got == 0)
      FSniffer.End();
    else if (FSniffer.Feed(std::string_view(FBlock.get(), FEnd)) && FSniffer.Fastq()) {
      // Reads and qualities would make one long record of nonsense: nothing is handed out.
      FFastq = true;
      FEnd = 0;
      return false;
    }
  }
  return true;
}

const std::string& TSequenceReader::Error() const {
  static const std::string fastq(kFastqReason);
  return FFastq ? fastq : FFile.Error();
}

bool TSequenceReader::MoreRecords() {
  if (!FFile.IsOpen() || FFastq) return false;
  if (!FStarted) return true;
  if (FSkipPending) {
    FSkipPending = false;
    if (!SkipRecord()) return false;
  }
  // A record ends at the next title's ">" or at the end of the file.
  return !FFileEnded;
}

TRecordStatus TSequenceReader::ReadRecord(std::string& title, std::string& sequence) {
  if (FFastq) return TRecordStatus::Fastq;
  if (!FFile.IsOpen()) return TRecordStatus::ReadError;
  if (FSkipPending) {
    FSkipPending = false;
    if (!SkipRecord()) return FFastq ? TRecordStatus::Fastq : TRecordStatus::ReadError;
  }
  if (FStarted && FFileEnded) return TRecordStatus::End;
  const bool first = !FStarted;
  FStarted = true;
  TRecordStatus status = ReadTitle(title);
  if (first && status == TRecordStatus::Read) {
    // An editor's byte-order mark is no part of the title (nor of what it begins with).
    if (title.starts_with(kUtf8ByteOrderMark)) title.erase(0, kUtf8ByteOrderMark.size());
    FFirstLine = title.starts_with('>')           ? TFirstLine::Title
                 : !title.empty()                 ? TFirstLine::Other
                 : FAtLineStart ? TFirstLine::Blank : TFirstLine::Title;
  }
  if (status == TRecordStatus::Read) status = ReadBody(sequence);
  if (FFastq) return TRecordStatus::Fastq;
  if (status == TRecordStatus::TooLong || status == TRecordStatus::OutOfMemory) {
    FPending.clear();
    FPending.shrink_to_fit();
    FSkipPending = true;
  }
  return status;
}

TRecordStatus TSequenceReader::Next(std::string& title, TBaseSink& bases, std::int32_t threads) {
  if (std::string* text = bases.Text()) return ReadRecord(title, *text);
  FSink = &bases;
  FParted = bases.Parts();
  FThreads = FParted != nullptr ? threads : 1;
  FPiece.clear();
  TRecordStatus status = TRecordStatus::ReadError;
  try {
    status = ReadRecord(title, FPiece);
  } catch (...) {
    FSink = nullptr;
    FParted = nullptr;
    FThreads = 1;
    throw;
  }
  FSink = nullptr;
  FParted = nullptr;
  FThreads = 1;
  FPiece.clear();
  return status;
}

namespace {

// Shortest rest of a file worth reading in parts: below it, starting threads costs more than
// they save (a database of short records is read by blocks).
constexpr std::int64_t kMinPartedBody = std::int64_t{16} << 20;
// Shortest part a thread takes.
constexpr std::int64_t kMinPart = std::int64_t{4} << 20;
// Parts per thread: the threads take them in turn, so a thread on a core slowed by other
// work (two threads of one file ran 0.07 s and 0.13 s on the same machine) reads fewer.
constexpr std::int64_t kPartsPerThread = 4;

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
  // join moves a part's bases into place: done at the end, the moves held up the threads).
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
      // and reports it as it always does.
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

void TSequenceReader::Drain(std::string& sequence, std::size_t start) {
  if (FSink == nullptr || sequence.size() <= start) return;
  FSink->Append(std::string_view(sequence).substr(start));
  FDrained += sequence.size() - start;
  sequence.resize(start);
}

TRecordStatus TSequenceReader::ReadTitle(std::string& title) {
  std::string text;
  FAtLineStart = false;
  try {
    for (;;) {
      if (FHole > 0) {
        // NULs in a title line: nothing but their count needs checking.
        if (static_cast<std::uint64_t>(FMaxLength) - text.size() < FHole) return TRecordStatus::TooLong;
        text.append(static_cast<std::size_t>(FHole), '\0');
        FHole = 0;
        continue;
      }
      if (FPos == FEnd) {
        if (FFileEnded) break;
        if (!Fill()) return TRecordStatus::ReadError;
        continue;
      }
      const std::string_view block(FBlock.get() + FPos, FEnd - FPos);
      const std::size_t end = block.find_first_of(std::string_view("\r\n\x1a", 3));
      const std::size_t piece = std::min(end, block.size());
      if (static_cast<std::size_t>(FMaxLength) - text.size() < piece) return TRecordStatus::TooLong;
      text.append(block.substr(0, piece));
      FPos += piece;
      if (end == std::string_view::npos) continue;
      // The line end (CR, LF, or a CR LF whose LF the body drops) closes the title.
      ++FPos;
      if (block[end] == kCtrlZ) {
        FFileEnded = true;
        FPos = FEnd;
      } else {
        FAtLineStart = true;
      }
      break;
    }
  } catch (const std::bad_alloc&) {
    return TRecordStatus::OutOfMemory;
  }
  title = std::move(text);
  return TRecordStatus::Read;
}

TSequenceReader::TStep TSequenceReader::AppendBlock(std::string& sequence, std::size_t start) {
  const char* data = FBlock.get() + FPos;
  const std::size_t count = FEnd - FPos;
  // Worst case every byte (and every held blank) lands in the sequence. They go through a
  // buffer of the reader's first, left uncleared: growing the sequence by a whole block to
  // scan into cleared the rest of the block for each record, a quarter MB for each of a
  // database's 1.5 kb records.
  const std::size_t room = FPending.size() + count;
  try {
    if (FScanRoom < room) {
      FScan = std::make_unique_for_overwrite<char[]>(room);
      FScanRoom = room;
    }
  } catch (const std::bad_alloc&) {
    return TStep::OutOfMemory;
  }
  char* out = FScan.get();
  const TScan scan = ScanBlock(data, count, FSplit && FAtLineStart, FSplit, out, FPending);
  try {
    sequence.append(FScan.get(), static_cast<std::size_t>(out - FScan.get()));
  } catch (const std::bad_alloc&) {
    return TStep::OutOfMemory;
  }
  const TStep step = scan.Step;
  if (step == TStep::FileEnd) {
    FFileEnded = true;
    FPos = FEnd;
  } else {
    FPos += scan.Stop;
    // The ">" of a RecordEnd starts a line; after a whole block, whether its last byte ended one.
    FAtLineStart = step == TStep::RecordEnd || (count > 0 && IsLineEnd(data[count - 1]));
  }
  // Blanks held back are bases only when a plain character follows; a run of more of them
  // than the limit is not worth holding in memory to find out.
  const auto limit = static_cast<std::uint64_t>(FMaxLength);
  if (FDrained + (sequence.size() - start) > limit || (step == TStep::Continue && FPending.size() > limit))
    return TStep::TooLong;
  return step;
}

TRecordStatus TSequenceReader::ReadBody(std::string& sequence) {
  const std::size_t start = sequence.size();
  FPending.clear();
  FDrained = 0;
  TRecordStatus refusal = TRecordStatus::TooLong;
  bool refused = false;
  try {
    ReadBodyInParts();
  } catch (const std::bad_alloc&) {
    refusal = TRecordStatus::OutOfMemory;
    refused = true;
  }
  while (!refused) {
    if (FHole > 0) {
      // A hole reads as NULs, plain characters of the sequence: one that alone passes the
      // limit is refused without a byte of it in memory.
      const std::uint64_t length = FDrained + (sequence.size() - start) + FPending.size();
      if (static_cast<std::uint64_t>(FMaxLength) - std::min<std::uint64_t>(length, FMaxLength) < FHole) {
        refused = true;
        break;
      }
      try {
        sequence.append(FPending);
        if (FSink == nullptr) {
          sequence.append(static_cast<std::size_t>(FHole), '\0');
        } else {
          // To a sink a piece at a time: a hole may be far longer than a block.
          for (std::uint64_t left = FHole; left > 0;) {
            const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadBlock));
            sequence.append(piece, '\0');
            Drain(sequence, start);
            left -= piece;
          }
        }
      } catch (const std::bad_alloc&) {
        refusal = TRecordStatus::OutOfMemory;
        refused = true;
        break;
      }
      FPending.clear();
      FHole = 0;
      FAtLineStart = false;
      continue;
    }
    if (FPos == FEnd) {
      if (FFileEnded) break;
      if (!Fill()) {
        FPending.clear();
        return TRecordStatus::ReadError;
      }
      continue;
    }
    TStep step = AppendBlock(sequence, start);
    if (step != TStep::TooLong && step != TStep::OutOfMemory) {
      try {
        Drain(sequence, start);
      } catch (const std::bad_alloc&) {
        step = TStep::OutOfMemory;
      }
    }
    if (step == TStep::TooLong || step == TStep::OutOfMemory) {
      if (step == TStep::OutOfMemory) refusal = TRecordStatus::OutOfMemory;
      refused = true;
    } else if (step != TStep::Continue) {
      break;
    }
  }
  FPending.clear();
  if (!refused) return TRecordStatus::Read;
  sequence.resize(start);
  sequence.shrink_to_fit();
  return refusal;
}

bool TSequenceReader::SkipRecord() {
  FHole = 0;
  if (!FSplit) {
    // The one record was the whole file.
    FFileEnded = true;
    FPos = FEnd;
    return true;
  }
  for (;;) {
    if (FHole > 0) {
      FHole = 0;
      FAtLineStart = false;
    }
    if (FPos == FEnd) {
      if (FFileEnded) return true;
      if (!Fill()) return false;
      continue;
    }
    const char* data = FBlock.get() + FPos;
    const std::size_t at = FindBodyEnd(data, FEnd - FPos, FAtLineStart);
    if (at == FEnd - FPos) {
      FPos = FEnd;
      continue;
    }
    if (data[at] == kCtrlZ) {
      FFileEnded = true;
      FPos = FEnd;
    } else {
      FPos += at;  // on the ">" of the next title
    }
    return true;
  }
}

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

// The records of file, read block by block from where it stands (its start).
std::optional<std::int64_t> CountByBlocks(TInputFile& file, std::string* reason) {
  const std::size_t blockSize = BlockFor(file);
  const auto block = std::make_unique_for_overwrite<char[]>(blockSize);
  std::int64_t records = 1;
  bool atLineStart = false;  // the first line is a title whatever it begins with
  TFastqSniffer sniffer;     // a FASTQ file has no records to count
  for (;;) {
    if (file.SkipHole() > 0) {
      atLineStart = false;  // NULs only: no line end, no title
      sniffer.Feed(std::string_view("", 1));
      continue;
    }
    const std::ptrdiff_t got = file.Read(block.get(), blockSize);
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

std::string RefusalReason(TRecordStatus status, std::int64_t maxLength) {
  if (status == TRecordStatus::OutOfMemory) return "too large for the memory available";
  return "longer than " + std::to_string(maxLength) + " bases, the most one target may hold";
}

std::optional<std::int64_t> CountRecords(const std::string& path, std::string* reason, std::int32_t threads) {
  TInputFile file;
  if (!file.Open(path)) {
    if (reason) *reason = file.Error();
    return std::nullopt;
  }
  if (const std::optional<std::int64_t> counted = CountInParts(file, threads)) return counted;
  return CountByBlocks(file, reason);
}

std::optional<std::int64_t> CountRecords(const std::string& path, std::string* reason) {
  return CountRecords(path, reason, 1);
}

}  // namespace dnasuite
