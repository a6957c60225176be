/*
 * A producer thread takes buffers from a free pool, fills them with read and queues them in order;
 * Next swaps the caller's spent buffer for the oldest filled one and puts the spent one back in
 * the pool, so the pool's size bounds how far reading runs ahead. Each side notifies the other
 * only when that side's waiting flag is set.
 */
#include "concurrency/ReadAhead.h"

#include <algorithm>
#include <utility>

#include "concurrency/ThreadStart.h"

namespace dnasuite {

TReadAhead::TReadAhead(TRead read, std::size_t blockSize, std::size_t ahead)
    : FRead(std::move(read)), FBlockSize(blockSize) {
  // Makes at least one buffer, so an ahead of 0 still lets the producer read.
  for (std::size_t k = 0; k < std::max<std::size_t>(ahead, 1); ++k)
    FFree.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
  FThread = StartThreads(1, [this](std::size_t) { Produce(); });
}

TReadAhead::~TReadAhead() {
  {
    const std::scoped_lock lock(FLock);
    FStopped = true;
  }
  FFreeReady.notify_one();
  FThread.clear();  // joins
}

void TReadAhead::Produce() {
  for (;;) {
    std::unique_ptr<char[]> block;
    {
      std::unique_lock lock(FLock);
      if (FFree.empty() && !FStopped) {
        FThreadWaiting = true;
        FFreeReady.wait(lock, [this] { return FStopped || !FFree.empty(); });
        FThreadWaiting = false;
      }
      if (FStopped) return;
      block = std::move(FFree.back());
      FFree.pop_back();
    }
    // A count of -1 stands for a read that threw, so Next treats the block as the end and
    // rethrows.
    std::ptrdiff_t count = -1;
    std::exception_ptr error;
    try {
      count = FRead(block.get(), FBlockSize);
    } catch (...) {
      error = std::current_exception();
    }
    bool wake = false;
    {
      const std::scoped_lock lock(FLock);
      FFilled.push_back({std::move(block), count});
      FError = error;
      wake = FReaderWaiting;
    }
    // A wake-up is a system call: the reader is woken only when it waits.
    if (wake) FFilledReady.notify_one();
    // After 0 or -1 no further read is made, and the thread ends.
    if (count <= 0) return;
  }
}

std::ptrdiff_t TReadAhead::Next(std::unique_ptr<char[]>& block) {
  std::unique_lock lock(FLock);
  if (FEnded) return *FEnded;
  if (FFilled.empty()) {
    FReaderWaiting = true;
    FFilledReady.wait(lock, [this] { return !FFilled.empty(); });
    FReaderWaiting = false;
  }
  TFilled filled = std::move(FFilled.front());
  FFilled.pop_front();
  // The buffer of an end block is dropped, and the caller's block is left alone.
  if (filled.Count <= 0) {
    FEnded = filled.Count;
    if (FError) std::rethrow_exception(FError);
    return filled.Count;
  }
  std::swap(block, filled.Block);
  FFree.push_back(std::move(filled.Block));
  const bool wake = FThreadWaiting;
  lock.unlock();
  if (wake) FFreeReady.notify_one();
  return filled.Count;
}

}  // namespace dnasuite
