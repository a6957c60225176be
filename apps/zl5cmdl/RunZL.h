// The run driver of zl5cmdl: every probe searched on every target, results written as found.
#pragma once

#include <cstdint>
#include <ostream>

#include "searchengine/StdTypes.h"

namespace dnasuite {
class TProgressLine;
}

namespace dnasuite {

// Buckets of the hit search's position tables for a target of dnaLength bases: the length
// itself up to 600 bases (at least 1), beyond that one bucket per 300 positions, or per 220
// when more than one mismatch is allowed (rounded to nearest, halves to even).
std::int32_t ChoosePHSize(std::int32_t dnaLength, std::int32_t mismatches);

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
