#include "IndexBuild.h"

#include <utility>
#include <vector>

#include "ErrorReport.h"
#include "concurrency/ThreadStart.h"

namespace dnasuite {

TIndexBuild::TIndexBuild(const TProbes& probes, const TSearchSettings& settings,
                         const std::string& probeFile) {
  const auto build = [this, &probes, &settings, probeFile] {
    AtStage("building the index of the probes of", probeFile, [&] { FIndex.emplace(probes, settings); });
  };
  if (settings.Threads < 2) {
    build();
    return;
  }
  const auto buildKeepingError = [this, build] {
    try {
      build();
    } catch (...) {
      FError = std::current_exception();
    }
  };
  // Without a thread of its own (the system refused one) it is built here, its error kept
  // for Get as the thread would keep it.
  std::vector<std::jthread> builder =
      StartThreads(1, [buildKeepingError](std::size_t) { buildKeepingError(); });
  if (builder.empty()) {
    buildKeepingError();
    return;
  }
  FBuilder = std::move(builder.front());
}

}  // namespace dnasuite
