// The run's word on threads the system would not start (a scheduler's ulimit -v and -s leave
// room for a few only): one line on standard error, for the first start that fell short. The
// threads that started do the others' work, so the results are those of a run with all of them.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "concurrency/ThreadStart.h"

namespace dnasuite {

// "13 of 16 threads could not be started (Resource temporarily unavailable); the run goes on
// with 3", without the program's name.
std::string ThreadShortfallMessage(const TThreadShortfall& shortfall);

// How many threads each start of threads may start at most in this run: none given, unless the
// environment variable ZL5CMDL_TEST_THREAD_STARTS, meant for tests only, gives a whole number
// (so that a system refusing threads can be tried anywhere).
std::optional<std::size_t> TestThreadStartLimit();

// While it lives: the first start of threads that falls short is reported on errors
// (ReportError), once; the limit of ZL5CMDL_TEST_THREAD_STARTS, when given, is in force. The
// line is written on the thread that met the shortfall (the run's own: zl5cmdl's other
// threads start none).
class TThreadReport {
 public:
  explicit TThreadReport(std::ostream& errors);
  TThreadReport(const TThreadReport&) = delete;
  TThreadReport& operator=(const TThreadReport&) = delete;
  ~TThreadReport();

 private:
  TThreadShortfallWatch FWatch;
  bool FLimited = false;
  std::optional<std::size_t> FLimitBefore;
};

}  // namespace dnasuite
