// The text reader behind every input: TInputFile, ReadTextFile and TLineSplitter, and the probe
// file and target list readers of zl5cmdl built on them, judged by a model of each.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "InputLists.h"
#include "ProbeFileModel.h"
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
  std::string_view expectedText = std::string_view(raw).substr(0, raw.find('\x1a'));
  if (expectedText.starts_with(kUtf8ByteOrderMark)) expectedText.remove_prefix(kUtf8ByteOrderMark.size());
  FUZZ_CHECK(*text == expectedText,
             "the text is everything before the first Ctrl-Z, without a byte-order mark");

  const std::vector<std::string_view> lines = SplitAndCheck(*text);
  std::vector<std::string> nonEmpty;
  for (const std::string_view line : lines)
    if (!line.empty()) nonEmpty.emplace_back(line);

  // The probes: exactly the model's reading, or a refusal, with its message on the console and
  // on standard error, exactly when a probe line holds a forbidden character inside.
  const fuzz::TProbeFileModel model = fuzz::ModelProbeFile(*text);
  TZLparameters parameters;
  parameters.ProbeFile = path;
  parameters.DNAListFileName = path;
  parameters.DNAFileList = {"already listed"};
  parameters.ProbeNames = {"left from before"};
  TProbes probes = {"left from before"};
  std::ostringstream out;
  std::ostringstream errors;
  const TProbeFileRead read = ReadProbes(parameters, probes, out, &errors);
  FUZZ_CHECK(read.Opened, "a readable probe file opens: " + out.str());
  FUZZ_CHECK(read.Refused == model.Refused,
             model.Refused
                 ? "line " + std::to_string(model.BadLine) + " holds " + model.What + ", not refused"
                 : "refused with every probe line plain:\n" + out.str());
  FUZZ_CHECK(static_cast<bool>(read) == !model.Refused, "a refused file is not read");
  if (model.Refused) {
    FUZZ_CHECK(probes.empty() && parameters.ProbeNames.empty() && parameters.ProbesCount == 0,
               "a refused file leaves no probes");
    const std::string wrong = fuzz::CheckRefusalMessages(model, path, out.str(), errors.str());
    FUZZ_CHECK(wrong.empty(), wrong + "\nconsole:\n" + out.str() + "standard error:\n" + errors.str());
    const std::string console = out.str();
    const std::string reported = errors.str();
    FUZZ_CHECK(std::count(console.begin(), console.end(), '\n') == 1 &&
                   std::count(reported.begin(), reported.end(), '\n') == 1,
               "one line on each stream:\n" + console + reported);
  } else {
    FUZZ_CHECK(probes == model.Probes, "probes are the trimmed non-empty lines, or the FASTA records");
    FUZZ_CHECK(parameters.ProbeNames == model.Names, "the FASTA records' names, none for a plain file");
    FUZZ_CHECK(parameters.ProbesCount == static_cast<std::int32_t>(probes.size()), "probe count");
    FUZZ_CHECK(out.str().empty() && errors.str().empty(), "nothing printed for a readable probe file");
  }

  // The target list: its non-empty lines appended verbatim; or, when its text begins with ">"
  // and its first line names no existing file, the list file itself as the only target file.
  std::ostringstream listOut;
  FUZZ_CHECK(ReadDNAList(parameters, listOut), "the target list must read");
  const std::vector<std::string> added(parameters.DNAFileList.begin() + 1, parameters.DNAFileList.end());
  std::error_code ec;
  const bool sequenceFile =
      text->starts_with('>') && !std::filesystem::exists(text->substr(0, text->find_first_of("\r\n")), ec);
  FUZZ_CHECK(parameters.DNAFileList.front() == "already listed" &&
                 added == (sequenceFile ? std::vector<std::string>{path} : nonEmpty),
             sequenceFile ? "a list that reads as a sequence file is the only target file"
                          : "target paths are appended, verbatim");
  FUZZ_CHECK(listOut.str().empty(), "nothing printed for a readable target list");
  // Read afresh, with the note of a sequence file and the warning of a list whose first entry
  // reads like a title or a line of bases and names no file.
  TZLparameters fresh;
  fresh.DNAListFileName = path;
  std::ostringstream freshOut;
  std::ostringstream freshErrors;
  FUZZ_CHECK(ReadDNAList(fresh, freshOut, &freshErrors), "the target list must read");
  const std::string note = "zl5cmdl: Note: the target list '" + path + "' reads as a sequence file";
  FUZZ_CHECK(
      freshErrors.str().starts_with(note) == sequenceFile && (sequenceFile || freshErrors.str().empty()),
      "a note exactly for a sequence file given as the list:\n" + freshErrors.str());
  bool looksLikeSequence = false;
  if (!fresh.DNAFileList.empty() && !std::filesystem::exists(fresh.DNAFileList.front(), ec)) {
    const std::string& first = fresh.DNAFileList.front();
    bool letters = first.size() >= 10;
    for (const char c : first)
      letters =
          letters && std::string_view("ACGTUNRYKMSWBDHVacgtunrykmswbdhv").find(c) != std::string_view::npos;
    looksLikeSequence = first.starts_with('>') || letters;
  }
  FUZZ_CHECK(TargetListWarning(fresh).has_value() == looksLikeSequence,
             "a warning exactly when the first entry reads like a title or bases and names no file");
  return 0;
}
