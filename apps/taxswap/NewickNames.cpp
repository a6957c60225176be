/*
 * Reads the tree text once in the constructor, recording each taxon name's byte span and a group
 * for every distinct reading, with branch lengths and comments skipped. Rename never touches the
 * text: it moves a reading in the hash map from key to name and, when the new name already belongs
 * to another group, joins the two groups in a union-find forest. Text rebuilds the output from the
 * recorded spans, asking each name's root what it reads now.
 */
#include "NewickNames.h"

#include <algorithm>
#include <utility>

namespace dnasuite {

namespace {

constexpr std::size_t npos = std::string::npos;

bool NeedsQuotes(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return !IsNameByte(c); });
}

void AppendNewickName(std::string& output, std::string_view name) {
  if (!NeedsQuotes(name)) {
    output.append(name);
    return;
  }
  // A quote inside is doubled: a'b is written as 'a''b'.
  output.push_back('\'');
  for (const char c : name) {
    if (c == '\'') output.push_back('\'');
    output.push_back(c);
  }
  output.push_back('\'');
}

}  // namespace

std::string NewickName(std::string_view name) {
  std::string written;
  AppendNewickName(written, name);
  return written;
}

TNewickNames::TNewickNames(std::string text) : FText(std::move(text)) { Parse(); }

void TNewickNames::Parse() {
  const std::string& t = FText;
  const std::size_t n = t.size();
  // Only punctuation changes this flag; blanks and comments leave it set, so in "x: [c] 0.1" the
  // 0.1 is still skipped.
  bool branchLength = false;  // a colon came last: the next token is a branch length
  std::size_t i = 0;
  while (i < n) {
    const char c = t[i];
    if (c == '[') {
      const std::size_t closing = t.find(']', i + 1);
      // Parsing stops here, so no later name is recorded and Text copies the rest unchanged.
      if (closing == npos) {
        FUnclosed = i;
        return;
      }
      i = closing + 1;
    } else if (IsNewickPunctuation(c)) {
      branchLength = c == ':';
      ++i;
    } else if (IsNewickBlank(c)) {
      ++i;
    } else if (c == '\'') {
      std::string value;
      std::size_t j = i + 1;
      for (;;) {
        const std::size_t quote = t.find('\'', j);
        if (quote == npos) {
          FUnclosed = i;
          return;
        }
        value.append(t, j, quote - j);
        j = quote + 1;
        // A doubled quote continues the name: 'a''b' reads a'b and j moves past the real closing
        // quote.
        if (j < n && t[j] == '\'') {
          value.push_back('\'');
          ++j;
          continue;
        }
        break;
      }
      // The recorded span runs from the opening quote to past the closing one.
      if (!branchLength) Record(i, j - i, std::move(value));
      branchLength = false;
      i = j;
    } else {
      // A quote inside an unquoted name is one of its bytes.
      std::size_t j = i + 1;
      while (j < n && !IsNewickPunctuation(t[j]) && !IsNewickBlank(t[j])) ++j;
      if (!branchLength) Record(i, j - i, t.substr(i, j - i));
      branchLength = false;
      i = j;
    }
  }
}

void TNewickNames::Record(std::size_t start, std::size_t length, std::string value) {
  // A new reading gets the next group index, which is its own parent and root.
  auto [it, added] = FGroupReading.try_emplace(value, FGroups.size());
  if (added) {
    FGroups.push_back({FGroups.size(), 0, value});
    FFirstReading.push_back(std::move(value));
  }
  ++FGroups[it->second].Count;
  FNames.push_back({start, length, it->second});
}

std::size_t TNewickNames::Root(std::size_t group) const {
  while (FGroups[group].Parent != group) group = FGroups[group].Parent;
  return group;
}

std::size_t TNewickNames::Rename(std::string_view key, std::string_view name) {
  // An empty key stands for a line without its delimiter, which renames nothing.
  if (key.empty()) return 0;
  const auto it = FGroupReading.find(std::string(key));
  if (it == FGroupReading.end()) return 0;
  const std::size_t group = it->second;
  const std::size_t count = FGroups[group].Count;
  // A rename to itself changes nothing but still reports the matching names.
  if (key == name) return count;
  // The reading key now belongs to no group, so a later association with that key finds nothing.
  FGroupReading.erase(it);
  const auto [other, added] = FGroupReading.try_emplace(std::string(name), group);
  if (added) {
    FGroups[group].Reads = name;
    return count;
  }
  // Names that already read the new name: both groups read the same from now on.
  std::size_t root = group;
  std::size_t child = other->second;
  // Union by count: with key group 2 names and name group 3, the smaller joins the larger, the
  // root counts 5, and 2 is returned.
  if (FGroups[root].Count < FGroups[child].Count) std::swap(root, child);
  FGroups[child].Parent = root;
  FGroups[root].Count += FGroups[child].Count;
  FGroups[root].Reads = name;
  other->second = root;
  return count;
}

std::string TNewickNames::Text() const {
  std::string output;
  output.reserve(FText.size());
  std::size_t from = 0;
  for (const TName& name : FNames) {
    output.append(FText, from, name.Start - from);
    const std::string& reads = FGroups[Root(name.Group)].Reads;
    // A name whose reading is back to its first one (renamed a to b, then b to a) keeps its
    // original bytes, quotes included.
    if (reads == FFirstReading[name.Group]) {
      output.append(FText, name.Start, name.Length);
    } else {
      AppendNewickName(output, reads);
    }
    from = name.Start + name.Length;
  }
  output.append(FText, from);
  return output;
}

}  // namespace dnasuite
