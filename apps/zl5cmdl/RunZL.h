// The run driver of zl5cmdl: every probe searched on every target, results written as found.
#pragma once

#include <cstdint>
#include <iostream>
#include <ostream>
#include <vector>

#include "InputLists.h"
#include "ResultsWriter.h"  // TRunRecord
#include "RunParameters.h"
#include "search/TargetSearch.h"
#include "shardindex/ShardIndex.h"

namespace dnasuite {
class TProgressLine;
}

namespace dnasuite {

// The most bases one target may hold in this run: kMaxTargetLength, unless the environment
// variable ZL5CMDL_TEST_MAX_TARGET_LENGTH, meant for tests only, gives a smaller whole number
// (so that the refusal of giant targets can be tried on small files).
std::int64_t MaxTargetLength();

// Searches every probe on every target sequence of targets (the files of
// zlParameters.DNAFileList with their record counts, from ScanTargets), in list order and
// record by record, and writes the results file zlParameters.ResultsFile, which it creates or
// empties, in the chosen format. Progress goes to out, one line per target sequence. Returns
// false when some target could not be read or was refused for its size (it is then written as
// an empty target and the run goes on). Throws TResultsFileError when the results file cannot
// be created or written. With a progress line (a terminal on standard error), each target's
// console line is written when the target is done and the progress line shows the run
// meanwhile. Every error and refusal written on out is also reported on errors (ReportError).
// With zlParameters.IndexFile, the index written once the results file is complete holds
// record, the digests of the probes, the target list and the energy files, the stamps of the
// target files, and status 1 when record.Failing or a target could not be read.
bool RunZL(const TProbes& probes, const TZLparameters& zlParameters, const std::vector<TTargetFile>& targets,
           std::ostream& out, TProgressLine* progress = nullptr, std::ostream& errors = std::cerr,
           const TRunRecord& record = {});

}  // namespace dnasuite
