/*
 * Shares pieces between the calling thread and its helpers through one atomic counter; the first
 * exception thrown is kept under the lock and rethrown only after the helpers are joined.
 */
#include "concurrency/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "concurrency/ThreadStart.h"

namespace dnasuite {

void ParallelFor(std::size_t pieces, std::size_t threads, const TPieceBody& body) {
  if (pieces == 0) return;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::exception_ptr error;
  const auto take = [&](std::size_t slot) {
    try {
      for (std::size_t piece = next++; piece < pieces; piece = next++) body(piece, slot);
    } catch (...) {
      // The others stop at their next piece; the caller gets what went wrong.
      next = pieces;
      const std::scoped_lock guard(lock);
      if (!error) error = std::current_exception();
    }
  };
  {
    // With 3 pieces and 8 threads, min(3, 8) - 1 = 2 helpers run beside the caller; threads 0
    // counts as 1, so no helpers start.
    const std::vector<std::jthread> helpers =
        StartThreads(std::min(pieces, std::max<std::size_t>(threads, 1)) - 1, take);
    take(0);
  }  // joins
  if (error) std::rethrow_exception(error);
}

}  // namespace dnasuite
