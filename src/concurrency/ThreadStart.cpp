#include "concurrency/ThreadStart.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "concurrency/ParallelFor.h"

namespace dnasuite {

namespace {

// The watch told of a shortfall: the one made last.
struct TWatches {
  std::mutex Lock;
  TThreadShortfallWatch* Current = nullptr;
};

TWatches& Watches() {
  static TWatches watches;
  return watches;
}

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> startLimit{kNoLimit};

}  // namespace

std::vector<std::jthread> StartThreads(std::size_t count,
                                       const std::function<void(std::size_t)>& body) noexcept {
  std::vector<std::jthread> threads;
  if (count == 0) return threads;
  const std::size_t limit = startLimit.load();
  // Only the code is kept here: its text takes memory, which may be what ran out.
  std::error_code refused;
  try {
    threads.reserve(count);
    for (std::size_t k = 1; k <= count; ++k) {
      if (threads.size() >= limit)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      threads.emplace_back(body, k);
    }
    return threads;
  } catch (const std::system_error& error) {
    refused = error.code();
  } catch (const std::bad_alloc&) {
    refused = std::make_error_code(std::errc::not_enough_memory);
  }
  try {
    NoteThreadShortfall({count + 1, threads.size() + 1, refused.message()});
  } catch (const std::bad_alloc&) {
    // No memory left to say it: the run goes on all the same.
  }
  return threads;
}

void RunJobs(std::size_t jobs, std::size_t threads, const std::function<void(std::size_t)>& job) {
  ParallelFor(jobs, threads, [&job](std::size_t k) { job(k); });
}

TThreadShortfallWatch::TThreadShortfallWatch(THandler handler) : FHandler(std::move(handler)) {
  TWatches& watches = Watches();
  const std::scoped_lock guard(watches.Lock);
  FOuter = std::exchange(watches.Current, this);
}

TThreadShortfallWatch::~TThreadShortfallWatch() {
  TWatches& watches = Watches();
  const std::scoped_lock guard(watches.Lock);
  if (watches.Current == this) watches.Current = FOuter;
}

void NoteThreadShortfall(const TThreadShortfall& shortfall) noexcept {
  TWatches& watches = Watches();
  const std::scoped_lock guard(watches.Lock);
  TThreadShortfallWatch* watch = watches.Current;
  if (watch == nullptr || watch->FTold) return;
  watch->FTold = true;
  if (!watch->FHandler) return;
  try {
    watch->FHandler(shortfall);
  } catch (...) {
    // Saying it failed (a stream that throws): the run goes on with the threads it has.
  }
}

std::optional<std::size_t> SetThreadStartLimit(std::optional<std::size_t> limit) {
  const std::size_t was = startLimit.exchange(limit.value_or(kNoLimit));
  return was == kNoLimit ? std::nullopt : std::optional<std::size_t>(was);
}

}  // namespace dnasuite
