// Reading the probe file and the target list, the two inputs that name a run's work.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "searchengine/StdTypes.h"

namespace dnasuite {

// Replaces probes with the probes of zlParameters.ProbeFile, in file order, and sets
// zlParameters.ProbesCount and zlParameters.ProbeNames. A file whose first non-empty line
// begins with ">" is read as FASTA: each record's name is the first word of its title (words
// separated by blanks or tabs; "" when there is none) and its probe is the record's lines
// joined without their line ends, exactly as written; records without probe text are
// skipped. Any other file gives one probe per non-empty line, verbatim, and no names.
// A file that cannot be read prints "Cannot open file <name>" on out, leaves no probes and
// returns false.
bool ReadProbes(TZLparameters& zlParameters, TProbes& probes, std::ostream& out);

// Appends the non-empty lines of zlParameters.DNAListFileName, verbatim, to
// zlParameters.DNAFileList. A file that cannot be read prints "Cannot open file <name>"
// on out, appends nothing and returns false.
bool ReadDNAList(TZLparameters& zlParameters, std::ostream& out);

// The first word of a title line after its leading ">" (if any), words separated by blanks
// or tabs; empty when there is none.
std::string_view FirstTitleWord(std::string_view title);

// Warnings about the probes (control probes aside) that hold anything but A, C, G, T:
// the first few with their 0-based numbers and how many in all. Empty when there are none.
std::string ProbeLettersWarning(const TProbes& probes);

// A warning when the first entry of the target list reads like the title line or the bases
// of a sequence file rather than a path (and names no existing file); nothing otherwise.
std::optional<std::string> TargetListWarning(const TZLparameters& zlParameters);

// A target sequence file of the list and the number of target sequences (records) it holds.
struct TTargetFile {
  std::string Path;
  std::int64_t Records = 1;
  // false: the records could not be counted, the file being unreadable (to its end), FASTQ or
  // not a regular file (a pipe can be read only once); it is then one target, read as one
  // sequence (a FASTQ file is refused unread).
  bool Readable = true;
  // The file's device and inode as the count found them (Identified false when it could not
  // look): tells the file from the results file without asking the system again.
  bool Identified = false;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
};

// Counts the records of every file of paths, in one streaming pass each that holds nothing
// but a read block: with several `threads`, small files side by side, a file a thread, and a
// large plain file split among them all. The files come back in list order. Prints nothing: a
// file that cannot be read is reported when the run reaches it.
std::vector<TTargetFile> ScanTargets(const std::vector<std::string>& paths, std::int32_t threads = 1);

// The number of target sequences of a run: the sum of the files' records.
std::int64_t CountTargets(const std::vector<TTargetFile>& targets);

}  // namespace dnasuite
