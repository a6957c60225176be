// The three steps of a taxon renaming run: read the tree text, apply the associations, write it.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>

#include "ConsoleInput.h"

namespace dnasuite {

// A file, or the console standing for one, that cannot be opened, read or written. The message
// names the file and the reason.
class TFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// dndFile := the whole content of the file dndFileName, byte for byte with its line ends, up to
// (not including) the first Ctrl-Z. An empty name reads the text from the console instead.
// Throws TFileError.
void LeerDND(const std::string& dndFileName, std::string& dndFile, TConsoleInput& console);

// Applies the associations of the file clavesFileName (the console when the name is empty) to
// dndFile in the file's order. Each line holds a key, the delimiter and the new name; it is cut
// at the first delimiter and nothing is trimmed. Writes one progress line per association to
// out. Throws TFileError when the file cannot be read; dndFile is then unchanged.
void ReemplazarNombres(const std::string& clavesFileName, std::string& dndFile, char delimiter,
                       TConsoleInput& console, std::ostream& out);

// Writes dndFile, exactly, to the file dndFileName: to a temporary file beside it, renamed over
// it once complete, so a failure never leaves a partial output and naming the tree file itself
// replaces it whole. Devices and pipes are written directly. An empty name writes to console.
// Throws TFileError.
void GrabarDND(const std::string& dndFileName, const std::string& dndFile, std::ostream& console);

// Flushes the console and throws TFileError when anything written to it was lost.
void FlushConsole(std::ostream& console);

}  // namespace dnasuite
