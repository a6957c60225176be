// A limit on the threads the system lets a test start (see SetThreadStartLimit), in force
// while the guard lives; none before and after.
#pragma once

#include <cstddef>
#include <optional>

#include "concurrency/ThreadStart.h"

namespace dnasuite {

class TStartLimit {
 public:
  explicit TStartLimit(std::optional<std::size_t> limit) { SetThreadStartLimit(limit); }
  TStartLimit(const TStartLimit&) = delete;
  TStartLimit& operator=(const TStartLimit&) = delete;
  ~TStartLimit() { SetThreadStartLimit(std::nullopt); }
};

}  // namespace dnasuite
