#include "ConsoleInput.h"

#include <cerrno>
#include <cstring>
#include <ios>
#include <streambuf>
#include <string_view>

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
// The length of the well-formed UTF-8 character at text[at]: 1 to 4 bytes, or 0 when the bytes
// there are not one (a stray continuation byte, a cut sequence, an overlong form, a surrogate or
// a code point past U+10FFFF).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const auto tail = [&](std::size_t i) { return (byte(i) & 0xC0u) == 0x80u; };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return tail(1) ? 2 : 0;
  if (lead < 0xF0) {
    // E0 needs A0 and up (shorter forms have two bytes); ED stops before the surrogates.
    const unsigned second = byte(1);
    const bool inRange = lead == 0xE0 ? second >= 0xA0 : lead == 0xED ? second < 0xA0 : true;
    return tail(1) && inRange && tail(2) ? 3 : 0;
  }
  if (lead < 0xF5) {
    // F0 needs 90 and up; F4 stops at U+10FFFF.
    const unsigned second = byte(1);
    const bool inRange = lead == 0xF0 ? second >= 0x90 : lead == 0xF4 ? second < 0x90 : true;
    return tail(1) && inRange && tail(2) && tail(3) ? 4 : 0;
  }
  return 0;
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

std::optional<std::string> TConsoleInput::ReadCharacter() {
  std::string line;
  const int end = ReadLineInto(line);
  if (!line.empty()) {
    const std::size_t first = Utf8Length(line, 0);
    if (first == 0) return line.substr(0, 1);
    for (std::size_t at = first; at < line.size();) {
      const std::size_t next = Utf8Length(line, at);
      if (next == 0) return line.substr(0, 1);
      at += next;
    }
    return line.substr(0, first);
  }
  if (end == Traits::eof()) return std::nullopt;
  return std::string(1, static_cast<char>(end));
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
