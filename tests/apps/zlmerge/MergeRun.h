// zlmerge run in-process on a list of parts, for the tests that merge what zl5cmdl wrote.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Zlmerge.h"

namespace dnasuite::testutil {

struct TMergeRun {
  int Status = 0;
  std::string Out;  // what zlmerge wrote to standard output
  std::string Err;  // its messages
};

// zlmerge -o output shards...
inline TMergeRun MergeParts(const std::string& output, const std::vector<std::string>& shards) {
  std::vector<std::string> args = {"-o", output};
  args.insert(args.end(), shards.begin(), shards.end());
  std::ostringstream out;
  std::ostringstream err;
  TMergeRun run;
  run.Status = RunZlmerge(args, out, err);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

}  // namespace dnasuite::testutil
