// A progress line for long runs, redrawn in place on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace dnasuite {

// Shows "target t of n, probes done of total, elapsed, time left" on one line of a
// terminal, redrawn at most a few times a second. Used only when that stream is a
// terminal, so scripts and redirected output never see it.
class TProgressLine {
 public:
  // stream must be a terminal; targets and probes are the run's totals.
  TProgressLine(std::FILE* stream, std::size_t targets, std::size_t probes);

  // True when standard error is a terminal.
  static bool StandardErrorIsTerminal();

  void StartTarget(std::size_t targetNumber);   // 1-based
  void ProbeDone(std::size_t probesDone);        // probes finished on the current target
  void Clear();                                  // erases the line, cursor at its start

 private:
  void Draw(std::size_t probesDone);

  std::FILE* FStream;
  std::size_t FTargets;
  std::size_t FProbes;
  std::size_t FTarget = 0;
  bool FShown = false;
  std::chrono::steady_clock::time_point FStart;
  std::chrono::steady_clock::time_point FLastDraw;
};

}  // namespace dnasuite
