// Test helper: zlpcr run in-process with the energy files of the source tree.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Zlpcr.h"

namespace dnasuite::testutil {

struct TZlpcrRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs zlpcr with args, then --energy-dir naming the source tree's energy files (unless
// withEnergyDir is false: the run then looks beside a program that is not there).
inline TZlpcrRun RunZlpcrInProcess(std::vector<std::string> args, bool withEnergyDir = true) {
  if (withEnergyDir) args.insert(args.begin(), {"--energy-dir", DNASUITE_ENERGY_DIR});
  std::ostringstream out;
  std::ostringstream err;
  TZlpcrRun run;
  run.Status = RunZlpcr(args, "/nonexistent-zlpcr-folder/", out, err);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

}  // namespace dnasuite::testutil
