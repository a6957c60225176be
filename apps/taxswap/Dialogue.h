// The console dialogue of taxswap: banner, the four questions, and the run they drive.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace dnasuite {

// Exit statuses of a run.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFileError = 1;   // a file, or the console, could not be read or written
inline constexpr int kExitInputEnded = 2;  // the input ended, or could not be read, before an answer

// The settings the command line gives a run.
struct TTaxSwapOptions {
  bool WholeNames = false;  // keys match whole taxon names only (--whole-names, -w)
};

// Runs the whole dialogue: answers and any text typed in place of a file come from in, the
// transcript (and the changed text when no output file is named) goes to out. A failure stops
// the run at once with a message on out (on err when out itself cannot be written); the
// questions not yet asked are not shown. Warnings about the renaming go to err. Returns the
// exit status.
int RunDialogue(std::istream& in, std::ostream& out, std::ostream& err, const TTaxSwapOptions& options = {});

// The help text of the command line: what the program does and its options.
const char* TaxSwapUsage();

// The command line: "--help" or "-h" prints the help text and "--version" the version line on
// out, and the exit status is returned. Otherwise "--whole-names" or "-w" sets
// options.WholeNames, any other argument is ignored with a note on err, and nothing is
// returned: the dialogue runs.
std::optional<int> RunOptions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                              TTaxSwapOptions& options);

}  // namespace dnasuite
