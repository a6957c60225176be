// The run driver of zl5cmdl: every probe searched on every target, results written as found.
#pragma once

#include <cstdint>
#include <ostream>

#include "searchengine/StdTypes.h"
#include "searchengine/TargetSearch.h"  // ChoosePHSize

namespace dnasuite {
class TProgressLine;
}

namespace dnasuite {

// Searches every probe on every target of zlParameters.DNAFileList, in list order, and writes
// the results file zlParameters.ResultsFile, which it creates or empties, in the chosen
// format. Progress goes to out, one line per target. Returns false when some target file
// could not be read (it is then written as an empty target and the run goes on). Throws
// TResultsFileError when the results file cannot be created or written. With a progress
// line (a terminal on standard error), each target's console line is written when the
// target is done and the progress line shows the run meanwhile.
bool RunZL(const TProbes& probes, const TZLparameters& zlParameters, std::ostream& out,
           TProgressLine* progress = nullptr);

}  // namespace dnasuite
