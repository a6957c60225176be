#include "InputLists.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ResultsFile.h"
#include "seqmodel/SequenceReader.h"
#include "seqmodel/ThreadStart.h"
#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

constexpr std::string_view kBlanks = " \t";

// Non-empty lines of a text file, appended to lines. A line of blanks is not empty: for
// a probe it is a probe, for the target list a (strange) path, and neither is trimmed.
bool AppendNonEmptyLines(const std::string& fileName, std::vector<std::string>& lines, std::ostream& out) {
  const std::optional<std::string> text = ReadTextFile(fileName);
  if (!text) {
    out << "Cannot open file " << fileName << '\n';
    return false;
  }
  TLineSplitter splitter(*text);
  std::string_view line;
  while (splitter.Next(line))
    if (!line.empty()) lines.emplace_back(line);
  return true;
}

// The records of a FASTA probe file (text whose first non-empty line is a title): each
// record's lines joined without their line ends, and the first word of its title.
void SplitProbeRecords(const std::string& text, TProbes& probes, std::vector<std::string>& names) {
  TLineSplitter splitter(text);
  std::string_view line;
  std::optional<std::string> name;  // the open record's name; none before the first title
  std::string probe;
  auto closeRecord = [&] {
    if (name && !probe.empty()) {
      probes.push_back(std::move(probe));
      names.push_back(std::move(*name));
    }
    probe.clear();
  };
  while (splitter.Next(line)) {
    if (!line.empty() && line.front() == '>') {
      closeRecord();
      name = std::string(FirstTitleWord(line));
    } else {
      probe.append(line);
    }
  }
  closeRecord();
}

bool IsFastaText(const std::string& text) {
  TLineSplitter splitter(text);
  std::string_view line;
  while (splitter.Next(line))
    if (!line.empty()) return line.front() == '>';
  return false;
}

bool IsBase(char c) { return c == 'A' || c == 'C' || c == 'G' || c == 'T'; }

// Letters of the nucleotide alphabet, ambiguity codes and U included, in either case.
bool IsNucleotideLetter(char c) {
  constexpr std::string_view kLetters = "ACGTUNRYKMSWBDHVacgtunrykmswbdhv";
  return kLetters.find(c) != std::string_view::npos;
}

// A probe as a warning quotes it: long ones cut and bytes that do not print written as
// \xHH, so the warning stays one readable line.
std::string Quoted(std::string_view probe) {
  constexpr std::size_t kShown = 40;
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string text = "\"";
  for (const char c : probe.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      text += c;
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xf];
    }
  }
  if (probe.size() > kShown) text += "...";
  text += '"';
  return text;
}

}  // namespace

std::string_view FirstTitleWord(std::string_view title) {
  if (!title.empty() && title.front() == '>') title.remove_prefix(1);
  const std::size_t begin = title.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  title.remove_prefix(begin);
  return title.substr(0, title.find_first_of(kBlanks));
}

bool ReadProbes(TZLparameters& zlParameters, TProbes& probes, std::ostream& out) {
  probes.clear();
  zlParameters.ProbeNames.clear();
  bool readOk = true;
  const std::optional<std::string> text = ReadTextFile(zlParameters.ProbeFile);
  if (!text) {
    out << "Cannot open file " << zlParameters.ProbeFile << '\n';
    readOk = false;
  } else if (IsFastaText(*text)) {
    SplitProbeRecords(*text, probes, zlParameters.ProbeNames);
  } else {
    TLineSplitter splitter(*text);
    std::string_view line;
    while (splitter.Next(line))
      if (!line.empty()) probes.emplace_back(line);
  }
  probes.shrink_to_fit();
  zlParameters.ProbeNames.shrink_to_fit();
  zlParameters.ProbesCount = static_cast<std::int32_t>(probes.size());
  return readOk;
}

bool ReadDNAList(TZLparameters& zlParameters, std::ostream& out) {
  return AppendNonEmptyLines(zlParameters.DNAListFileName, zlParameters.DNAFileList, out);
}

std::string ProbeLettersWarning(const TProbes& probes) {
  constexpr std::size_t kListed = 5;
  std::size_t count = 0;
  std::string listed;
  for (std::size_t k = 0; k < probes.size(); ++k) {
    const std::string& probe = probes[k];
    if (IsControlProbe(probe)) continue;  // copied to the results, never searched
    bool plain = !probe.empty();
    for (const char c : probe) plain = plain && IsBase(c);
    if (plain) continue;
    if (++count <= kListed) {
      listed += count == 1 ? " " : ", ";
      listed += "probe " + std::to_string(k) + ' ' + Quoted(probe);
    }
  }
  if (count == 0) return {};
  std::string warning = "Warning: " + std::to_string(count) + (count == 1 ? " probe holds" : " probes hold") +
                        " characters other than upper-case A, C, G, T (lower case, U, blanks, ambiguity "
                        "letters, title lines); such characters pair with nothing, so these probes find "
                        "few or no sites:" +
                        listed;
  if (count > kListed) warning += ", and " + std::to_string(count - kListed) + " more";
  warning += '.';
  return warning;
}

std::optional<std::string> TargetListWarning(const TZLparameters& zlParameters) {
  if (zlParameters.DNAFileList.empty()) return std::nullopt;
  const std::string& first = zlParameters.DNAFileList.front();
  std::error_code ec;
  if (std::filesystem::exists(first, ec)) return std::nullopt;
  constexpr std::size_t kShortestSequence = 10;  // shorter words may well be file names
  bool letters = first.size() >= kShortestSequence;
  for (const char c : first) letters = letters && IsNucleotideLetter(c);
  const char* looks = !first.empty() && first.front() == '>' ? "the title line of a sequence file"
                      : letters                              ? "a line of bases"
                                                             : nullptr;
  if (!looks) return std::nullopt;
  return "Warning: the first line of the target list " + zlParameters.DNAListFileName + " reads like " +
         looks +
         ", not a path: -TARGETLIST names a file listing the paths of the target sequence files, one per "
         "line.";
}

std::vector<TTargetFile> ScanTargets(const std::vector<std::string>& paths, std::int32_t threads) {
  std::vector<TTargetFile> targets(paths.size());
  // A pipe or a device can be read only once: counting would eat what the run must read.
  // Also notes the file's identity in targets[k].
  const auto regular = [&](std::size_t k, struct stat& status) {
    if (::stat(paths[k].c_str(), &status) != 0) return false;
    targets[k].Identified = true;
    targets[k].Device = static_cast<std::uint64_t>(status.st_dev);
    targets[k].Inode = static_cast<std::uint64_t>(status.st_ino);
    return S_ISREG(status.st_mode);
  };
  const auto count = [&](std::size_t k, bool isRegular, std::int32_t with) {
    const std::optional<std::int64_t> records = isRegular ? CountRecords(paths[k], nullptr, with) : std::nullopt;
    targets[k].Path = paths[k];
    targets[k].Records = records.value_or(1);
    targets[k].Readable = records.has_value();
  };
  if (threads < 2 || paths.size() < 2) {
    struct stat status {};
    for (std::size_t k = 0; k < paths.size(); ++k) count(k, regular(k, status), threads);
    return targets;
  }
  // Many files (a database kept a sequence a file) are counted side by side, a file a thread:
  // opening and reading a small file is mostly the system's work, which the threads then
  // share. A large file is left for all the threads at once, each counting a part of it.
  // The files of a thread that could not start are counted by those that did; the first error
  // stops the others at their next file and reaches the caller.
  constexpr off_t kLargeFile = off_t{64} << 20;
  std::mutex lock;
  std::vector<std::size_t> large;
  RunJobs(paths.size(), static_cast<std::size_t>(threads), [&](std::size_t k) {
    struct stat status {};
    const bool isRegular = regular(k, status);
    if (isRegular && status.st_size >= kLargeFile) {
      const std::lock_guard<std::mutex> guard(lock);
      large.push_back(k);
      return;
    }
    count(k, isRegular, 1);
  });
  for (const std::size_t k : large) count(k, true, threads);
  return targets;
}

std::int64_t CountTargets(const std::vector<TTargetFile>& targets) {
  std::int64_t count = 0;
  for (const TTargetFile& target : targets) count += target.Records;
  return count;
}

}  // namespace dnasuite
