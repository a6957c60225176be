// The console dialogue of taxswap: banner, the four questions, and the run they drive.
#pragma once

#include <istream>
#include <ostream>

namespace dnasuite {

// Exit statuses of a run.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFileError = 1;   // a file, or the console, could not be read or written
inline constexpr int kExitInputEnded = 2;  // the input ended, or could not be read, before an answer

// Runs the whole dialogue: answers and any text typed in place of a file come from in, the
// transcript (and the changed text when no output file is named) goes to out. A failure stops
// the run at once with a message on out (on err when out itself cannot be written); the
// questions not yet asked are not shown. Returns the exit status.
int RunDialogue(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace dnasuite
