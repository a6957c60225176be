// ReemplazarNombres of taxswap on a fuzzed tree text and association file, in both ways of
// matching keys, against a model of the documented rules written independently of the code:
// the renamed text, the progress lines, the keys reported as renaming inside longer names or
// numbers, and the quote or comment that is never closed.
//
// Input: a flags byte (bit 0: whole names; bits 1-2: delimiter length - 1), the delimiter, the
// tree text up to a NUL byte, then the association file.
//
// The model takes time linear in the text it makes (plus, for the rare keys whose replacements
// keep forming new occurrences, the work those replacements are), as the code does: a tree of
// a few bytes that a chain of associations makes hundreds of kilobytes long is checked at once.
#include <array>
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "FuzzSupport.h"
#include "TaxSwap.h"

using namespace dnasuite;
using dnasuite::fuzz::TFuzzInput;

namespace {

constexpr std::size_t kNone = std::string::npos;

// ---- Text matching ----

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

// A byte of a taxon name: not Newick punctuation, a blank or a quote. -1 (no byte) is none.
bool NameByte(int c) {
  if (c < 0) return false;
  static constexpr std::string_view kOthers("()[],:; \t\n\r\v\f'");
  return kOthers.find(static_cast<char>(c)) == std::string_view::npos;
}

// An occurrence that renames part of a longer name or of a number: the key's outer bytes run on
// into name bytes, it follows a colon, or a quote stands on one side of it only.
bool Partial(int before, const std::string& key, int after) {
  const bool opens = NameByte(static_cast<unsigned char>(key.front()));
  const bool closes = NameByte(static_cast<unsigned char>(key.back()));
  if (opens && (before == ':' || NameByte(before))) return true;
  if (closes && NameByte(after)) return true;
  return opens && closes && ((before == '\'') != (after == '\''));
}

// The matching automaton of a key: state = the length of the longest prefix of the key that
// ends the bytes read. Bytes the key lacks share one column.
class TKeyAutomaton {
 public:
  explicit TKeyAutomaton(const std::string& key) : FLength(key.size()) {
    FColumn.fill(0);
    for (const char c : key) {
      std::size_t& column = FColumn[static_cast<unsigned char>(c)];
      if (column == 0) column = FColumns++;
    }
    FNext.assign((FLength + 1) * FColumns, 0);
    At(0, key[0]) = 1;
    std::size_t restart = 0;
    for (std::size_t j = 1; j < FLength; ++j) {
      for (std::size_t col = 0; col < FColumns; ++col)
        FNext[j * FColumns + col] = FNext[restart * FColumns + col];
      At(j, key[j]) = j + 1;
      restart = At(restart, key[j]);
    }
  }
  std::size_t Step(std::size_t state, char c) const {
    return FNext[state * FColumns + FColumn[static_cast<unsigned char>(c)]];
  }
  std::size_t Length() const { return FLength; }

 private:
  std::size_t& At(std::size_t state, char c) {
    return FNext[state * FColumns + FColumn[static_cast<unsigned char>(c)]];
  }

  std::size_t FLength;
  std::size_t FColumns = 1;
  std::array<std::size_t, 256> FColumn{};
  std::vector<std::size_t> FNext;
};

struct TCount {
  std::size_t hits = 0;
  std::size_t partial = 0;
};

// Replacing the first occurrence in the whole text until there is none, done as a stack: bytes
// move one by one from the text still to read to the text done, which never holds the key; when
// the done text ends with the key, that is the first occurrence of the whole text (two
// occurrences of one key end in the order they start), and its new name goes back in front of
// the text to read, to be read again.
TCount ReplaceRepeatedly(std::string& text, const std::string& key, const std::string& name) {
  const TKeyAutomaton automaton(key);
  const std::size_t length = automaton.Length();
  TCount count;
  std::string done;
  std::vector<std::size_t> states{0};              // states[i]: after done[0, i)
  std::string toRead(text.rbegin(), text.rend());  // its back is read next
  while (!toRead.empty()) {
    const char c = toRead.back();
    toRead.pop_back();
    done.push_back(c);
    states.push_back(automaton.Step(states.back(), c));
    if (states.back() != length) continue;
    ++count.hits;
    const int before = done.size() > length ? static_cast<unsigned char>(done[done.size() - length - 1]) : -1;
    const int after = toRead.empty() ? -1 : static_cast<unsigned char>(toRead.back());
    if (Partial(before, key, after)) ++count.partial;
    done.resize(done.size() - length);
    states.resize(states.size() - length);
    toRead.append(name.rbegin(), name.rend());
  }
  text = done;
  return count;
}

// Each occurrence standing in the text replaced once, left to right; the names put in are not
// searched.
TCount ReplaceOnce(std::string& text, const std::string& key, const std::string& name) {
  const TKeyAutomaton automaton(key);
  const std::size_t length = automaton.Length();
  TCount count;
  std::string result;
  std::size_t state = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    result.push_back(text[i]);
    state = automaton.Step(state, text[i]);
    if (state != length) continue;
    ++count.hits;
    const int before =
        result.size() > length ? static_cast<unsigned char>(result[result.size() - length - 1]) : -1;
    const int after = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : -1;
    if (Partial(before, key, after)) ++count.partial;
    result.resize(result.size() - length);
    result += name;
    state = 0;
  }
  text = result;
  return count;
}

TCount Replace(std::string& text, const std::string& key, const std::string& name) {
  if (key.empty()) return {};
  return Endless(key, name) ? ReplaceOnce(text, key, name) : ReplaceRepeatedly(text, key, name);
}

// ---- Whole names ----

struct TToken {
  std::size_t begin;
  std::size_t end;  // the bytes in the text, quotes included
  std::string reads;
};

// The names of a tree in text order, branch lengths left out; *unclosed: where a quote or [ that
// is never closed opens (kNone when there is none). A byte-by-byte state machine.
std::vector<TToken> NamesOf(const std::string& text, std::size_t* unclosed) {
  enum class TState { Between, Bare, Quoted, QuoteInQuoted, Comment };
  std::vector<TToken> names;
  TState state = TState::Between;
  bool branchLength = false;  // a colon came last
  TToken token{};
  std::size_t opened = 0;
  const auto finish = [&](std::size_t end) {
    token.end = end;
    if (!branchLength) names.push_back(token);
    branchLength = false;
    state = TState::Between;
  };
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const int c = i < text.size() ? static_cast<unsigned char>(text[i]) : -1;
    if (state == TState::Bare) {
      if (c >= 0 && c != '(' && c != ')' && c != ',' && c != ':' && c != ';' && c != '[' && c != ']' &&
          !std::isspace(c)) {
        token.reads.push_back(static_cast<char>(c));
        continue;
      }
      finish(i);
    } else if (state == TState::Quoted) {
      if (c < 0) break;
      if (c == '\'') {
        state = TState::QuoteInQuoted;
      } else {
        token.reads.push_back(static_cast<char>(c));
      }
      continue;
    } else if (state == TState::QuoteInQuoted) {
      if (c == '\'') {
        token.reads.push_back('\'');
        state = TState::Quoted;
        continue;
      }
      finish(i);
    } else if (state == TState::Comment) {
      if (c < 0) break;
      if (c == ']') state = TState::Between;
      continue;
    }
    if (c < 0) break;
    // Between tokens.
    if (c == '[') {
      state = TState::Comment;
      opened = i;
    } else if (c == ':') {
      branchLength = true;
    } else if (c == '(' || c == ')' || c == ',' || c == ';' || c == ']') {
      branchLength = false;
    } else if (std::isspace(c)) {
      // blanks change nothing
    } else {
      token = TToken{i, 0, {}};
      if (c == '\'') {
        state = TState::Quoted;
        opened = i;
      } else {
        token.reads.push_back(static_cast<char>(c));
        state = TState::Bare;
      }
    }
  }
  *unclosed = state == TState::Quoted || state == TState::Comment ? opened : kNone;
  return names;
}

std::string Written(const std::string& name) {
  bool plain = true;
  for (const char c : name) plain = plain && NameByte(static_cast<unsigned char>(c));
  if (plain) return name;
  std::string quoted = "'";
  for (const char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// Renames the names of text by the associations in order, each name as it reads at that point;
// returns the hits of each association.
std::vector<std::size_t> RenameWholeNames(std::string& text, const std::vector<std::string>& keys,
                                          const std::vector<std::string>& names, std::size_t* unclosed) {
  const std::vector<TToken> tokens = NamesOf(text, unclosed);
  // The tokens that read each name now; a rename moves the shorter list into the longer.
  std::unordered_map<std::string, std::vector<std::size_t>> holders;
  for (std::size_t t = 0; t < tokens.size(); ++t) holders[tokens[t].reads].push_back(t);
  std::vector<std::size_t> hits;
  for (std::size_t a = 0; a < keys.size(); ++a) {
    const auto found = keys[a].empty() ? holders.end() : holders.find(keys[a]);
    if (found == holders.end()) {
      hits.push_back(0);
      continue;
    }
    hits.push_back(found->second.size());
    if (keys[a] == names[a]) continue;
    std::vector<std::size_t> moving = std::move(found->second);
    holders.erase(found);
    std::vector<std::size_t>& into = holders[names[a]];
    if (into.size() < moving.size()) into.swap(moving);
    into.insert(into.end(), moving.begin(), moving.end());
  }
  std::vector<const std::string*> readsNow(tokens.size());
  for (const auto& [name, held] : holders)
    for (const std::size_t t : held) readsNow[t] = &name;
  std::string result;
  std::size_t at = 0;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    result.append(text, at, tokens[t].begin - at);
    if (*readsNow[t] == tokens[t].reads) {
      result.append(text, tokens[t].begin, tokens[t].end - tokens[t].begin);
    } else {
      result += Written(*readsNow[t]);
    }
    at = tokens[t].end;
  }
  result.append(text, at);
  text = result;
  return hits;
}

std::size_t LineOf(const std::string& text, std::size_t at) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') ++line;
    if (text[i] == '\r' && text[i + 1] != '\n') ++line;  // at < size: text[i + 1] exists
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput input(data, size);
  const std::uint8_t flags = input.Byte();
  const bool wholeNames = (flags & 1) != 0;
  std::string delimiter;
  for (int i = 0; i <= ((flags >> 1) & 3); ++i) delimiter.push_back(static_cast<char>(input.Byte()));
  // Tree and association file separated by a NUL byte; Ctrl-Z ends each, as on reading.
  std::string tree(input.Until('\0'));
  tree = tree.substr(0, tree.find('\x1a'));
  const std::string associations(input.Rest());
  // A compressed association file is the reader's business, fuzzed on its own.
  if (fuzz::IsGzip(associations)) return 0;
  std::string associationText = associations.substr(0, associations.find('\x1a'));
  if (associationText.starts_with("\xEF\xBB\xBF")) associationText.erase(0, 3);
  const std::string path = fuzz::WriteScratch("names.txt", associations);

  // The model: each line cut at its first delimiter, applied in file order.
  std::vector<std::string> keys;
  std::vector<std::string> names;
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
      keys.push_back(cut == std::string::npos ? std::string() : whole.substr(0, cut));
      names.push_back(cut == std::string::npos ? whole : whole.substr(cut + delimiter.size()));
    }
  }
  std::string expected = tree;
  std::vector<std::size_t> hits;
  std::vector<std::string> partialKeys;
  std::size_t unclosed = kNone;
  if (wholeNames) {
    if (!keys.empty()) hits = RenameWholeNames(expected, keys, names, &unclosed);
  } else {
    std::unordered_set<std::string> listed;
    for (std::size_t a = 0; a < keys.size(); ++a) {
      const TCount count = Replace(expected, keys[a], names[a]);
      hits.push_back(count.hits);
      if (count.partial > 0 && listed.insert(keys[a]).second) partialKeys.push_back(keys[a]);
    }
  }
  std::string expectedOut;
  for (std::size_t a = 0; a < keys.size(); ++a)
    expectedOut += "Searching " + names[a] + " =>" + std::to_string(hits[a]) + " hits... OK\n";

  std::istringstream noInput;
  TConsoleInput console(noInput);
  std::ostringstream out;
  std::string text = tree;
  const TRenamingWarnings warnings = ReemplazarNombres(
      path, text, delimiter, wholeNames ? TKeyMatching::WholeNames : TKeyMatching::Text, console, out);
  FUZZ_CHECK(out.str() == expectedOut, "progress lines:\n" + out.str() + "expected:\n" + expectedOut);
  FUZZ_CHECK(text == expected, "renamed text:\n" + text + "\nexpected:\n" + expected);
  std::string listedKeys;
  for (const std::string& key : warnings.KeysInsideNames) listedKeys += "[" + key + "]";
  std::string expectedKeys;
  for (const std::string& key : partialKeys) expectedKeys += "[" + key + "]";
  FUZZ_CHECK(listedKeys == expectedKeys, "keys inside names: " + listedKeys + "\nexpected: " + expectedKeys);
  const std::size_t expectedLine = unclosed == kNone ? 0 : LineOf(tree, unclosed);
  FUZZ_CHECK(warnings.UnclosedLine == expectedLine, "unclosed on line " +
                                                        std::to_string(warnings.UnclosedLine) +
                                                        ", expected " + std::to_string(expectedLine));
  if (expectedLine > 0) FUZZ_CHECK(warnings.Unclosed == tree[unclosed], "unclosed by the wrong character");
  return 0;
}
