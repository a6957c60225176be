#include "ConsoleInput.h"

#include <cerrno>
#include <cstring>
#include <ios>
#include <streambuf>

namespace dnasuite {

namespace {
using Traits = std::istream::traits_type;
constexpr char kCtrlZ = 26;

// A file buffer reports a failed read by throwing; errno still tells why.
[[noreturn]] void ReadFailed() {
  const int error = errno;
  throw TConsoleReadError(std::string("Cannot read standard input: ") +
                          (error != 0 ? std::strerror(error) : "read error"));
}
}  // namespace

int TConsoleInput::Take() {
  errno = 0;
  try {
    return FIn.rdbuf()->sbumpc();
  } catch (const std::ios_base::failure&) {
    ReadFailed();
  }
}

int TConsoleInput::Look() {
  errno = 0;
  try {
    return FIn.rdbuf()->sgetc();
  } catch (const std::ios_base::failure&) {
    ReadFailed();
  }
}

void TConsoleInput::SkipPendingLf() {
  // Peeking after a CR would wait for more input at a terminal or pipe; the LF of a CR LF is
  // dropped when the next read starts instead.
  if (!FAfterCr) return;
  FAfterCr = false;
  if (Look() == '\n') Take();
}

int TConsoleInput::ReadLineInto(std::string& line) {
  SkipPendingLf();
  for (;;) {
    const int c = Take();
    if (Traits::eq_int_type(c, Traits::eof())) return Traits::eof();
    if (c == '\n') return c;
    if (c == '\r') {
      FAfterCr = true;
      return c;
    }
    line.push_back(Traits::to_char_type(c));
  }
}

std::optional<std::string> TConsoleInput::ReadLine() {
  std::string line;
  if (ReadLineInto(line) == Traits::eof() && line.empty()) return std::nullopt;
  return line;
}

std::optional<char> TConsoleInput::ReadCharacter() {
  std::string line;
  const int end = ReadLineInto(line);
  if (!line.empty()) return line.front();
  if (end == Traits::eof()) return std::nullopt;
  return static_cast<char>(end);
}

std::string TConsoleInput::ReadText() {
  SkipPendingLf();
  std::string text;
  for (;;) {
    const int c = Take();
    if (Traits::eq_int_type(c, Traits::eof())) return text;
    if (c == kCtrlZ) break;
    text.push_back(Traits::to_char_type(c));
  }
  std::string rest;
  ReadLineInto(rest);
  return text;
}

}  // namespace dnasuite
