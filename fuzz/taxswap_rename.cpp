// ReemplazarNombres of taxswap on a fuzzed tree text and association file, against a plain
// model of the documented replacement rule.
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TaxSwap.h"

using namespace dnasuite;
using dnasuite::fuzz::TFuzzInput;

namespace {

// Whether replacing again and again could go on for ever: the name holds the key, or it is
// longer than the key and a non-empty proper prefix of the key ends it or a non-empty proper
// suffix of the key begins it.
bool Endless(const std::string& key, const std::string& name) {
  if (name.find(key) != std::string::npos) return true;
  if (name.size() <= key.size()) return false;
  for (std::size_t k = 1; k < key.size(); ++k) {
    if (name.ends_with(std::string_view(key).substr(0, k))) return true;
    if (name.starts_with(std::string_view(key).substr(key.size() - k))) return true;
  }
  return false;
}

// The rule written the slow, obvious way.
std::size_t Replace(std::string& text, const std::string& key, const std::string& name) {
  if (key.empty()) return 0;
  std::size_t hits = 0;
  if (Endless(key, name)) {
    std::string result;
    std::size_t pos = 0;
    for (std::size_t found; (found = text.find(key, pos)) != std::string::npos; pos = found + key.size()) {
      result.append(text, pos, found - pos);
      result += name;
      ++hits;
    }
    result.append(text, pos);
    text = result;
    return hits;
  }
  for (std::size_t found; (found = text.find(key)) != std::string::npos;) {
    text.replace(found, key.size(), name);
    ++hits;
  }
  return hits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput input(data, size);
  const char delimiter = static_cast<char>(input.Byte());
  // Tree and association file separated by a NUL byte; Ctrl-Z ends each, as on reading.
  std::string tree(input.Until('\0'));
  tree = tree.substr(0, tree.find('\x1a'));
  const std::string associations(input.Rest());
  const std::string associationText = associations.substr(0, associations.find('\x1a'));
  const std::string path = fuzz::WriteScratch("names.txt", associations);

  // The model: each line cut at its first delimiter, applied in file order.
  std::string expected = tree;
  std::string expectedOut;
  {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < associationText.size(); ++i) {
      const char c = associationText[i];
      if (c == '\r' || c == '\n') {
        lines.push_back(line);
        line.clear();
        if (c == '\r' && i + 1 < associationText.size() && associationText[i + 1] == '\n') ++i;
      } else {
        line += c;
      }
    }
    if (!line.empty()) lines.push_back(line);
    for (const std::string& whole : lines) {
      const std::size_t cut = whole.find(delimiter);
      const std::string key = cut == std::string::npos ? std::string() : whole.substr(0, cut);
      const std::string name = cut == std::string::npos ? whole : whole.substr(cut + 1);
      const std::size_t hits = Replace(expected, key, name);
      expectedOut += "Searching " + name + " =>" + std::to_string(hits) + " hits... OK\n";
    }
  }

  std::istringstream noInput;
  TConsoleInput console(noInput);
  std::ostringstream out;
  std::string text = tree;
  ReemplazarNombres(path, text, delimiter, console, out);
  FUZZ_CHECK(out.str() == expectedOut, "progress lines:\n" + out.str() + "expected:\n" + expectedOut);
  FUZZ_CHECK(text == expected, "renamed text:\n" + text + "\nexpected:\n" + expected);
  return 0;
}
