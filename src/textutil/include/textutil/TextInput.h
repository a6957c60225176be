// Reading text input files: the one reader behind every input of the suite.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite {

// An input file opened for reading in large blocks. Move-only; closes on destruction.
// Open fails for a missing, unreadable or non-regular file (a directory, say), with the
// reason in Error().
// A gzip-compressed file (one whose first two bytes are 1f 8b, whatever its name) reads as
// its decompressed text; several gzip members one after another read as one text. Damaged or
// cut-short compressed data is a read error.
class TInputFile {
 public:
  TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;
  TInputFile(TInputFile&& other) noexcept;
  TInputFile& operator=(TInputFile&& other) noexcept;
  ~TInputFile();

  // Opens path; false (with Error() set) when it cannot be read.
  bool Open(const std::string& path);
  // Opens the process's standard input (a duplicate of it: closing this file leaves it open).
  bool OpenStandardInput();
  // Reads up to size bytes into buffer. Returns the count read, 0 at the end of the
  // file, or -1 on a read error (Error() tells why).
  std::ptrdiff_t Read(char* buffer, std::size_t size);
  bool IsOpen() const { return FHandle >= 0; }
  // True when the file is gzip-compressed and Read hands out its decompressed text.
  bool IsCompressed() const { return FInflater != nullptr; }
  // True for a regular file (not a pipe or a device).
  bool IsRegular() const { return FRegular; }
  // Size in bytes reported when the file was opened, holes of a sparse file left out (0 for
  // pipes and devices). For a
  // compressed file, an estimate of the decompressed size taken from its trailer (or 0): a
  // hint for reserving memory, never a promise.
  std::size_t SizeHint() const { return FSizeHint; }
  // When the next bytes of a plain regular file are a hole of a sparse file (bytes the
  // file system does not store, which read as NUL), moves past them and returns how many
  // there were; else 0, the position unchanged. Lets a caller pass terabytes of NULs
  // without reading them. Always 0 for compressed files, pipes and devices.
  std::uint64_t SkipHole();
  const std::string& Error() const { return FError; }

  // Reading at a place, for a plain (uncompressed) regular file only: several threads may
  // each read their own part of it at once.
  bool Seekable() const { return FHandle >= 0 && FRegular && !FInflater; }
  // The byte offset the next Read starts at; -1 when not Seekable().
  std::int64_t Offset() const;
  // Moves to offset; false (Error() set) when not Seekable() or the move fails.
  bool Seek(std::int64_t offset);
  // The file's size now (it may have changed since it was opened); -1 when not Seekable().
  std::int64_t CurrentSize() const;
  // Reads up to size bytes from offset on, leaving the position of Read alone: the count
  // read, 0 at the end, -1 on an error (*error then says why). Safe to call from several
  // threads at once.
  std::ptrdiff_t ReadAt(char* buffer, std::size_t size, std::int64_t offset, std::string* error) const;

 private:
  struct TInflater;  // zlib's state, kept out of this header

  bool Attach(int handle);
  void Close();
  std::ptrdiff_t ReadRaw(void* buffer, std::size_t size);
  std::ptrdiff_t ReadPlain(char* buffer, std::size_t size);
  std::ptrdiff_t ReadCompressed(char* buffer, std::size_t size);

  int FHandle = -1;
  std::size_t FSizeHint = 0;
  bool FRegular = false;       // a regular file
  bool FMayHaveHoles = false;  // a regular file storing fewer bytes than its size: holes are looked for
  std::string FError;
  // The first bytes of a plain file (all of a small regular one), read at Open to recognise
  // the format and handed out by the first Reads: FPeek[FPeekAt, FPeekEnd) is still to come.
  std::vector<char> FPeek;
  std::size_t FPeekAt = 0;
  std::size_t FPeekEnd = 0;
  bool FAtEnd = false;  // the read at Open reached the end: once FPeek is handed out, nothing follows
  std::unique_ptr<TInflater> FInflater;  // set for a compressed file only
};

// The UTF-8 byte-order mark that may open a text file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The whole content of a text file, up to (not including) its first Ctrl-Z (code 26), without
// a UTF-8 byte-order mark at its start. nullopt when the file cannot be opened or read; *reason then says why.
std::optional<std::string> ReadTextFile(const std::string& path, std::string* reason = nullptr);

// Splits text into lines: a line ends at LF, CR, or CR LF; the line end is not part of
// the line. A last line without a line end still counts; text that ends with a line
// end has no empty line after it. The views point into text, which must outlive them.
class TLineSplitter {
 public:
  explicit TLineSplitter(std::string_view text) : FText(text) {}
  // Gives the next line; false when the text is exhausted.
  bool Next(std::string_view& line);

 private:
  std::string_view FText;
  std::size_t FPos = 0;
};

}  // namespace dnasuite
