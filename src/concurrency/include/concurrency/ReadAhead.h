// Blocks of a stream made on a thread of their own, a few blocks ahead of their reader: the
// work of making them (decompressing a file, say) runs beside the work on the blocks before,
// and the blocks change hands without a copy.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace dnasuite {

class TReadAhead {
 public:
  // Reads the next block, of at most size bytes, into buffer: the count read, 0 at the end, -1
  // on an error. Called on the read-ahead thread only, one block after another, until it gives
  // 0 or -1 or the read-ahead stops.
  using TRead = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

  // Starts a thread reading blocks of blockSize bytes with read, at most `ahead` (at least
  // one) of them read and not yet taken. Running() is false when the thread could not start
  // (see StartThreads): read is then never called, and the caller reads for itself.
  TReadAhead(TRead read, std::size_t blockSize, std::size_t ahead);
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;
  // Stops the thread once the read under way, if any, is done.
  ~TReadAhead();

  bool Running() const { return !FThread.empty(); }
  // Exchanges block (blockSize bytes, given back to be filled again) for the next block read,
  // and returns what read returned for it; once that is 0 or -1, every later call returns it
  // too and leaves block alone. Throws what read threw. Only while Running().
  std::ptrdiff_t Next(std::unique_ptr<char[]>& block);

 private:
  struct TFilled {
    std::unique_ptr<char[]> Block;
    std::ptrdiff_t Count = 0;
  };

  void Produce();

  TRead FRead;
  std::size_t FBlockSize;
  std::mutex FLock;
  std::condition_variable FFilledReady;  // the reader waits here for a block read
  std::condition_variable FFreeReady;    // the thread waits here for a block to fill
  std::deque<TFilled> FFilled;           // read, not yet taken, in order
  std::vector<std::unique_ptr<char[]>> FFree;
  bool FReaderWaiting = false;
  bool FThreadWaiting = false;
  bool FStopped = false;
  std::exception_ptr FError;             // what read threw, handed on with the last block
  std::optional<std::ptrdiff_t> FEnded;  // the reader's: the 0 or -1 taken
  std::vector<std::jthread> FThread;     // last: stopped before the rest goes
};

}  // namespace dnasuite
