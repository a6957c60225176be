// Threads started for a share of the work on a system that may refuse some of them: the limits a
// cluster's scheduler sets (ulimit -v, with a large ulimit -s making each thread's stack big)
// leave room for a few threads only. A thread that cannot start leaves its work to the threads
// that did, the calling one at least; the first such shortfall is told to the run's
// TThreadShortfallWatch, if one is set.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dnasuite {

// A start of threads that fell short.
struct TThreadShortfall {
  std::size_t Wanted = 0;   // threads the work was to run on, the calling one included
  std::size_t Running = 0;  // threads it runs on, the calling one included
  std::string Reason;       // the system's reason, such as "Resource temporarily unavailable"
};

// Starts threads running body(1), body(2), ... body(count), and returns those that started.
// At the first thread the system refuses (std::system_error, or no memory for the thread's
// copy of body), no further one is tried and the shortfall is told to the watch. Throws
// nothing: a thread once started is never left waiting for a caller that did not get it back.
std::vector<std::jthread> StartThreads(std::size_t count,
                                       const std::function<void(std::size_t)>& body) noexcept;

// Runs job(k) once for every k < jobs, on the calling thread and up to threads - 1 more: the
// loop of ParallelFor (concurrency/ParallelFor.h) for a job that does not need its slot.
void RunJobs(std::size_t jobs, std::size_t threads, const std::function<void(std::size_t)>& job);

// While one lives, the first start of threads that falls short is handed to its handler (later
// ones are not: a run says it once). The handler runs on the thread that met the shortfall,
// one call at a time; it must not start threads, and what it throws is dropped. Watches nest:
// the one made last is told, until it goes.
class TThreadShortfallWatch {
 public:
  using THandler = std::function<void(const TThreadShortfall&)>;
  explicit TThreadShortfallWatch(THandler handler);
  TThreadShortfallWatch(const TThreadShortfallWatch&) = delete;
  TThreadShortfallWatch& operator=(const TThreadShortfallWatch&) = delete;
  ~TThreadShortfallWatch();

 private:
  friend void NoteThreadShortfall(const TThreadShortfall& shortfall) noexcept;
  THandler FHandler;
  bool FTold = false;
  TThreadShortfallWatch* FOuter = nullptr;
};

// Tells the watch of a start of threads that fell short (StartThreads calls it).
void NoteThreadShortfall(const TThreadShortfall& shortfall) noexcept;

// For tests: from now on every StartThreads starts at most limit threads, and the next one is
// refused as the system refuses it when out of room (resource temporarily unavailable);
// std::nullopt lifts the limit. Returns the limit that was in force.
std::optional<std::size_t> SetThreadStartLimit(std::optional<std::size_t> limit);

}  // namespace dnasuite
