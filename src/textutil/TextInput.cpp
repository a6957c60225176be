#include "textutil/TextInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace dnasuite {

namespace {
constexpr char kCtrlZ = 26;
constexpr std::size_t kBlock = 1 << 20;
// Compressed bytes are read in blocks of this size; inflate writes straight into the
// caller's buffer, so the decompressed text is copied only once.
constexpr std::size_t kCompressedBlock = 1 << 18;
// A regular file up to this size is read whole by one read at open, which also shows its end,
// so a database kept as thousands of small files costs one read a file, not three (the
// format's first bytes, the rest, the end). Fits the compressed input block.
constexpr std::size_t kWholeAtOpen = 64 << 10;
static_assert(kWholeAtOpen + 1 <= kCompressedBlock);
constexpr unsigned char kGzipMagic[2] = {0x1f, 0x8b};
// zlib: 15 window bits, plus 16 to accept the gzip wrapper only.
constexpr int kGzipWindowBits = 15 + 16;
// Deflate never expands text by more than about 1032 to 1: a trailer claiming more than that
// is not believed.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// The smallest gzip member: a 10-byte header, an empty deflate block and an 8-byte trailer.
constexpr off_t kSmallestGzip = 20;

std::string ErrnoText(int error) { return std::strerror(error); }
}  // namespace

// The inflate state of a compressed file. zlib keeps a pointer from its internal state back
// to the z_stream, so the stream must never move: the file holds this on the heap.
struct TInputFile::TInflater {
  z_stream stream{};
  bool ready = false;
  std::vector<unsigned char> input = std::vector<unsigned char>(kCompressedBlock);
  bool inputEnded = false;   // the file has no more compressed bytes
  bool memberEnded = false;  // the last inflate call closed a gzip member
  bool finished = false;     // every member is decompressed

  TInflater() = default;
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  ~TInflater() {
    if (ready) inflateEnd(&stream);
  }
};

TInputFile::TInputFile() = default;

TInputFile::TInputFile(TInputFile&& other) noexcept
    : FHandle(std::exchange(other.FHandle, -1)),
      FSizeHint(std::exchange(other.FSizeHint, 0)),
      FRegular(std::exchange(other.FRegular, false)),
      FMayHaveHoles(std::exchange(other.FMayHaveHoles, false)),
      FError(std::move(other.FError)),
      FPeek(std::move(other.FPeek)),
      FPeekAt(std::exchange(other.FPeekAt, 0)),
      FPeekEnd(std::exchange(other.FPeekEnd, 0)),
      FAtEnd(std::exchange(other.FAtEnd, false)),
      FInflater(std::move(other.FInflater)) {}

TInputFile& TInputFile::operator=(TInputFile&& other) noexcept {
  if (this != &other) {
    Close();
    FHandle = std::exchange(other.FHandle, -1);
    FSizeHint = std::exchange(other.FSizeHint, 0);
    FRegular = std::exchange(other.FRegular, false);
    FMayHaveHoles = std::exchange(other.FMayHaveHoles, false);
    FError = std::move(other.FError);
    FPeek = std::move(other.FPeek);
    FPeekAt = std::exchange(other.FPeekAt, 0);
    FPeekEnd = std::exchange(other.FPeekEnd, 0);
    FAtEnd = std::exchange(other.FAtEnd, false);
    FInflater = std::move(other.FInflater);
  }
  return *this;
}

TInputFile::~TInputFile() { Close(); }

void TInputFile::Close() {
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
  FSizeHint = 0;
  FRegular = false;
  FMayHaveHoles = false;
  FPeekAt = FPeekEnd = 0;
  FAtEnd = false;
  FInflater.reset();
}

bool TInputFile::Open(const std::string& path) {
  Close();
  FError.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FError = ErrnoText(errno);
    return false;
  }
  return Attach(fd);
}

bool TInputFile::OpenStandardInput() {
  Close();
  FError.clear();
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    FError = ErrnoText(errno);
    return false;
  }
  return Attach(fd);
}

// Takes ownership of an open descriptor, checks what it is and recognises a compressed file
// by its first two bytes. Closes the descriptor and returns false on failure.
bool TInputFile::Attach(int handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) {
    FError = ErrnoText(errno);
    ::close(handle);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    FError = ErrnoText(EISDIR);
    ::close(handle);
    return false;
  }
  FHandle = handle;
  const bool regular = S_ISREG(info.st_mode);
  FRegular = regular;
  // The bytes the file holds: a sparse file's holes are stored nowhere and not counted, so a
  // terabyte of them never turns into a terabyte reserved.
  std::uint64_t stored = static_cast<std::uint64_t>(info.st_size);
  if (info.st_blocks > 0) stored = std::min(stored, static_cast<std::uint64_t>(info.st_blocks) * 512);
  FSizeHint = regular ? static_cast<std::size_t>(stored) : 0;
  // A file whose stored bytes cover its size has no hole to look for: reading it asks the
  // system nothing more per block (a database of 20,000 small files asked three times a
  // block, to find none).
  FMayHaveHoles = regular && stored < static_cast<std::uint64_t>(info.st_size);

  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  if (regular && fileSize <= kWholeAtOpen) {
    // One byte more than the file holds is asked for: getting exactly its size means the end
    // was reached (a file grown meanwhile gives more, and is read on as usual).
    FPeek.resize(static_cast<std::size_t>(fileSize) + 1);
    const std::ptrdiff_t got = ReadRaw(FPeek.data(), FPeek.size());
    if (got < 0) {
      Close();
      return false;
    }
    FPeekEnd = static_cast<std::size_t>(got);
    FAtEnd = static_cast<std::uint64_t>(got) == fileSize;
  } else {
    // A pipe may hand out one byte at a time: read until both bytes or the end are there.
    FPeek.resize(2);
    while (FPeekEnd < FPeek.size()) {
      const std::ptrdiff_t got = ReadRaw(FPeek.data() + FPeekEnd, FPeek.size() - FPeekEnd);
      if (got < 0) {
        Close();
        return false;
      }
      if (got == 0) break;
      FPeekEnd += static_cast<std::size_t>(got);
    }
  }
  if (FPeekEnd < 2 || static_cast<unsigned char>(FPeek[0]) != kGzipMagic[0] ||
      static_cast<unsigned char>(FPeek[1]) != kGzipMagic[1])
    return true;

  auto inflater = std::make_unique<TInflater>();
  if (inflateInit2(&inflater->stream, kGzipWindowBits) != Z_OK) {
    FError = "cannot start decompression";
    Close();
    return false;
  }
  inflater->ready = true;
  // The bytes already read begin the compressed stream (the whole of it when the end was seen).
  std::memcpy(inflater->input.data(), FPeek.data(), FPeekEnd);
  inflater->stream.next_in = inflater->input.data();
  inflater->stream.avail_in = static_cast<uInt>(FPeekEnd);
  inflater->inputEnded = FAtEnd;
  FPeekAt = FPeekEnd = 0;
  FAtEnd = false;
  FInflater = std::move(inflater);

  // The trailer's last four bytes hold the (last member's) text size modulo 2^32.
  std::size_t estimate = 0;
  if (regular && info.st_size >= kSmallestGzip) {
    unsigned char trailer[4];
    if (::pread(FHandle, trailer, sizeof trailer, info.st_size - 4) == 4) {
      const std::uint64_t size = std::uint64_t{trailer[0]} | std::uint64_t{trailer[1]} << 8 |
                                 std::uint64_t{trailer[2]} << 16 | std::uint64_t{trailer[3]} << 24;
      if (size <= static_cast<std::uint64_t>(info.st_size) * kMaxDeflateRatio)
        estimate = static_cast<std::size_t>(size);
    }
  }
  FSizeHint = estimate;
  return true;
}

std::uint64_t TInputFile::SkipHole() {
  if (FHandle < 0 || !FMayHaveHoles || FInflater || FPeekAt < FPeekEnd) return 0;
  const off_t here = ::lseek(FHandle, 0, SEEK_CUR);
  if (here < 0) return 0;
  off_t data = ::lseek(FHandle, here, SEEK_DATA);
  if (data < 0) {
    // ENXIO: no data from here on, the rest of the file is one hole (or the end). Any
    // other failure (a file system without hole support) means: read on as usual.
    if (errno != ENXIO) return 0;
    data = ::lseek(FHandle, 0, SEEK_END);
    if (data < 0) {
      ::lseek(FHandle, here, SEEK_SET);
      return 0;
    }
  }
  if (data <= here) {
    ::lseek(FHandle, here, SEEK_SET);
    return 0;
  }
  return static_cast<std::uint64_t>(data - here);
}

std::int64_t TInputFile::Offset() const {
  if (!Seekable()) return -1;
  const off_t at = ::lseek(FHandle, 0, SEEK_CUR);
  if (at < 0) return -1;
  // Bytes read ahead to recognise the format and not handed out yet.
  return static_cast<std::int64_t>(at) - static_cast<std::int64_t>(FPeekEnd - FPeekAt);
}

bool TInputFile::Seek(std::int64_t offset) {
  if (!Seekable()) {
    FError = "not a plain regular file";
    return false;
  }
  if (::lseek(FHandle, static_cast<off_t>(offset), SEEK_SET) < 0) {
    FError = ErrnoText(errno);
    return false;
  }
  FPeekAt = FPeekEnd = 0;
  FAtEnd = false;
  return true;
}

std::int64_t TInputFile::CurrentSize() const {
  if (!Seekable()) return -1;
  struct stat status {};
  if (::fstat(FHandle, &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

std::ptrdiff_t TInputFile::ReadAt(char* buffer, std::size_t size, std::int64_t offset, std::string* error) const {
  for (;;) {
    const ssize_t got = ::pread(FHandle, buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (error) *error = ErrnoText(errno);
    return -1;
  }
}

std::ptrdiff_t TInputFile::ReadRaw(void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(FHandle, buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    FError = ErrnoText(errno);
    return -1;
  }
}

std::ptrdiff_t TInputFile::Read(char* buffer, std::size_t size) {
  if (FHandle < 0) {
    FError = "file not open";
    return -1;
  }
  return FInflater ? ReadCompressed(buffer, size) : ReadPlain(buffer, size);
}

std::ptrdiff_t TInputFile::ReadPlain(char* buffer, std::size_t size) {
  std::size_t done = 0;
  if (FPeekAt < FPeekEnd) {
    done = std::min(FPeekEnd - FPeekAt, size);
    std::memcpy(buffer, FPeek.data() + FPeekAt, done);
    FPeekAt += done;
    if (done == size) return static_cast<std::ptrdiff_t>(done);
  }
  // The whole file came at open: nothing is left to ask the system for.
  if (FAtEnd) return static_cast<std::ptrdiff_t>(done);
  const std::ptrdiff_t got = ReadRaw(buffer + done, size - done);
  if (got < 0) return -1;
  return static_cast<std::ptrdiff_t>(done) + got;
}

std::ptrdiff_t TInputFile::ReadCompressed(char* buffer, std::size_t size) {
  TInflater& z = *FInflater;
  if (z.finished) return 0;
  z_stream& stream = z.stream;
  const std::size_t wanted = std::min<std::size_t>(size, std::numeric_limits<uInt>::max());
  stream.next_out = reinterpret_cast<Bytef*>(buffer);
  stream.avail_out = static_cast<uInt>(wanted);
  while (stream.avail_out > 0) {
    if (stream.avail_in == 0 && !z.inputEnded) {
      const std::ptrdiff_t got = ReadRaw(z.input.data(), z.input.size());
      if (got < 0) return -1;
      if (got == 0) {
        z.inputEnded = true;
      } else {
        stream.next_in = z.input.data();
        stream.avail_in = static_cast<uInt>(got);
      }
    }
    if (z.memberEnded) {
      if (stream.avail_in == 0) {
        if (!z.inputEnded) continue;
        z.finished = true;
        break;
      }
      // More bytes after a member: the next member (concatenated gzip files read as one
      // text). Anything else fails the header check below, as damaged data.
      inflateReset(&stream);
      z.memberEnded = false;
    }
    const int status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      z.memberEnded = true;
    } else if (status == Z_BUF_ERROR && stream.avail_in == 0) {
      // inflate needs more input: fine unless the file has none left.
      if (z.inputEnded) {
        FError = "compressed data ends early (truncated file)";
        return -1;
      }
    } else if (status != Z_OK) {
      FError = "damaged compressed data";
      if (stream.msg != nullptr) FError += std::string(" (") + stream.msg + ")";
      return -1;
    }
  }
  return static_cast<std::ptrdiff_t>(wanted - stream.avail_out);
}

std::optional<std::string> ReadTextFile(const std::string& path, std::string* reason) {
  TInputFile file;
  if (!file.Open(path)) {
    if (reason) *reason = file.Error();
    return std::nullopt;
  }
  std::string text;
  text.reserve(file.SizeHint());
  // A block no larger than the file when its size is known, left uncleared (each read fills
  // what it reports): a run reads several small files first, and clearing a megabyte of
  // fresh memory for each would be most of the time reading them takes.
  const std::size_t blockSize =
      file.SizeHint() == 0 ? kBlock : std::clamp<std::size_t>(file.SizeHint() + 1, 4096, kBlock);
  const auto block = std::make_unique_for_overwrite<char[]>(blockSize);
  for (;;) {
    const std::ptrdiff_t got = file.Read(block.get(), blockSize);
    if (got < 0) {
      if (reason) *reason = file.Error();
      return std::nullopt;
    }
    if (got == 0) break;
    const auto count = static_cast<std::size_t>(got);
    // A Ctrl-Z ends the text: nothing after it is read.
    if (const void* z = std::memchr(block.get(), kCtrlZ, count)) {
      text.append(block.get(), static_cast<std::size_t>(static_cast<const char*>(z) - block.get()));
      break;
    }
    text.append(block.get(), count);
  }
  // A byte-order mark (editors on some systems write one) is no part of the text: kept, it
  // would hide a FASTA probe file's first ">" or make the first line's name another.
  if (text.starts_with(kUtf8ByteOrderMark)) text.erase(0, kUtf8ByteOrderMark.size());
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
