// Standard input of the dialogue: the answers to the prompts and any text typed in place of a file.
#pragma once

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>

namespace dnasuite {

// The input stream could not be read (a closed descriptor, a folder as standard input); the
// message says why.
class TConsoleReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads everything the dialogue takes from one input stream, through its buffer, so that
// answers and texts piped in one after another are taken in order. A line ends at LF, CR or
// CR LF, also when the LF arrives with the next read. The end of input is final for a pipe or
// a file; at a terminal, input may go on after an end-of-file key. Every read throws
// TConsoleReadError when the stream cannot be read.
class TConsoleInput {
 public:
  explicit TConsoleInput(std::istream& in) : FIn(in) {}

  // One answer line without its line end; nullopt when the input ends before any character.
  std::optional<std::string> ReadLine();
  // The first character of the next line, the rest of which is discarded: a whole UTF-8
  // character (1 to 4 bytes) when the line is valid UTF-8, else its first byte. An empty line
  // gives the character that ended it (LF or CR). nullopt at the end of input.
  std::optional<std::string> ReadCharacter();
  // A text typed in place of a file: everything up to the first Ctrl-Z (code 26) or the end of
  // input. The Ctrl-Z and the rest of its line are not part of the text and are discarded.
  std::string ReadText();

 private:
  // Reads a line into line; returns the byte that ended it ('\n' or '\r'), or EOF.
  int ReadLineInto(std::string& line);
  void SkipPendingLf();
  // The buffer's sbumpc and sgetc, with a read failure turned into TConsoleReadError.
  int Take();
  int Look();

  std::istream& FIn;
  bool FAfterCr = false;  // the last line ended with CR: an LF right after it belongs to it
};

}  // namespace dnasuite
