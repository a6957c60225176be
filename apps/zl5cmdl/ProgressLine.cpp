/*
 * Draws one progress line on a terminal stream, overwritten in place by a carriage return and the
 * erase-to-end-of-line escape. StartTarget records the 1-based target and draws at once. ProbeDone
 * redraws only when 200 ms have passed since the last draw. Clear erases a line that was drawn.
 * The time left is the elapsed time scaled by the work still to do over the work done, with each
 * target counting as all the run's probes.
 */
#include "ProgressLine.h"

#include <unistd.h>

namespace dnasuite {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

// h:mm:ss, or m:ss under an hour.
void FormatDuration(double seconds, char* buffer, std::size_t size) {
  // Rounded to the nearest second: 59.6 s gives 60, shown as "1:00".
  const auto total = static_cast<long long>(seconds + 0.5);
  if (total >= 3600)
    std::snprintf(buffer, size, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(buffer, size, "%lld:%02lld", total / 60, total % 60);
}
}  // namespace

TProgressLine::TProgressLine(std::FILE* stream, std::size_t targets, std::size_t probes)
    : FStream(stream), FTargets(targets), FProbes(probes), FStart(Clock::now()), FLastDraw(FStart) {}

bool TProgressLine::StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void TProgressLine::StartTarget(std::size_t targetNumber) {
  FTarget = targetNumber;
  Draw(0);
}

void TProgressLine::ProbeDone(std::size_t probesDone) {
  // Reading the clock costs far less than searching a probe; drawing is rate-limited.
  const auto now = Clock::now();
  if (now - FLastDraw < kRedrawEvery) return;
  Draw(probesDone);
}

void TProgressLine::Draw(std::size_t probesDone) {
  const auto now = Clock::now();
  FLastDraw = now;
  const double elapsed = std::chrono::duration<double>(now - FStart).count();
  const double totalWork = static_cast<double>(FTargets) * static_cast<double>(FProbes);
  // For example, on target 3 of 10 with 50 probes and 20 done, done is 2*50+20 = 120 of 500; after
  // 60 s, left is 60*380/120 = 190 s, shown as "3:10".
  const double doneWork = static_cast<double>(FTarget - 1) * static_cast<double>(FProbes) +
                          static_cast<double>(probesDone);
  char elapsedText[32];
  char leftText[32] = "?";
  FormatDuration(elapsed, elapsedText, sizeof elapsedText);
  // Left stays "?" until some work is done.
  if (doneWork > 0 && totalWork >= doneWork)
    FormatDuration(elapsed * (totalWork - doneWork) / doneWork, leftText, sizeof leftText);
  std::fprintf(FStream, "\r\033[Ktarget %zu of %zu, probes %zu of %zu, elapsed %s, left %s", FTarget, FTargets,
               probesDone, FProbes, elapsedText, leftText);
  std::fflush(FStream);
  FShown = true;
}

void TProgressLine::Clear() {
  // Nothing is written when no line was drawn.
  if (!FShown) return;
  std::fputs("\r\033[K", FStream);
  std::fflush(FStream);
  FShown = false;
}

}  // namespace dnasuite
