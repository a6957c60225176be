// The text reader behind every input: TInputFile, ReadTextFile and TLineSplitter, and the probe
// file and target list readers of zl5cmdl built on them.
#include <algorithm>
#include <exception>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "InputLists.h"
#include "textutil/TextInput.h"

using namespace dnasuite;
using dnasuite::fuzz::TFuzzInput;

namespace {

// Everything TInputFile hands out, read in pieces of chunk bytes; false on a read error.
bool ReadInChunks(const std::string& path, std::size_t chunk, std::string& text) {
  TInputFile file;
  FUZZ_CHECK(file.Open(path), "a regular file must open: " + file.Error());
  std::string buffer(chunk, '\0');
  for (;;) {
    const std::ptrdiff_t got = file.Read(buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) return true;
    FUZZ_CHECK(static_cast<std::size_t>(got) <= chunk, "Read gave more than asked");
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

// Splits text into lines and checks that the lines with the line ends between them give back
// exactly the text; returns the lines.
std::vector<std::string_view> SplitAndCheck(const std::string& text) {
  std::vector<std::string_view> lines;
  TLineSplitter splitter(text);
  std::string_view line;
  std::size_t pos = 0;
  while (splitter.Next(line)) {
    FUZZ_CHECK(line.data() == text.data() + pos, "a line must start where the previous one ended");
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos, "a line holds no line end");
    pos += line.size();
    const bool last = pos == text.size();
    if (!last) {
      // Exactly one line end: LF, CR, or CR LF.
      if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
        pos += 2;
      } else {
        FUZZ_CHECK(text[pos] == '\r' || text[pos] == '\n', "lines are separated by line ends");
        ++pos;
      }
    }
    lines.push_back(line);
  }
  FUZZ_CHECK(pos == text.size(), "the lines and their ends must cover the whole text");
  FUZZ_CHECK(lines.empty() == text.empty(), "only an empty text has no line");
  return lines;
}

// A probe file as its reader may take it: lines (split at line ends) that are empty once
// trimmed are skipped; a file whose first such line begins with ">" is FASTA, each title
// opening a record named by its first word, whose probe is its lines joined (records
// without text are left out). trimLines takes blanks and tabs off every line first,
// trimProbes off every probe once joined; the verbatim reading uses neither.
struct TProbeReading {
  TProbes Probes;
  std::vector<std::string> Names;
  friend bool operator==(const TProbeReading&, const TProbeReading&) = default;
};

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

TProbeReading ReadingOf(const std::vector<std::string_view>& lines, bool trimLines, bool trimProbes) {
  std::vector<std::string_view> kept;
  for (std::string_view line : lines) {
    if (trimLines) line = Trim(line);
    if (!line.empty()) kept.push_back(line);
  }
  TProbeReading reading;
  const auto add = [&](std::string_view probe, std::string_view name, bool named) {
    if (trimProbes) probe = Trim(probe);
    if (probe.empty()) return;
    reading.Probes.emplace_back(probe);
    if (named) reading.Names.emplace_back(name);
  };
  if (kept.empty() || kept.front().front() != '>') {
    for (const std::string_view line : kept) add(line, {}, false);
    return reading;
  }
  std::string probe;
  std::string_view name;
  for (const std::string_view line : kept) {
    if (line.front() != '>') {
      probe += line;
      continue;
    }
    add(probe, name, true);  // the record before (nothing before the first title)
    probe.clear();
    const std::size_t begin = line.find_first_not_of(" \t", 1);
    name = begin == std::string_view::npos ? std::string_view()
                                           : line.substr(begin, line.find_first_of(" \t", begin) - begin);
  }
  add(probe, name, true);
  return reading;
}

// A probe holding a blank, tab, backslash or control character, which a reader may refuse.
bool Refusable(const TProbes& probes) {
  for (const std::string& probe : probes)
    for (const char c : probe)
      if (c == ' ' || c == '\t' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
        return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput input(data, size);
  const std::size_t chunk = 1 + input.Byte() % 64;
  const std::string bytes(input.Rest());
  const std::string path = fuzz::WriteScratch("input.txt", bytes);

  std::string raw;
  const bool rawOk = ReadInChunks(path, chunk, raw);
  if (!fuzz::IsGzip(bytes)) {
    FUZZ_CHECK(rawOk && raw == bytes, "a plain file reads back byte for byte");
  }

  std::string reason;
  const std::optional<std::string> text = ReadTextFile(path, &reason);
  FUZZ_CHECK(text.has_value() == rawOk, "ReadTextFile fails exactly when reading fails: " + reason);
  if (!text) return 0;
  std::string_view expectedText = std::string_view(raw).substr(0, raw.find('\x1a'));
  if (expectedText.starts_with(kUtf8ByteOrderMark)) expectedText.remove_prefix(kUtf8ByteOrderMark.size());
  FUZZ_CHECK(*text == expectedText,
             "the text is everything before the first Ctrl-Z, without a byte-order mark");

  const std::vector<std::string_view> lines = SplitAndCheck(*text);
  std::vector<std::string> nonEmpty;
  for (const std::string_view line : lines)
    if (!line.empty()) nonEmpty.emplace_back(line);

  // The probes are read verbatim, or with blanks and tabs trimmed off their lines or their
  // probes; a reader may also refuse a probe with a blank, tab, backslash or control
  // character inside.
  const TProbeReading readings[] = {ReadingOf(lines, false, false), ReadingOf(lines, true, false),
                                    ReadingOf(lines, false, true), ReadingOf(lines, true, true)};
  bool refusable = false;
  for (const TProbeReading& reading : readings) refusable = refusable || Refusable(reading.Probes);
  TZLparameters parameters;
  parameters.ProbeFile = path;
  parameters.DNAListFileName = path;
  parameters.DNAFileList = {"already listed"};
  TProbes probes = {"left from before"};
  std::ostringstream out;
  bool probesRead = false;
  try {
    probesRead = ReadProbes(parameters, probes, out);
  } catch (const std::exception& error) {
    FUZZ_CHECK(refusable, std::string("probes refused without a probe to refuse: ") + error.what());
  }
  if (probesRead) {
    const TProbeReading got{probes, parameters.ProbeNames};
    FUZZ_CHECK(std::find(std::begin(readings), std::end(readings), got) != std::end(readings),
               "probes are the non-empty lines, or the records of a FASTA file, with their names");
    FUZZ_CHECK(parameters.ProbesCount == static_cast<std::int32_t>(probes.size()), "probe count");
    FUZZ_CHECK(out.str().empty(), "nothing printed for a readable probe file");
  } else {
    FUZZ_CHECK(refusable, "a readable probe file must read:\n" + out.str());
  }
  std::ostringstream listOut;
  FUZZ_CHECK(ReadDNAList(parameters, listOut), "the target list must read");
  // The target paths are the non-empty lines, appended verbatim; a list that starts like a
  // sequence file (">" or compressed data) may be taken as the only target file itself.
  const std::vector<std::string> added(parameters.DNAFileList.begin() + 1, parameters.DNAFileList.end());
  const bool looksLikeSequences = fuzz::IsGzip(bytes) || bytes.starts_with('>') || text->starts_with('>');
  FUZZ_CHECK(parameters.DNAFileList.front() == "already listed" &&
                 (added == nonEmpty || (looksLikeSequences && added == std::vector<std::string>{path})),
             "target paths are appended, verbatim");
  FUZZ_CHECK(listOut.str().empty(), "nothing printed for a readable target list");
  return 0;
}
