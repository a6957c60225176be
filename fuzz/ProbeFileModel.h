// The probe file as the documentation describes it, worked out here without the program's
// reader, for the harnesses that judge that reader or a whole run built on it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite::fuzz {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text of a plain (uncompressed) input file: everything before its first Ctrl-Z, without
// a UTF-8 byte-order mark at its start.
inline std::string PlainText(std::string_view bytes) {
  std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return std::string(text);
}

// The lines of a text: each ends at LF, CR or CR LF (not part of it); a last line without a
// line end counts, and a text that ends with a line end has no empty line after it.
inline std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = 0;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    lines.push_back(text.substr(0, end));
    if (end == text.size()) break;
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
  return lines;
}

// What the probe file holds, or why it is refused.
struct TProbeFileModel {
  std::vector<std::string> Probes;
  std::vector<std::string> Names;  // one per probe for a FASTA file, else none
  // A probe line holding a blank, tab, backslash or control character inside: the first such
  // line's 1-based number (empty lines counted), the line as trimmed and what it holds.
  bool Refused = false;
  std::size_t BadLine = 0;
  std::string BadText;
  std::string What;
};

// The probes of a probe file's text. Every line loses the blanks, tabs and CR around it;
// lines left empty are skipped. When the first line left is a title (">"), the file is FASTA:
// each title opens a record named by the title's first word (blanks and tabs separate words;
// no word, no name) whose probe is its lines joined, and records without probe text are
// dropped. Otherwise every line left is a probe. A probe line (never a title) holding a blank,
// tab, backslash or control character (below 0x20, or 0x7f) refuses the file.
inline TProbeFileModel ModelProbeFile(std::string_view text) {
  TProbeFileModel model;
  const auto trim = [](std::string_view line) {
    constexpr std::string_view kAround = " \t\r";
    while (!line.empty() && kAround.find(line.front()) != std::string_view::npos) line.remove_prefix(1);
    while (!line.empty() && kAround.find(line.back()) != std::string_view::npos) line.remove_suffix(1);
    return line;
  };
  const auto forbidden = [](char c) -> const char* {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ') return "a blank";
    if (c == '\t') return "a tab";
    if (c == '\\') return "a backslash";
    if (byte < 0x20 || byte == 0x7f) return "a control character";
    return nullptr;
  };
  const std::vector<std::string_view> lines = Lines(text);
  std::optional<bool> fasta;
  std::optional<std::string> name;  // the open record's, once a title was seen
  std::string probe;
  const auto close = [&] {
    if (name && !probe.empty()) {
      model.Probes.push_back(probe);
      model.Names.push_back(*name);
    }
    probe.clear();
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trim(lines[i]);
    if (line.empty()) continue;
    if (!fasta) fasta = line.front() == '>';
    if (*fasta && line.front() == '>') {
      close();
      std::string_view rest = line.substr(1);
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      std::size_t end = 0;
      while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
      name = std::string(rest.substr(0, end));
      continue;
    }
    for (const char c : line) {
      if (const char* what = forbidden(c)) {
        TProbeFileModel refused;
        refused.Refused = true;
        refused.BadLine = i + 1;
        refused.BadText = std::string(line);
        refused.What = what;
        return refused;
      }
    }
    if (*fasta)
      probe += line;
    else
      model.Probes.emplace_back(line);
  }
  close();
  return model;
}

// The parts of a refusal's message that the model fixes: the console line
//   "Error: Probe file <path>, line <n>: <why>."
// and the standard-error line
//   "zl5cmdl: Bad probe on line <n> of the probe file '<path>': <why>"
// share <why>, which quotes the probe and says what it holds. Returns an empty string when
// both are there as described, else what is wrong.
inline std::string CheckRefusalMessages(const TProbeFileModel& model, const std::string& path,
                                        std::string_view console, std::string_view errors) {
  const std::string consoleStart =
      "Error: Probe file " + path + ", line " + std::to_string(model.BadLine) + ": ";
  const std::size_t at = console.find(consoleStart);
  if (at == std::string_view::npos) return "no console line starting [" + consoleStart + "]";
  std::string_view why = console.substr(at + consoleStart.size());
  why = why.substr(0, why.find('\n'));
  if (!why.ends_with('.')) return "the console line does not end with a full stop";
  why.remove_suffix(1);
  // The probe as quoted: its first 40 bytes, those that do not print as \xHH, "..." after a
  // longer one.
  std::string quoted = "the probe \"";
  for (const char c : std::string_view(model.BadText).substr(0, 40)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      quoted += c;
      continue;
    }
    quoted += "\\x";
    quoted += "0123456789ABCDEF"[byte >> 4];
    quoted += "0123456789ABCDEF"[byte & 15];
  }
  quoted += model.BadText.size() > 40 ? "...\" holds " : "\" holds ";
  quoted += model.What + ";";
  if (!why.starts_with(quoted)) return "the console line does not start its reason with [" + quoted + "]";
  const std::string errorLine = "zl5cmdl: Bad probe on line " + std::to_string(model.BadLine) +
                                " of the probe file '" + path + "': " + std::string(why) + "\n";
  if (errors.find(errorLine) == std::string_view::npos) return "no standard-error line [" + errorLine + "]";
  return {};
}

}  // namespace dnasuite::fuzz
