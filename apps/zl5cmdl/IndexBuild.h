// The probes' seed index of a run, built beside the loading of the first target.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "concurrency/OrderedStage.h"
#include "search/Method.h"
#include "search/SearchTypes.h"
#include "search/TargetSearch.h"

namespace dnasuite {

// The probes' index. With threads to spare it is built on a thread of its own while the
// first target is read: the threads reading a long record take its parts in turn, so they
// leave the building a core's share instead of waiting for it. The build is a stage of one
// piece: without a thread of its own (one thread asked for, or the system refused one) the
// calling thread builds it, at once or when the index is first asked for.
class TIndexBuild {
 public:
  // A failure of the system while building says so, naming the probe file; with one thread
  // it is thrown here, else by Get.
  TIndexBuild(const TProbes& probes, const TSearchSettings& settings, const std::string& probeFile);
  // The index, once built; throws what building it threw.
  const TProbeIndex& Get() {
    FBuild.Finish();
    return *FIndex;
  }

 private:
  std::optional<TProbeIndex> FIndex;
  TOrderedStage<std::monostate> FBuild;  // last: its thread stops before the index goes
};

}  // namespace dnasuite
