/*
 * Turns the text of a pairs file into assays. Lines are split into tab-separated fields with the
 * spaces around each trimmed. Each oligo field is checked letter by letter and upper-cased. Every
 * fault throws a TAssayError flagged as a usage error that names the path and line. ReadAssays
 * only loads the file and hands its text to ParseAssays, so a read failure is the one error that
 * is not a usage error.
 */
#include "Assays.h"

#include <optional>

#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

// Only spaces are trimmed, not tabs: an all-space field becomes empty. Example: " ACG " has begin
// 1 and last 3, so the length is 3 and the result is "ACG".
std::string_view Trimmed(std::string_view field) {
  const std::size_t begin = field.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return field.substr(begin, field.find_last_not_of(' ') - begin + 1);
}

// There is always at least one field, and a trailing tab adds an empty last field. So "x\tA\tC\t"
// gives four fields, the fourth being an empty probe.
std::vector<std::string_view> TabFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(Trimmed(line.substr(0, tab)));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// The letter shown in a message: a control character or a byte beyond ASCII by its code.
std::string Shown(char letter) {
  // The cast keeps bytes above 0x7f positive. For 0xE9, code >> 4 is 14 ('E') and code & 15 is 9,
  // so the text is "the byte 0xE9".
  const auto code = static_cast<unsigned char>(letter);
  if (code >= 0x21 && code < 0x7f) return std::string("'") + letter + "'";
  if (code == ' ') return "a blank";
  constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("the byte 0x") + kHex[code >> 4] + kHex[code & 15];
}

}  // namespace

bool IsOligoLetter(char letter) {
  switch (letter) {
    case 'A': case 'C': case 'G': case 'T':
    case 'R': case 'Y': case 'S': case 'W': case 'K': case 'M':
    case 'B': case 'D': case 'H': case 'V': case 'N':
    case 'a': case 'c': case 'g': case 't':
    case 'r': case 'y': case 's': case 'w': case 'k': case 'm':
    case 'b': case 'd': case 'h': case 'v': case 'n':
      return true;
    default:
      return false;
  }
}

std::vector<TAssay> ParseAssays(std::string_view text, const std::string& path) {
  std::vector<TAssay> assays;
  TLineSplitter lines(text);
  std::string_view line;
  std::size_t number = 0;
  while (lines.Next(line)) {
    ++number;
    // Captures number by reference, so each throw reports the line being parsed.
    const auto fault = [&](const std::string& what) {
      return TAssayError(path + ", line " + std::to_string(number) + ": " + what, true);
    };
    // Comment and blank lines are still counted in number, so messages match the file's own line
    // numbers.
    if (line.starts_with('#') || line.find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::vector<std::string_view> fields = TabFields(line);
    if (fields.size() != 3 && fields.size() != 4)
      throw fault(std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                  " where an assay has 3 or 4, separated by tabs: name, forward primer, reverse primer, probe");
    if (fields[0].empty()) throw fault("the assay has no name");
    TAssay assay;
    assay.Name = fields[0];
    const auto oligo = [&](std::string_view field, const char* what, bool required) {
      if (field.empty() && required) throw fault(std::string("the ") + what + " is empty");
      std::string upper(field);
      for (std::size_t i = 0; i < upper.size(); ++i) {
        if (!IsOligoLetter(upper[i]))
          throw fault(std::string("the ") + what + " holds " + Shown(upper[i]) + " at position " +
                      std::to_string(i + 1) + ": an oligo is written with A, C, G, T and the IUPAC codes");
        // Only letters reach this point, and upper-case letters sort below 'a', so only lower case
        // is shifted.
        if (upper[i] >= 'a') upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
      }
      return upper;
    };
    assay.Forward = oligo(fields[1], "forward primer", true);
    assay.Reverse = oligo(fields[2], "reverse primer", true);
    // An empty fourth field passes with required false and leaves Probe empty, the same as no
    // probe.
    if (fields.size() == 4) assay.Probe = oligo(fields[3], "probe", false);
    assays.push_back(std::move(assay));
  }
  // A file holding only comments or blank lines is a usage error.
  if (assays.empty()) throw TAssayError(path + " holds no assay", true);
  return assays;
}

std::vector<TAssay> ReadAssays(const std::string& path) {
  std::string reason;
  const std::optional<std::string> text = ReadTextFile(path, &reason);
  if (!text) throw TAssayError("cannot read the pairs file " + path + ": " + reason, false);
  return ParseAssays(*text, path);
}

}  // namespace dnasuite
