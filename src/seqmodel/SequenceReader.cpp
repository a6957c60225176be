#include "seqmodel/SequenceReader.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "BlockScan.h"

namespace dnasuite {

TSequenceReader::TSequenceReader(std::int64_t maxLength, bool splitRecords, bool readAhead)
    : FMaxLength(std::max<std::int64_t>(maxLength, 0)), FSplit(splitRecords), FReadAhead(readAhead) {}

bool TSequenceReader::Open(const std::string& path) {
  FAhead.reset();
  FPos = FEnd = 0;
  FHole = 0;
  FFileEnded = FAtLineStart = FStarted = FSkipPending = false;
  FPending.clear();
  FSniffer = TFastqSniffer();
  FFastq = false;
  FFirstLine = TFirstLine::Title;
  if (!FFile.Open(path)) return false;
  // A block no larger than a file of known size, left uncleared (each read fills what it
  // reports): a database given as thousands of small files would clear a quarter MB for each.
  const std::size_t wanted = BlockFor(FFile);
  if (FBlockSize < wanted) {
    FBlock = std::make_unique_for_overwrite<char[]>(wanted);
    FBlockSize = wanted;
  }
  // Decompressing takes as long as all the rest of reading: beside it, the caller's thread
  // only splits the text into records. A pipe is left to be read only as far as the records
  // need: a read ahead on it could wait for a writer long after the records are done with.
  if (FReadAhead && FFile.IsCompressed() && FFile.IsRegular()) {
    FAhead.emplace([this](char* buffer, std::size_t size) { return FFile.Read(buffer, size); }, FBlockSize,
                   kBlocksAhead);
    if (!FAhead->Running()) FAhead.reset();
  }
  return true;
}

bool TSequenceReader::Fill() {
  FPos = FEnd = 0;
  if (FFastq) return false;
  // A compressed file has no holes to pass over.
  FHole = FAhead ? 0 : FFile.SkipHole();
  if (FHole > 0) {
    // NULs: no line end, and no "@" or "+" where one is looked for.
    FSniffer.Feed(std::string_view("", 1));
    return true;
  }
  const std::ptrdiff_t got = FAhead ? FAhead->Next(FBlock) : FFile.Read(FBlock.get(), FBlockSize);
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
  // scan into would clear the rest of the block for each record, a quarter MB for each of a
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
std::string RefusalReason(TRecordStatus status, std::int64_t maxLength) {
  if (status == TRecordStatus::OutOfMemory) return "too large for the memory available";
  return "longer than " + std::to_string(maxLength) + " bases, the most one target may hold";
}

}  // namespace dnasuite
