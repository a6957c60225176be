// The zlmerge program: shard results files of one zl5cmdl run merged into the run's results file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace dnasuite {

// The usage text, printed by --help and after a usage error.
const char* ZlmergeUsage();

// Runs zlmerge with its arguments (without the program name): "-o MERGED SHARD...". Each
// SHARD is a results file that zl5cmdl wrote with -PROBESHARD, -TARGETSHARD and
// -INDEXFILE SHARD.idx; together they must be every part of one run. Writes MERGED, through a
// temporary file in its folder renamed into place, so that it is never left half-written, and
// messages to err. Returns the exit status: 0 done, 1 a shard or index missing, unreadable or
// not fitting the others (parts of runs with other settings or inputs included), or the output
// not written (no output is left), 2 a usage error. A part whose run ended with status 1 (an
// input it could not read) is merged, and the status is then 1, the whole run's.

int RunZlmerge(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dnasuite
