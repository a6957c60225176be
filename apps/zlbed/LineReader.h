// Reading an input file line by line without holding it whole in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textutil/TextInput.h"

namespace dnasuite {

// Lines of an open TInputFile, read in large blocks: a line ends at LF, CR or CR LF (also
// when the CR and the LF arrive in different blocks), and a Ctrl-Z ends the text, as for
// every text input of the suite. The file must outlive the reader.
class TLineReader {
 public:
  explicit TLineReader(TInputFile& file) : FFile(file) {}

  // The next line, without its line end; the view lives until the next call. False at the
  // end of the text, and on a read error (Failed() then tells, and FileError() why).
  bool Next(std::string_view& line);
  // 1-based number of the line last handed out (0 before the first).
  std::int64_t LineNumber() const { return FLineNumber; }
  bool Failed() const { return FFailed; }
  const std::string& FileError() const { return FFile.Error(); }

 private:
  bool Fill();

  TInputFile& FFile;
  std::string FBuffer;
  std::size_t FPos = 0;     // start of the next line in FBuffer
  std::size_t FSearch = 0;  // FBuffer before this holds no line end after FPos
  bool FEnded = false;
  bool FFailed = false;
  std::int64_t FLineNumber = 0;
};

}  // namespace dnasuite
