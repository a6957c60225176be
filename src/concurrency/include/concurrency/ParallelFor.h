// One loop over pieces of work shared by threads: the calling thread and up to threads - 1
// more take the pieces one after another, so a thread slowed down (a core shared with other
// work, a piece heavier than the rest) leaves more of them to the others. A thread the system
// refuses to start (see StartThreads) leaves its pieces to those that did, the calling one at
// least: the loop does all its work on any number of threads.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <utility>

namespace dnasuite {

// Runs a piece: body(piece, slot), slot telling which thread runs it (0 for the calling
// thread, 1, 2, ... for the others), so that each thread may keep its own scratch and
// results in slot-indexed storage; slot < min(pieces, threads).
using TPieceBody = std::function<void(std::size_t piece, std::size_t slot)>;

// Runs body once for every piece < pieces, each thread taking the next piece not yet taken,
// and returns once every piece is done. The first exception a piece throws stops the taking
// of more pieces and is thrown here once every thread is done.
void ParallelFor(std::size_t pieces, std::size_t threads, const TPieceBody& body);

// The same for a body that does not need its slot: body(piece).
template <class TBody>
  requires std::invocable<TBody&, std::size_t> && (!std::invocable<TBody&, std::size_t, std::size_t>)
void ParallelFor(std::size_t pieces, std::size_t threads, TBody&& body) {
  ParallelFor(pieces, threads, TPieceBody([&body](std::size_t piece, std::size_t) { body(piece); }));
}

}  // namespace dnasuite
