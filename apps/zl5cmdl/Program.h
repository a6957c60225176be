// The run sequence of zl5cmdl, from the banner to the final message, callable in-process.
#pragma once

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace dnasuite {

// Exit statuses: the job was done; a file could not be read or written (or the energy
// files are missing); the command line cannot run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

// Each argument followed by one blank: "a b " for the arguments a and b, "" for none.
std::string GetCommandLine(const std::vector<std::string>& args);

// Runs zl5cmdl on the program arguments args (without the program's own name). The energy
// files are looked up in workPath, the executable's directory with its trailing "/".
// All console text goes to out; warnings (energy-file doubts, values taken as something else,
// probes with letters that pair with nothing, a target list that reads like a sequence file)
// go to warnings, and so does every error the console shows, said again as one ErrorLine with
// the file and the system's reason. A failure of the system (no memory, no thread) stops the
// run with a message saying what it was doing. Returns the exit status. "--help" or "-h"
// prints the help text, "--version" the version line, both on out and with status 0.
// showProgress: draw a progress line on standard error (main passes true when that is a
// terminal).
int RunProgram(const std::vector<std::string>& args, const std::string& workPath, std::ostream& out,
               bool showProgress = false, std::ostream& warnings = std::cerr);

}  // namespace dnasuite
