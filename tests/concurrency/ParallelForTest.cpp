// The loop shared by threads: every piece once, each slot the storage of one thread (the
// calling thread's being slot 0), with any number of threads refused, and a piece's error
// carried to the caller.
#include "concurrency/ParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/StartLimit.h"
#include "concurrency/ThreadStart.h"

namespace dnasuite {
namespace {

// A slot is one thread's: the pieces run with it run on that thread alone (so storage kept by
// slot needs no lock), slot 0 on the calling thread; the slots stay below the threads that
// run. With no thread started, the calling thread does every piece.
TEST(ParallelForTest, EachSlotIsOneThreads) {
  struct TCase {
    std::size_t Pieces;
    std::size_t Threads;
    std::optional<std::size_t> Limit;
  };
  const TCase cases[] = {{200, 4, std::nullopt}, {200, 4, 0}, {200, 4, 1}, {3, 8, std::nullopt},
                         {1, 8, std::nullopt},   {50, 0, std::nullopt}, {0, 4, std::nullopt}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Pieces) + " pieces, " + std::to_string(c.Threads) + " threads, limit " +
                 (c.Limit ? std::to_string(*c.Limit) : std::string("none")));
    const TStartLimit limit(c.Limit);
    const std::size_t wanted = std::max<std::size_t>(std::min(c.Pieces, c.Threads), 1);
    const std::size_t running = std::min(wanted, c.Limit.value_or(wanted) + 1);
    std::vector<std::atomic<int>> runs(c.Pieces);
    std::vector<std::optional<std::thread::id>> owner(running);
    std::mutex lock;
    bool sameThread = true;
    ParallelFor(c.Pieces, c.Threads, [&](std::size_t piece, std::size_t slot) {
      ++runs[piece];
      ASSERT_LT(slot, running);
      {
        const std::scoped_lock guard(lock);
        if (!owner[slot]) owner[slot] = std::this_thread::get_id();
        sameThread = sameThread && *owner[slot] == std::this_thread::get_id();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    });
    for (std::size_t k = 0; k < c.Pieces; ++k) EXPECT_EQ(runs[k].load(), 1) << "piece " << k;
    EXPECT_TRUE(sameThread) << "a slot was run by two threads";
    if (c.Pieces > 0) {
      ASSERT_TRUE(owner[0].has_value()) << "the calling thread did no piece";
      EXPECT_EQ(*owner[0], std::this_thread::get_id());
    }
  }
}

// A piece that throws, on the calling thread or on one started, stops the taking of more
// pieces; the first error reaches the caller once every thread is done.
TEST(ParallelForTest, PieceErrorReachesTheCaller) {
  for (const std::optional<std::size_t> limit : {std::optional<std::size_t>(0), std::optional<std::size_t>()}) {
    SCOPED_TRACE(limit ? "no thread started" : "threads started");
    const TStartLimit startLimit(limit);
    std::atomic<std::size_t> done{0};
    try {
      ParallelFor(1000, 3, [&](std::size_t piece, std::size_t) {
        if (piece == 10) throw std::runtime_error("piece 10");
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        ++done;
      });
      ADD_FAILURE() << "no error reached the caller";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "piece 10");
    }
    EXPECT_LT(done.load(), 999U) << "the pieces after the error were taken all the same";
  }
}

}  // namespace
}  // namespace dnasuite
