// The three steps of a taxon renaming run: read the tree text, apply the associations, write it.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// How the keys of the associations are matched: wherever their bytes occur in the text, or
// only as whole taxon names of a Newick tree (see TNewickNames).
enum class TKeyMatching { Text, WholeNames };

// What a renaming run found that the user should hear of besides its counts.
struct TRenamingWarnings {
  // Text matching: the keys, in file order and each once, that renamed something inside a
  // longer name or a number (see InsideLongerName).
  std::vector<std::string> KeysInsideNames;
  // Whole names: the line of the tree text (from 1; 0: none) where a quote or [ that is never
  // closed opens, and which of the two it is. No names after it were renamed.
  std::size_t UnclosedLine = 0;
  char Unclosed = '\0';
};

// Applies the associations of the file associationFileName (the console when the name is empty) to
// dndFile in the file's order. Each line holds a key, the delimiter (one or more bytes) and the
// new name; it is cut at the first delimiter and nothing is trimmed. Writes one progress line
// per association to out. Throws TFileError when the file cannot be read; dndFile is then
// unchanged.
TRenamingWarnings ReemplazarNombres(const std::string& associationFileName, std::string& dndFile,
                                    std::string_view delimiter, TKeyMatching matching, TConsoleInput& console,
                                    std::ostream& out);

// Writes dndFile, exactly, to the file dndFileName: to a temporary file beside it, renamed over
// it once complete, so a failure never leaves a partial output and naming the tree file itself
// replaces it whole. Devices and pipes are written directly. An empty name writes to console.
// Throws TFileError.
void GrabarDND(const std::string& dndFileName, const std::string& dndFile, std::ostream& console);

// Flushes the console and throws TFileError when anything written to it was lost.
void FlushConsole(std::ostream& console);

}  // namespace dnasuite
