// The probes' seed index of a run, built beside the loading of the first target.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "search/Method.h"
#include "search/SearchTypes.h"
#include "search/TargetSearch.h"

namespace dnasuite {

// The probes' index. With threads to spare it is built on a thread of its own while the
// first target is read: the threads reading a long record take its parts in turn, so they
// leave the building a core's share instead of waiting for it (for thousands of probes it
// would hold up a chromosome's load by tens of milliseconds).
class TIndexBuild {
 public:
  // A failure of the system while building says so, naming the probe file.
  TIndexBuild(const TProbes& probes, const TSearchSettings& settings, const std::string& probeFile);
  // The index, once built; throws what building it threw.
  const TProbeIndex& Get() {
    if (FBuilder.joinable()) FBuilder.join();
    if (FError) std::rethrow_exception(FError);
    return *FIndex;
  }

 private:
  std::optional<TProbeIndex> FIndex;
  std::exception_ptr FError;
  std::jthread FBuilder;  // last: joined before the rest goes
};

}  // namespace dnasuite
