#include "textutil/TextInput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace dnasuite {

namespace {
constexpr char kCtrlZ = 26;
constexpr std::size_t kBlock = 1 << 20;
}  // namespace

TInputFile::TInputFile(TInputFile&& other) noexcept
    : FHandle(std::exchange(other.FHandle, -1)), FError(std::move(other.FError)) {}

TInputFile& TInputFile::operator=(TInputFile&& other) noexcept {
  if (this != &other) {
    Close();
    FHandle = std::exchange(other.FHandle, -1);
    FError = std::move(other.FError);
  }
  return *this;
}

TInputFile::~TInputFile() { Close(); }

void TInputFile::Close() {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
}

bool TInputFile::Open(const std::string& path) {
  Close();
  FError.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FError = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    FError = std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    FError = std::strerror(EISDIR);
    ::close(fd);
    return false;
  }
  FHandle = fd;
  FSizeHint = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  return true;
}

std::ptrdiff_t TInputFile::Read(char* buffer, std::size_t size) {
  if (FHandle < 0) {
    FError = "file not open";
    return -1;
  }
  for (;;) {
    const ssize_t got = ::read(FHandle, buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    FError = std::strerror(errno);
    return -1;
  }
}

std::optional<std::string> ReadTextFile(const std::string& path, std::string* reason) {
  TInputFile file;
  if (!file.Open(path)) {
    if (reason) *reason = file.Error();
    return std::nullopt;
  }
  std::string text;
  text.reserve(file.SizeHint());
  std::string block(kBlock, '\0');
  for (;;) {
    const std::ptrdiff_t got = file.Read(block.data(), block.size());
    if (got < 0) {
      if (reason) *reason = file.Error();
      return std::nullopt;
    }
    if (got == 0) break;
    const auto count = static_cast<std::size_t>(got);
    // A Ctrl-Z ends the text: nothing after it is read.
    if (const void* z = std::memchr(block.data(), kCtrlZ, count)) {
      text.append(block.data(), static_cast<std::size_t>(static_cast<const char*>(z) - block.data()));
      break;
    }
    text.append(block.data(), count);
  }
  return text;
}

bool TLineSplitter::Next(std::string_view& line) {
  if (FPos >= FText.size()) return false;
  const std::size_t end = FText.find_first_of("\r\n", FPos);
  if (end == std::string_view::npos) {
    line = FText.substr(FPos);
    FPos = FText.size();
    return true;
  }
  line = FText.substr(FPos, end - FPos);
  FPos = end + 1;
  if (FText[end] == '\r' && FPos < FText.size() && FText[FPos] == '\n') ++FPos;
  return true;
}

}  // namespace dnasuite
