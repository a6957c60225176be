#include "TaxSwap.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "NewickNames.h"
#include "TextBlocks.h"
#include "textutil/OutputFile.h"
#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

[[noreturn]] void FailToOpen(const std::string& name, const std::string& reason) {
  throw TFileError("Cannot open file " + Quoted(name) + ": " + reason);
}

[[noreturn]] void FailToWrite(const std::string& name, int error) {
  throw TFileError("Cannot write file " + Quoted(name) + ": " + std::strerror(error));
}

// The text of a file, or of the console when the name is empty.
std::string TextOf(const std::string& name, TConsoleInput& console) {
  if (name.empty()) return console.ReadText();
  std::string reason;
  std::optional<std::string> text = ReadTextFile(name, &reason);
  if (!text) FailToOpen(name, reason);
  return std::move(*text);
}

}  // namespace

namespace {

// The line (from 1) of text that holds the byte at position; lines end at LF, CR or CR LF.
std::size_t LineNumber(std::string_view text, std::size_t position) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < position; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

}  // namespace

void LeerDND(const std::string& dndFileName, std::string& dndFile, TConsoleInput& console) {
  dndFile = TextOf(dndFileName, console);
}

TRenamingWarnings ReemplazarNombres(const std::string& associationFileName, std::string& dndFile,
                                    std::string_view delimiter, TKeyMatching matching, TConsoleInput& console,
                                    std::ostream& out) {
  // The whole association file is read first, so a file that fails part way changes nothing,
  // and every key is known before the text is cut into blocks.
  const std::string associations = TextOf(associationFileName, console);
  std::vector<std::string_view> keys;
  std::vector<std::string_view> names;
  TLineSplitter lines(associations);
  std::string_view line;
  while (lines.Next(line)) {
    // Cut at the first delimiter; without one, the key is empty and the line is the new name.
    const std::size_t cut = delimiter.empty() ? std::string_view::npos : line.find(delimiter);
    std::string_view key;
    if (cut != std::string_view::npos) {
      key = line.substr(0, cut);
      line.remove_prefix(cut + delimiter.size());
    }
    keys.push_back(key);
    names.push_back(line);
  }
  TRenamingWarnings warnings;
  if (keys.empty()) return warnings;
  if (matching == TKeyMatching::WholeNames) {
    TNewickNames tree(std::move(dndFile));
    std::string().swap(dndFile);
    if (const std::size_t openAt = tree.Unclosed(); openAt != std::string::npos) {
      warnings.UnclosedLine = LineNumber(tree.OriginalText(), openAt);
      warnings.Unclosed = tree.OriginalText()[openAt];
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      out << "Searching " << names[i] << " =>";
      out << tree.Rename(keys[i], names[i]) << " hits... OK\n";
    }
    dndFile = tree.Text();
    return warnings;
  }
  TTextBlocks blocks(dndFile, keys);
  std::string().swap(dndFile);  // the blocks hold the text now; a large tree is not kept twice
  std::unordered_set<std::string_view> warned;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    out << "Searching " << names[i] << " =>";
    std::size_t inside = 0;
    out << blocks.ReplaceKey(keys[i], names[i], &inside) << " hits... OK\n";
    if (inside > 0 && warned.insert(keys[i]).second) warnings.KeysInsideNames.emplace_back(keys[i]);
  }
  dndFile = blocks.Text();
  return warnings;
}

void GrabarDND(const std::string& dndFileName, const std::string& dndFile, std::ostream& console) {
  if (dndFileName.empty()) {
    console.write(dndFile.data(), static_cast<std::streamsize>(dndFile.size()));
    FlushConsole(console);
    return;
  }
  try {
    TOutputFile output(dndFileName, "taxswap");
    // An output that is one of the process's descriptors may share it with the console,
    // which goes first.
    if (output.ThroughDescriptor()) FlushConsole(console);
    output.Write(dndFile);
    output.Commit();
  } catch (const TOutputFileError& error) {
    if (error.KeptCopy().empty()) FailToWrite(dndFileName, error.Error());
    // The output may be cut short now: the whole text stays in the copy.
    throw TFileError("Cannot write file " + Quoted(dndFileName) + ": " + std::strerror(error.Error()) +
                     "; the whole text is in " + Quoted(error.KeptCopy()));
  }
}

void FlushConsole(std::ostream& console) {
  errno = 0;
  console.flush();
  if (console) return;
  const int error = errno;
  throw TFileError(std::string("Cannot write to standard output: ") +
                   (error != 0 ? std::strerror(error) : "write error"));
}

}  // namespace dnasuite
