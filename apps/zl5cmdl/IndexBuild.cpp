/*
 * Sets up the index build as an ordered stage of one piece, whose work emplaces FIndex and
 * delivers an empty result.
 */
#include "IndexBuild.h"

#include "ErrorReport.h"

namespace dnasuite {

TIndexBuild::TIndexBuild(const TProbes& probes, const TSearchSettings& settings, const std::string& probeFile)
    : FBuild(
          1,
          [this, &probes, &settings, probeFile](std::size_t, std::size_t) {
            AtStage("building the index of the probes of", probeFile, [&] { FIndex.emplace(probes, settings); });
            FBuild.Deliver(0, std::monostate());
          },
          [](std::size_t, std::monostate&) {}) {
  FBuild.Add(1);
  // With fewer than two threads, Finish builds it here on the calling thread; otherwise Start
  // gives it one thread.
  if (settings.Threads < 2)
    FBuild.Finish();
  else
    FBuild.Start(1);
}

}  // namespace dnasuite
