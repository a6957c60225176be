// How a long record, or a long file being counted, is cut into parts read side by side.
#pragma once

#include <cstdint>

namespace dnasuite {

// Shortest rest of a file worth reading in parts: below it, starting threads costs more than
// they save (a database of short records is read by blocks).
constexpr std::int64_t kMinPartedBody = std::int64_t{16} << 20;
// Shortest part a thread takes.
constexpr std::int64_t kMinPart = std::int64_t{4} << 20;
// Parts per thread: the threads take them in turn, so a thread on a core slowed by other
// work (one core may run far slower than another while both are busy) reads fewer.
constexpr std::int64_t kPartsPerThread = 4;

}  // namespace dnasuite
