// Shared helpers of the fuzz targets: a scratch folder, files written byte for byte, and a check
// that stops the fuzzer with a message when a property does not hold.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dnasuite::fuzz {

// A property of the code under test was broken: print where and what, then abort so that the
// fuzzer records the input as a crash.
[[noreturn]] inline void Fail(const char* file, int line, const char* condition, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n%s\n", file, line, condition, detail.c_str());
  std::abort();
}

#define FUZZ_CHECK(condition, detail)                                                   \
  do {                                                                                  \
    if (!(condition)) ::dnasuite::fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (false)

// One scratch folder per fuzzing process, made on first use and removed at exit, so that
// millions of inputs do not create millions of folders.
inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dnasuite_fuzz_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return std::filesystem::path(pattern);
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return true;
  }();
  (void)cleanup;
  return dir;
}

// Writes bytes exactly as given to name inside the scratch folder and returns its path.
inline std::string WriteScratch(const std::string& name, std::string_view bytes) {
  const std::filesystem::path path = ScratchDir() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path.string();
}

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Consumes the fuzzer's bytes piece by piece: small choices first, then the texts.
class TFuzzInput {
 public:
  TFuzzInput(const std::uint8_t* data, std::size_t size) : FRest(reinterpret_cast<const char*>(data), size) {}

  // One byte, or 0 when the input is used up.
  std::uint8_t Byte() {
    if (FRest.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(FRest.front());
    FRest.remove_prefix(1);
    return value;
  }
  // The text up to the next separator byte (not included), or all that is left.
  std::string_view Until(char separator) {
    const std::size_t end = FRest.find(separator);
    const std::string_view piece = FRest.substr(0, end);
    FRest.remove_prefix(end == std::string_view::npos ? FRest.size() : end + 1);
    return piece;
  }
  std::string_view Rest() {
    const std::string_view rest = FRest;
    FRest = {};
    return rest;
  }
  bool Empty() const { return FRest.empty(); }

 private:
  std::string_view FRest;
};

inline bool IsGzip(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

}  // namespace dnasuite::fuzz
