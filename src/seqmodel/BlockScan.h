// Scanning a block of a target file's bytes: where a record's body ends, and the sequence text
// it holds. Shared by the record reader, the reading in parts and the record counters.
#pragma once

#include <cstddef>
#include <string>

#include "seqmodel/SequenceReader.h"
#include "textutil/TextInput.h"

namespace dnasuite {

inline constexpr char kCtrlZ = 26;

inline bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The offset in data[0, count) of the first byte that ends a record's body: a ">" at the start
// of a line, or a Ctrl-Z; count when there is none. atLineStart tells whether data[0] starts a
// line; when count is returned it is updated for the byte after the block. Both bytes are rare
// in sequence text, so memchr does the scanning.
std::size_t FindBodyEnd(const char* data, std::size_t count, bool& atLineStart);

struct TScan {
  TSequenceReader::TStep Step;
  std::size_t Stop;  // where a RecordEnd's title starts
};

// Appends the sequence text of data[0, count) at out (room for count more bytes plus pending
// is there), holding spaces and tabs back in pending until a plain character follows, so white
// space before a title or the end never enters the sequence. A record ends at a ">" right after
// a line end (a line starts there), or at data[0] when titleAtStart. Sequence lines are taken
// whole (the next LF found by memchr, the line copied in one pass); a line holding anything
// else than plain characters and its line end goes byte by byte.
TScan ScanBlock(const char* data, std::size_t count, bool titleAtStart, bool split, char*& out,
                std::string& pending);

// The block to read file by: a quarter MB, or less for a smaller file of known size.
std::size_t BlockFor(const TInputFile& file);

}  // namespace dnasuite
