// Reading target sequence files record by record, streamed in blocks, within a length limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "concurrency/ReadAhead.h"
#include "seqmodel/DNAClass.h"
#include "seqmodel/FastqSniffer.h"
#include "seqmodel/RecordCount.h"
#include "textutil/TextInput.h"

namespace dnasuite {

// What TSequenceReader::Next found.
enum class TRecordStatus : std::uint8_t {
  Read,         // a whole record
  TooLong,      // its title or sequence is longer than the reader's limit
  OutOfMemory,  // its title or sequence could not be held in memory
  ReadError,    // the file could not be read on (Error() says why); no record follows
  End,          // no record is left
  Fastq,        // the file is FASTQ, not FASTA (Error() says so): nothing of it is read as records
};

// How the first line of a file reads as its first record's title.
enum class TFirstLine : std::uint8_t {
  Title,  // it begins with ">" (or there is none: an empty file, or it is not read yet)
  Blank,  // it is empty: the first record has no title, and no bases when a title follows
  Other,  // it holds text without a leading ">": that text is a title, not bases
};

class TPartedSink;

// Takes a record's sequence a piece at a time, as the reader produces it (a chromosome can be
// packed as it is read), or whole into a string (TTextSink).
class TBaseSink {
 public:
  virtual ~TBaseSink() = default;
  // The next characters of the sequence; may throw std::bad_alloc.
  virtual void Append(std::string_view bases) = 0;
  // The string the sink appends to, when it is one: the reader then writes the bases
  // straight into it instead of handing them over a piece at a time.
  virtual std::string* Text() { return nullptr; }
  // The sink as one that also takes parts read side by side, when it is one.
  virtual TPartedSink* Parts() { return nullptr; }
};

// The sequence appended to a string.
class TTextSink final : public TBaseSink {
 public:
  explicit TTextSink(std::string& text) : FText(text) {}
  void Append(std::string_view bases) override { FText.append(bases); }
  std::string* Text() override { return &FText; }

 private:
  std::string& FText;
};

// A destination for a record's sequence that can also take it in parts read side by side:
// part k's pieces go to Part(k), in order; Join(k, gap) then adds gap (blanks between parts
// that turned out to be bases) and part k to the sequence, part after part.
class TPartedSink : public TBaseSink {
 public:
  // Called for every part (of about `bytes` bytes of text) before any is read; the parts are
  // filled by as many threads. Part 0 directly follows what the sequence holds already.
  virtual TBaseSink& Part(std::size_t k, std::int64_t bytes) = 0;
  virtual void Join(std::size_t k, std::string_view gap) = 0;
  TPartedSink* Parts() override { return this; }
};

// Reads a FASTA-style file one record at a time, a block of kReadBlock bytes after another,
// straight into the caller's sequence. The first line is the first record's title, whatever it
// holds; with splitRecords every later line that begins with ">" starts a new record (its
// title), else the whole rest of the file is the one record's sequence. A record's sequence is
// its text with line ends dropped and a to z upper-cased; spaces and tabs inside it stay, those
// before the next title or the end do not; a Ctrl-Z ends the file. A record whose title or
// sequence exceeds maxLength characters, or cannot be held in memory, is given up as soon as
// that shows (its text is released, never loaded whole) and the reader moves on to the next
// record. Holes of a sparse file are passed over without reading them (they count as NULs).
// A UTF-8 byte-order mark at the start of the text is no part of the first title. A FASTQ file
// (its first line begins with "@" and its third with "+", after such a mark) is refused as soon
// as its first lines show it: Next gives Fastq, never a record made of reads and qualities.
// With readAhead, a compressed regular file is decompressed on a thread of its own, a few blocks
// ahead of the records being read (what they hold is the same).
class TSequenceReader {
 public:
  static constexpr std::size_t kReadBlock = std::size_t{1} << 18;
  // Blocks decompressed ahead at most: a couple of MB of text in flight.
  static constexpr std::size_t kBlocksAhead = 8;

  explicit TSequenceReader(std::int64_t maxLength = kMaxTargetLength, bool splitRecords = true,
                           bool readAhead = false);

  // Opens path; false (with Error() set) when it cannot be read.
  bool Open(const std::string& path);
  // The next record. Fastq: as for ReadError (no record is whole), and every later call gives
  // Fastq too. Read: title holds its title line exactly as read (without the line end)
  // and its bases have gone to bases. TooLong or OutOfMemory: title holds the record's title
  // when that was read whole, else is unchanged; a string sink (TTextSink) holds what it held
  // before the call, another sink has had pieces that are not the record's whole sequence,
  // and the caller drops them. ReadError: title is set when it was read whole, and the bases
  // read before the fault have gone to bases. End: nothing changes.
  // A sink that takes parts (TPartedSink) has a long record of a plain regular file read by
  // up to `threads` threads at once, each taking a stretch of lines (what reaches bases is
  // the same); other sinks take it block by block.
  TRecordStatus Next(std::string& title, TBaseSink& bases, std::int32_t threads = 1);
  // Why the file cannot be read (the system's reason), or that it is FASTQ.
  const std::string& Error() const;
  // Once the first record is read (whatever its status), how the file's first line reads.
  TFirstLine FirstLine() const { return FFirstLine; }
  // After a record: whether the file holds another one (a record given up part way is first
  // passed over). False at the end, after a read error or for a FASTQ file.
  bool MoreRecords();
  std::int64_t MaxLength() const { return FMaxLength; }
  // Bytes the file holds (see TInputFile::SizeHint): enough to reserve for its sequences.
  std::size_t SizeHint() const { return FFile.SizeHint(); }

  // How a block of a record's body ended (for the reader's own scanning).
  enum class TStep : std::uint8_t { Continue, RecordEnd, FileEnd, TooLong, OutOfMemory };

 private:
  bool Fill();  // false on a read error; an empty block at the end of the file
  TRecordStatus ReadTitle(std::string& title);
  TRecordStatus ReadBody(std::string& sequence);
  // The record into sequence, or through FSink when one is set (sequence then holds a piece).
  TRecordStatus ReadRecord(std::string& title, std::string& sequence);
  // Reads the rest of the file side by side into FParted's parts and joins them up to where
  // the record ends; the reader is then left where reading on by blocks finds that end (or
  // the first fault). False when the record is not worth it or cannot be read that way.
  bool ReadBodyInParts();
  // Hands what sequence holds from start on to FSink, when there is one, and takes it out.
  void Drain(std::string& sequence, std::size_t start);
  bool SkipRecord();  // to the next title line or the end; false on a read error
  TStep AppendBlock(std::string& sequence, std::size_t start);

  std::int64_t FMaxLength;
  bool FSplit;
  TInputFile FFile;
  std::unique_ptr<char[]> FBlock;  // FBlockSize bytes, as many as the open file needs
  std::size_t FBlockSize = 0;
  std::unique_ptr<char[]> FScan;  // FScanRoom bytes: a block's characters as scanned
  std::size_t FScanRoom = 0;
  std::size_t FPos = 0;
  std::size_t FEnd = 0;
  std::uint64_t FHole = 0;    // NULs of a sparse-file hole not yet consumed
  bool FFileEnded = false;    // the end of the file or a Ctrl-Z was reached
  bool FAtLineStart = false;  // the byte before FPos ended a line
  bool FStarted = false;      // the first record was handed out
  bool FSkipPending = false;  // the last record was given up part way: skip its rest first
  std::string FPending;       // spaces and tabs seen since the last plain character
  TBaseSink* FSink = nullptr;  // where the record being read goes, when not to a string
  std::uint64_t FDrained = 0;  // characters of the record handed to FSink so far
  std::string FPiece;          // the piece of a record on its way to FSink
  TPartedSink* FParted = nullptr;  // FSink, when it takes parts
  std::int32_t FThreads = 1;       // threads that may read a record's parts
  TFastqSniffer FSniffer;          // looks at the text's first lines as blocks are read
  bool FFastq = false;             // the sniffer found FASTQ: the file is read no further
  TFirstLine FFirstLine = TFirstLine::Title;
  bool FReadAhead = false;
  // The file's blocks, decompressed ahead on a thread of their own; while it is set, FFile
  // is read by that thread only. Last: stopped before the file closes.
  std::optional<TReadAhead> FAhead;
};

// Why a record of status TooLong or OutOfMemory was given up, for a message ("longer than ...").
std::string RefusalReason(TRecordStatus status, std::int64_t maxLength);

}  // namespace dnasuite
