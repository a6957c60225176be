// Line splitting, trimming, integer powers and the program's work path.
#pragma once

#include <cstddef>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite {

// Growable array of strings indexed from 0: the fields of a split line.
using TArrayData = std::vector<std::string>;

// Splits Line into fields at a one-character Delimiter. Empty raw fields produce no
// element; each field is trimmed of blanks (and stripped of inner blanks when
// removeSpace). The result is never empty: no field at all gives one empty string.
// A delimiter of any other length never splits.
TArrayData GetDataFromLine(std::string_view line, std::string_view delimiter, bool removeSpace);

// Moves the first field of line (up to the first character equal to the whole
// one-character delimiter) into data and removes it, with its delimiter, from line.
void ExtractDataFromLine(std::string_view character, std::string& line, std::string& data);

// line without leading and trailing blanks (the space character only).
std::string EliminateExtremeBlanks(std::string_view line);

// line with every blank removed.
std::string EliminateBlank(std::string_view line);

// The first word of a title line after its leading ">" (if any), words separated by blanks
// or tabs; empty when there is none.
std::string_view FirstTitleWord(std::string_view title);

// x to the power y in signed 32-bit arithmetic that wraps on overflow; y = 0 gives 1.
std::int32_t XExponenteY(std::int32_t x, std::uint8_t y);

// Directory of the running executable (its real location, links resolved), with the
// trailing separator. argv0 is the fallback when the system cannot tell.
std::string WorkPath(const char* argv0);

// Asks the system to back the whole 2 MB blocks of data..data+bytes with large pages once
// they are written (Linux; elsewhere, or for small blocks, nothing): a chromosome-sized
// buffer is then mapped in a few hundred steps instead of tens of thousands. Call it on
// memory not yet written; the contents are never changed.
void AdviseLargePages(const void* data, std::size_t bytes);

// Writes the whole of text to the open descriptor fd, resuming after short writes and
// interrupted calls. Returns 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view text);

}  // namespace dnasuite
