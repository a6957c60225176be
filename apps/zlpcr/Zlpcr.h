// The zlpcr program: the products primer pairs can make on target sequences.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace dnasuite {

// Runs zlpcr with its arguments (without the program name); workPath is the executable's
// directory (with its separator), where the energy files are looked for unless --energy-dir
// names another. The products go to out, or to the file of --output (written whole or not at
// all); messages go to err. Returns the exit status: 0 done, 1 a file that cannot be read
// (the energy files, the pairs file, the target list, a target file or record: the products
// of the others are written) or the output not written, 2 a usage error (the command line, or
// a fault in the pairs file: nothing is written).
int RunZlpcr(const std::vector<std::string>& args, const std::string& workPath, std::ostream& out,
             std::ostream& err);

}  // namespace dnasuite
