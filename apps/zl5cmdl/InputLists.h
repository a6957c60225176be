// Reading the probe file and the target list, the two inputs that name a run's work.
#pragma once

#include <ostream>

#include "searchengine/StdTypes.h"

namespace dnasuite {

// Replaces probes with the non-empty lines of zlParameters.ProbeFile, verbatim, in file
// order, and sets zlParameters.ProbesCount. A file that cannot be read prints
// "Cannot open file <name>" on out, leaves no probes and returns false.
bool ReadProbes(TZLparameters& zlParameters, TProbes& probes, std::ostream& out);

// Appends the non-empty lines of zlParameters.DNAListFileName, verbatim, to
// zlParameters.DNAFileList. A file that cannot be read prints "Cannot open file <name>"
// on out, appends nothing and returns false.
bool ReadDNAList(TZLparameters& zlParameters, std::ostream& out);

}  // namespace dnasuite
