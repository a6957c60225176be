// The taxon names of a Newick tree as whole words: where each stands, what it reads, and how a
// new name is written back so that a Newick reader takes it as one name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dnasuite {

// The punctuation that ends an unquoted name: ( ) , : ; [ ].
constexpr bool IsNewickPunctuation(char c) {
  return c == '(' || c == ')' || c == ',' || c == ':' || c == ';' || c == '[' || c == ']';
}

// Space, tab, line ends, vertical tab and form feed: blanks between names.
constexpr bool IsNewickBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A byte that continues a name: neither punctuation, a blank nor a quote.
constexpr bool IsNameByte(char c) { return !IsNewickPunctuation(c) && !IsNewickBlank(c) && c != '\''; }

// name as a Newick tree holds it: as it is, or between single quotes (a quote inside doubled)
// when it holds a blank, punctuation or a quote, which would otherwise split or end it.
std::string NewickName(std::string_view name);

// A tree text whose taxon names are renamed as whole names, one association after another.
//
// A name is a run of bytes between punctuation and blanks; a name that begins with a quote runs
// to the closing quote, reads without its quotes, and a doubled quote inside it reads as one.
// The token after a colon (blanks and comments may come between) is a branch length and a
// [comment] runs to the next ]; neither is ever renamed. A quote or [ that is never closed
// leaves the rest of the text as it is.
//
// Renaming matches the name as it reads now, so a later association sees the names put in by
// earlier ones, as in text replacement. The text is read once; each renaming costs a few hash
// look-ups whatever the size of the tree.
class TNewickNames {
 public:
  explicit TNewickNames(std::string text);

  // Renames every name that reads key now to name; returns how many names that is. An
  // empty key renames nothing.
  std::size_t Rename(std::string_view key, std::string_view name);

  // The text with its names as they read now. A name that reads as it did keeps its bytes
  // (quotes and all); any other is written by NewickName.
  std::string Text() const;

  // Where a quote or [ that is never closed opens (0-based byte), or npos when there is none;
  // names after it are not found.
  std::size_t Unclosed() const { return FUnclosed; }
  // The text as it was read.
  const std::string& OriginalText() const { return FText; }

 private:
  struct TName {
    std::size_t Start;  // bytes of the name in FText, quotes included
    std::size_t Length;
    std::size_t Group;  // the group it was read into
  };
  // The names that read the same now: a union-find forest, a root per name read.
  struct TGroup {
    std::size_t Parent;
    std::size_t Count;  // names in the tree under this root
    std::string Reads;  // what its names read now; kept up to date at roots only
  };

  // Union by size keeps every path short; no compression is needed.
  std::size_t Root(std::size_t group) const;
  void Parse();
  void Record(std::size_t start, std::size_t length, std::string value);

  std::string FText;
  std::vector<TName> FNames;
  std::vector<TGroup> FGroups;
  std::vector<std::string> FFirstReading;                      // by group: what its names read in the text
  std::unordered_map<std::string, std::size_t> FGroupReading;  // name now -> root
  std::size_t FUnclosed = std::string::npos;
};

}  // namespace dnasuite
