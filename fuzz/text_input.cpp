// The text reader behind every input: TInputFile, ReadTextFile and TLineSplitter, and the probe
// file and target list readers of zl5cmdl built on them.
#include <algorithm>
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
  FUZZ_CHECK(*text == raw.substr(0, raw.find('\x1a')), "the text is everything before the first Ctrl-Z");

  const std::vector<std::string_view> lines = SplitAndCheck(*text);
  std::vector<std::string> nonEmpty;
  for (const std::string_view line : lines)
    if (!line.empty()) nonEmpty.emplace_back(line);

  // The target list is the non-empty lines, verbatim; so is the probe file unless its first
  // non-empty line is a title: then each title opens a record, named by its first word, whose
  // probe is its lines joined (records without text are left out).
  TProbes expected;
  std::vector<std::string> names;
  if (!nonEmpty.empty() && nonEmpty.front().front() == '>') {
    std::string probe;
    std::string name;
    bool open = false;
    auto close = [&] {
      if (open && !probe.empty()) {
        expected.push_back(probe);
        names.push_back(name);
      }
      probe.clear();
    };
    for (const std::string& line : nonEmpty) {
      if (line.front() != '>') {
        probe += line;
        continue;
      }
      close();
      open = true;
      const std::size_t begin = line.find_first_not_of(" \t", 1);
      name = begin == std::string::npos ? "" : line.substr(begin, line.find_first_of(" \t", begin) - begin);
    }
    close();
  } else {
    expected = nonEmpty;
  }
  TZLparameters parameters;
  parameters.ProbeFile = path;
  parameters.DNAListFileName = path;
  parameters.DNAFileList = {"already listed"};
  TProbes probes = {"left from before"};
  std::ostringstream out;
  FUZZ_CHECK(ReadProbes(parameters, probes, out), "the probe file must read");
  FUZZ_CHECK(probes == expected, "probes are the non-empty lines, or the records of a FASTA file");
  FUZZ_CHECK(parameters.ProbeNames == names, "probe names are the records' first title words");
  FUZZ_CHECK(parameters.ProbesCount == static_cast<std::int32_t>(probes.size()), "probe count");
  FUZZ_CHECK(ReadDNAList(parameters, out), "the target list must read");
  FUZZ_CHECK(parameters.DNAFileList.size() == nonEmpty.size() + 1 &&
                 std::equal(nonEmpty.begin(), nonEmpty.end(), parameters.DNAFileList.begin() + 1),
             "target paths are appended, verbatim");
  FUZZ_CHECK(out.str().empty(), "nothing printed for a readable file");
  return 0;
}
