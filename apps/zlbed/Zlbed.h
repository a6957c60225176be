// The zlbed program: a zl5cmdl results file to BED on standard output.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace dnasuite {

// The usage text, printed by --help and after a usage error.
const char* ZlbedUsage();

// Runs zlbed with its arguments (without the program name): reads the results file named by
// the one argument ("-" or no argument: standard input; gzip-compressed or plain), writes its
// sites as BED6 lines to out and messages to err. Returns the exit status: 0 done, 1 the input
// could not be read or parsed or the output not written, 2 a usage error.
int RunZlbed(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dnasuite
