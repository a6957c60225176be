#include "LineReader.h"

#include <cstring>

namespace dnasuite {

namespace {
constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr char kCtrlZ = 26;
}  // namespace

bool TLineReader::Next(std::string_view& line) {
  for (;;) {
    const std::size_t end = FBuffer.find_first_of("\r\n", FSearch);
    if (end != std::string::npos) {
      // A CR closing the buffer may be the first half of a CR LF: look at the next byte first.
      if (FBuffer[end] == '\r' && end + 1 == FBuffer.size() && !FEnded) {
        FSearch = end;
        if (!Fill()) return false;
        continue;
      }
      line = std::string_view(FBuffer).substr(FPos, end - FPos);
      FPos = end + 1;
      if (FBuffer[end] == '\r' && FPos < FBuffer.size() && FBuffer[FPos] == '\n') ++FPos;
      FSearch = FPos;
      ++FLineNumber;
      return true;
    }
    if (FEnded) {
      if (FPos >= FBuffer.size()) return false;
      line = std::string_view(FBuffer).substr(FPos);
      FPos = FSearch = FBuffer.size();
      ++FLineNumber;
      return true;
    }
    FSearch = FBuffer.size();
    if (!Fill()) return false;
  }
}

// Drops the lines already handed out and appends the next block of the file.
bool TLineReader::Fill() {
  if (FPos > 0) {
    FBuffer.erase(0, FPos);
    FSearch -= FPos;
    FPos = 0;
  }
  const std::size_t old = FBuffer.size();
  FBuffer.resize(old + kBlock);
  const std::ptrdiff_t got = FFile.Read(FBuffer.data() + old, kBlock);
  if (got < 0) {
    FBuffer.resize(old);
    FFailed = FEnded = true;
    return false;
  }
  FBuffer.resize(old + static_cast<std::size_t>(got));
  if (got == 0) {
    FEnded = true;
  } else if (const void* z = std::memchr(FBuffer.data() + old, kCtrlZ, static_cast<std::size_t>(got))) {
    FBuffer.resize(static_cast<std::size_t>(static_cast<const char*>(z) - FBuffer.data()));
    FEnded = true;
  }
  return true;
}

}  // namespace dnasuite
