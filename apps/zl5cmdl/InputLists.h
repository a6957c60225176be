// Reading the probe file and the target list, the two inputs that name a run's work.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "RunParameters.h"
#include "textutil/TextUtil.h"  // FirstTitleWord, which names probes and targets

namespace dnasuite {

// What reading the probe file came to; true when every probe was read and may be searched.
struct TProbeFileRead {
  bool Opened = true;    // false: the file could not be read
  bool Refused = false;  // a probe holds what no probe may: the run cannot go on
  explicit operator bool() const { return Opened && !Refused; }
};

// Replaces probes with the probes of zlParameters.ProbeFile, in file order, and sets
// zlParameters.ProbesCount and zlParameters.ProbeNames. Every line is taken without the
// blanks, tabs and CR around it (a copy from a spreadsheet leaves them), and lines left empty
// are skipped. A file whose first non-empty line begins with ">" is read as FASTA: each
// record's name is the first word of its title (words separated by blanks or tabs; "" when
// there is none) and its probe is the record's lines joined; records without probe text are
// skipped. Any other file gives one probe per non-empty line and no names. Letters keep their
// case (the search takes lower case as upper case; the results print the probe as given).
// A file that cannot be read prints "Cannot open file <name>" on out, and on errors (when
// given) the reason. A probe line holding a blank, tab, backslash or control character inside
// is refused: "Error: Probe file <name>, line <n>: ..." on out and errors, Refused set.
// Either way no probes are left.
TProbeFileRead ReadProbes(TZLparameters& zlParameters, TProbes& probes, std::ostream& out,
                          std::ostream* errors = nullptr);

// Appends the non-empty lines of zlParameters.DNAListFileName, verbatim, to
// zlParameters.DNAFileList. A file that cannot be read prints "Cannot open file <name>"
// on out (and on errors, when given, the reason), appends nothing and returns false.
// A regular file whose text (plain or gzip-compressed) begins with ">" and whose first line
// names no existing file is a sequence file given in place of the list: it is appended itself,
// as the only target file, with a note on errors; only its first line is read here.
bool ReadDNAList(TZLparameters& zlParameters, std::ostream& out, std::ostream* errors = nullptr);

// Warnings about the probes (control probes aside) that hold anything but A, C, G, T in
// either case (with iupac, anything but the IUPAC letters A to N of bases::IupacSet):
// the first few with their 0-based numbers and how many in all. Empty when there are none.
std::string ProbeLettersWarning(const TProbes& probes, bool iupac = false);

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
