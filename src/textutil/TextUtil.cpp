/*
 * Text and system helpers shared by the suite. They split a line into trimmed fields at a
 * one-character delimiter, trim spaces, take a title's first word and compute a wrapping integer
 * power. They also find the executable's folder, advise large pages for big buffers and write a
 * whole string to a descriptor. No state is kept between calls; GetDataFromLine builds on
 * EliminateExtremeBlanks and EliminateBlank, and the others stand alone.
 */
#include "textutil/TextUtil.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace dnasuite {

void ExtractDataFromLine(std::string_view character, std::string& line, std::string& data) {
  std::size_t stop = std::string::npos;
  // A delimiter of any other length leaves stop at npos, so the whole line becomes data and line
  // is emptied.
  if (character.size() == 1) stop = line.find(character[0]);
  if (stop == std::string::npos) {
    data = line;
    line.clear();
  } else {
    data = line.substr(0, stop);
    // stop + 1 drops the delimiter too: line "a,b" with "," gives data "a" and leaves line "b".
    line.erase(0, stop + 1);
  }
}

std::string EliminateExtremeBlanks(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = line.find_last_not_of(' ');
  // Only spaces are trimmed, not tabs: "  ab " gives first 2 and last 3, so the result is "ab".
  return std::string(line.substr(first, last - first + 1));
}

std::string EliminateBlank(std::string_view line) {
  std::string result;
  result.reserve(line.size());
  for (const char c : line)
    if (c != ' ') result.push_back(c);
  return result;
}

TArrayData GetDataFromLine(std::string_view line, std::string_view delimiter, bool removeSpace) {
  TArrayData result;
  auto store = [&](std::string_view raw) {
    if (raw.empty()) return;  // two delimiters in a row, or one at an end: no field
    std::string field = EliminateExtremeBlanks(raw);
    if (removeSpace) field = EliminateBlank(field);
    result.push_back(std::move(field));
  };
  if (delimiter.size() != 1) {
    store(line);
  } else {
    const char d = delimiter[0];
    std::size_t start = 0;
    while (start < line.size()) {
      const std::size_t stop = line.find(d, start);
      if (stop == std::string_view::npos) {
        store(line.substr(start));
        break;
      }
      store(line.substr(start, stop - start));
      // A delimiter as the last character ends the loop with start equal to the size, so "a,,b,"
      // gives only "a" and "b".
      start = stop + 1;
    }
  }
  // Keeps the result non-empty, so element 0 can always be read.
  if (result.empty()) result.emplace_back();
  return result;
}

std::string_view FirstTitleWord(std::string_view title) {
  constexpr std::string_view kBlanks = " \t";
  if (!title.empty() && title.front() == '>') title.remove_prefix(1);
  const std::size_t begin = title.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  title.remove_prefix(begin);
  return title.substr(0, title.find_first_of(kBlanks));
}

std::int32_t XExponenteY(std::int32_t x, std::uint8_t y) {
  // Unsigned arithmetic wraps by definition; the conversion back is modular in C++20.
  std::uint32_t acc = 1;
  // With x = 3 and y = 4 the result is 81; larger products wrap modulo 2^32.
  for (unsigned i = 0; i < y; ++i) acc *= static_cast<std::uint32_t>(x);
  return static_cast<std::int32_t>(acc);
}

std::string WorkPath(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // On Linux this link names the running executable; where the call fails, argv0 is resolved
  // instead.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) {
    exe = fs::weakly_canonical(fs::absolute(argv0 ? argv0 : "", ec), ec);
  }
  std::string dir = exe.parent_path().string();
  // The result always ends in a separator; an empty parent becomes "/".
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

void AdviseLargePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  // From 4 MB up, the buffer always holds at least one whole aligned 2 MB block.
  if (bytes < 2 * kLarge) return;
  // The start rounds up and the end rounds down to 2 MB multiples, so only whole large pages
  // inside the buffer are advised.
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLarge - 1);
  // Only advice: where the system has no large pages it changes nothing.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

int WriteAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0) {
      // EINTR retries the same write; any other error returns at once, and the bytes already
      // written stay written.
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write advances done, and the loop writes the rest.
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

}  // namespace dnasuite
