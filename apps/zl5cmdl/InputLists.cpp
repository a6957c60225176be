#include "InputLists.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ErrorReport.h"
#include "bases/Bases.h"
#include "ResultsFile.h"
#include "seqmodel/SequenceReader.h"
#include "concurrency/ParallelFor.h"
#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

// What a copy from a spreadsheet or an editor leaves around a probe line; CR too, for a line
// end that the line splitter did not take as one.
constexpr std::string_view kAroundProbe = " \t\r";
constexpr char kCtrlZ = 26;

std::string_view Trimmed(std::string_view line) {
  const std::size_t begin = line.find_first_not_of(kAroundProbe);
  if (begin == std::string_view::npos) return {};
  return line.substr(begin, line.find_last_not_of(kAroundProbe) - begin + 1);
}

// What a probe holds that no probe may: a blank or tab (it would shift the columns of the
// table format), a backslash (the field separator of the other formats) or a control
// character. Empty when it holds none.
std::string_view ForbiddenInside(std::string_view probe) {
  for (const char c : probe) {
    if (c == ' ') return "a blank";
    if (c == '\t') return "a tab";
    if (c == '\\') return "a backslash";
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return "a control character";
  }
  return {};
}

// A base in either case.
bool IsBase(char c) { return bases::IsBase(c) || bases::IsBase(static_cast<char>(c - 'a' + 'A')); }

// A letter of the IUPAC sets (bases::IupacSet) in either case.
bool IsIupacLetter(char c) {
  return bases::IupacSet(c) != 0 || bases::IupacSet(static_cast<char>(c - 'a' + 'A')) != 0;
}

// Letters of the nucleotide alphabet, ambiguity codes and U included, in either case.
bool IsNucleotideLetter(char c) {
  constexpr std::string_view kLetters = "ACGTUNRYKMSWBDHVacgtunrykmswbdhv";
  return kLetters.find(c) != std::string_view::npos;
}

// A probe as a message quotes it: long ones cut and bytes that do not print written as
// \xHH, so the message stays one readable line.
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

// The probes of a probe file's text, in file order, and their names when it is FASTA (its
// first non-empty line a title): each record's lines joined. Every line is taken without the
// blanks, tabs and CR around it. A probe line holding something no probe may stops the
// reading: its 1-based line number and what it holds come back (probes then half read).
struct TBadProbeLine {
  std::size_t Number = 0;
  std::string Text;  // the line, trimmed
  std::string_view What;
};

std::optional<TBadProbeLine> SplitProbes(const std::string& text, TProbes& probes,
                                         std::vector<std::string>& names) {
  bool fasta = false;
  {
    TLineSplitter splitter(text);
    std::string_view line;
    while (splitter.Next(line)) {
      line = Trimmed(line);
      if (line.empty()) continue;
      fasta = line.front() == '>';
      break;
    }
  }
  std::optional<std::string> name;  // the open FASTA record's name; none before the first title
  std::string probe;
  auto closeRecord = [&] {
    if (name && !probe.empty()) {
      probes.push_back(std::move(probe));
      names.push_back(std::move(*name));
    }
    probe.clear();
  };
  TLineSplitter splitter(text);
  std::string_view line;
  for (std::size_t number = 1; splitter.Next(line); ++number) {
    line = Trimmed(line);
    if (line.empty()) continue;
    if (fasta && line.front() == '>') {
      closeRecord();
      name = std::string(FirstTitleWord(line));
      continue;
    }
    if (const std::string_view what = ForbiddenInside(line); !what.empty())
      return TBadProbeLine{number, std::string(line), what};
    if (fasta)
      probe.append(line);
    else
      probes.emplace_back(line);
  }
  closeRecord();
  return std::nullopt;
}

// True when the start of a target list's text (its byte-order mark gone) is the title line
// of a sequence file rather than a path: it begins with ">" and names no existing file.
bool BeginsAsSequenceFile(std::string_view text) {
  if (text.empty() || text.front() != '>') return false;
  const std::string firstLine(text.substr(0, text.find_first_of("\r\n")));
  std::error_code ec;
  return !std::filesystem::exists(firstLine, ec);
}

}  // namespace

TProbeFileRead ReadProbes(TZLparameters& zlParameters, TProbes& probes, std::ostream& out,
                          std::ostream* errors) {
  probes.clear();
  zlParameters.ProbeNames.clear();
  zlParameters.ProbesCount = 0;
  TProbeFileRead read;
  std::string reason;
  const std::optional<std::string> text = ReadTextFile(zlParameters.ProbeFile, &reason);
  if (!text) {
    out << "Cannot open file " << zlParameters.ProbeFile << '\n';
    if (errors) ReportError(*errors, "Cannot open probe file", zlParameters.ProbeFile, reason);
    read.Opened = false;
    return read;
  }
  if (const std::optional<TBadProbeLine> bad = SplitProbes(*text, probes, zlParameters.ProbeNames)) {
    const std::string why = "the probe " + Quoted(bad->Text) + " holds " + std::string(bad->What) +
                            "; a probe is one word of letters, without blanks, tabs, backslashes or control "
                            "characters";
    out << "Error: Probe file " << zlParameters.ProbeFile << ", line " << bad->Number << ": " << why << ".\n";
    if (errors)
      ReportError(*errors, "Bad probe on line " + std::to_string(bad->Number) + " of the probe file",
                  zlParameters.ProbeFile, why);
    probes.clear();
    zlParameters.ProbeNames.clear();
    read.Refused = true;
    return read;
  }
  probes.shrink_to_fit();
  zlParameters.ProbeNames.shrink_to_fit();
  zlParameters.ProbesCount = static_cast<std::int32_t>(probes.size());
  return read;
}

bool ReadDNAList(TZLparameters& zlParameters, std::ostream& out, std::ostream* errors) {
  const std::string& path = zlParameters.DNAListFileName;
  const auto cannotOpen = [&](const std::string& reason) {
    out << "Cannot open file " << path << '\n';
    if (errors) ReportError(*errors, "Cannot open target list", path, reason);
    return false;
  };
  TInputFile file;
  if (!file.Open(path)) return cannotOpen(file.Error());
  // A sequence file given in place of the list (a genome, plain or compressed) is told by its
  // first line, before the rest is read: its lines are no paths, and it may be gigabytes. A
  // path is never longer than kLongestPath, so a first line that long is not one.
  constexpr std::size_t kLongestPath = 4096;
  constexpr std::size_t kBlockSize = std::size_t{1} << 16;
  std::string text;
  const auto block = std::make_unique_for_overwrite<char[]>(kBlockSize);
  bool decided = false;
  bool sequenceFile = false;
  const auto decide = [&] {
    decided = true;
    std::string_view start = text;
    if (start.starts_with(kUtf8ByteOrderMark)) start.remove_prefix(kUtf8ByteOrderMark.size());
    // Only a regular file is taken as the target: a pipe could not be read again.
    std::error_code ec;
    sequenceFile = BeginsAsSequenceFile(start) && std::filesystem::is_regular_file(path, ec);
  };
  for (;;) {
    const std::ptrdiff_t got = file.Read(block.get(), kBlockSize);
    if (got < 0) return cannotOpen(file.Error());
    if (got == 0) break;
    std::string_view piece(block.get(), static_cast<std::size_t>(got));
    // A Ctrl-Z ends the text: nothing after it is read.
    const std::size_t ctrlZ = piece.find(kCtrlZ);
    text.append(piece.substr(0, ctrlZ));
    if (!decided && (text.find_first_of("\r\n") != std::string::npos || text.size() > kLongestPath)) decide();
    if (sequenceFile || ctrlZ != std::string_view::npos) break;
  }
  if (!decided) decide();
  if (sequenceFile) {
    zlParameters.DNAFileList.push_back(path);
    if (errors) {
      *errors
          << ErrorLine("Note: the target list", path)
          << " reads as a sequence file (its first line is a title, not a path), so it is searched as the "
             "only target file; -TARGETLIST names a file listing the paths of the target files, one per "
             "line.\n";
      errors->flush();
    }
    return true;
  }
  if (text.starts_with(kUtf8ByteOrderMark)) text.erase(0, kUtf8ByteOrderMark.size());
  TLineSplitter splitter(text);
  std::string_view line;
  while (splitter.Next(line))
    if (!line.empty()) zlParameters.DNAFileList.emplace_back(line);
  return true;
}

std::string ProbeLettersWarning(const TProbes& probes, bool iupac) {
  constexpr std::size_t kListed = 5;
  std::size_t count = 0;
  std::string listed;
  for (std::size_t k = 0; k < probes.size(); ++k) {
    const std::string& probe = probes[k];
    if (IsControlProbe(probe)) continue;  // copied to the results, never searched
    bool plain = !probe.empty();
    for (const char c : probe) plain = plain && (IsBase(c) || (iupac && IsIupacLetter(c)));
    if (plain) continue;
    if (++count <= kListed) {
      listed += count == 1 ? " " : ", ";
      listed += "probe " + std::to_string(k) + ' ' + Quoted(probe);
    }
  }
  if (count == 0) return {};
  std::string warning =
      "Warning: " + std::to_string(count) + (count == 1 ? " probe holds" : " probes hold") +
      " characters other than A, C, G, T (in either case): U, ambiguity letters such as N, "
      "title lines or other bytes pair with nothing, so these probes find few or no sites:" +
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
  ParallelFor(paths.size(), static_cast<std::size_t>(threads), [&](std::size_t k) {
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
