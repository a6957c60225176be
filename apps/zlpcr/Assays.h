// The assays zlpcr looks for: a pair of primers, and the probe between them, named.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite {

// One assay of the pairs file. The oligos are written 5'->3' in upper case; the reverse
// primer anneals to the top strand's reverse complement, as ordered.
struct TAssay {
  std::string Name;
  std::string Forward;
  std::string Reverse;
  std::string Probe;  // empty when the assay has none
};

// A pairs file that cannot be used: the message names the file, and the line when one is at
// fault. Usage() tells a fault of the text (a usage error) from a file that cannot be read.
class TAssayError : public std::runtime_error {
 public:
  TAssayError(const std::string& message, bool usage) : std::runtime_error(message), FUsage(usage) {}
  bool Usage() const { return FUsage; }

 private:
  bool FUsage;
};

// True for the letters an oligo may hold, in either case: the bases A, C, G, T and the IUPAC
// codes of their sets (R Y S W K M B D H V N). A code stands for a set of bases, and pairs
// with the partner of every base of its set.
bool IsOligoLetter(char letter);

// The assays of a pairs file's text (path names it in messages): one a line, tab-separated
// "name forward reverse [probe]"; blanks around a field are dropped, an empty probe field
// means no probe; lines beginning with "#" and blank lines are skipped. Throws TAssayError
// (a usage error) for a line with another number of fields, an empty name or primer, or a
// letter that is not an oligo letter, naming the file and line; also for a text with no
// assay at all.
std::vector<TAssay> ParseAssays(std::string_view text, const std::string& path);

// The same read from the file path (plain or gzip-compressed); a file that cannot be read
// throws TAssayError, not a usage error.
std::vector<TAssay> ReadAssays(const std::string& path);

}  // namespace dnasuite
