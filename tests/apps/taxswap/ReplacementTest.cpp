#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "Replacement.h"

namespace dnasuite {
namespace {

struct TCase {
  const char* text;
  const char* key;
  const char* name;
  const char* expected;
  std::size_t hits;
};

TEST(ReplaceKey, Cases) {
  // clang-format off
  const TCase cases[] = {
      {"(t1:0.1,t2:0.2);", "t1", "Homo sapiens", "(Homo sapiens:0.1,t2:0.2);", 1},
      {"(t1,t10,t100);", "t1", "A", "(A,A0,A00);", 3},             // matches inside longer names
      {"(Homo,homo);", "homo", "X", "(Homo,X);", 1},               // case-sensitive
      {"(t1,t2);", "", "X", "(t1,t2);", 0},                        // an empty key never occurs
      {"", "t1", "X", "", 0},
      {"aaaa", "aa", "b", "bb", 2},                                // left to right, no overlap
      {"aabb", "ab", "", "", 2},                                   // deletion forms a fresh key
      {"aab", "ab", "ba", "baa", 2},                               // same length: formed with the left
      {"abbb", "ab", "a", "a", 3},                                 // shorter: walks right
      {"xaabx", "ab", "b", "xbx", 2},                              // formed wholly left of the rest
      {"aaabb", "aab", "a", "a", 2},                               // formed across both
      // New names that would feed on themselves: every standing occurrence once, left to right.
      {"(Homo,Homo);", "Homo", "Homo sapiens", "(Homo sapiens,Homo sapiens);", 2},
      {"HomoHomo", "Homo", "Homo", "HomoHomo", 2},
      {"aab", "ab", "bbaa", "abbaa", 1},                            // suffix b of the key begins it
      {"abb", "ab", "bba", "bbab", 1},                              // prefix a of the key ends it
      {"aab", "ab", "bxx", "abxx", 1},
      // Longer names that cannot form their key are searched past, as they never match.
      {"abab", "ab", "xyz", "xyzxyz", 2},
  };
  // clang-format on
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.key + " -> " + c.name);
    std::string text = c.text;
    EXPECT_EQ(ReplaceKey(text, c.key, c.name), c.hits);
    EXPECT_EQ(text, c.expected);
  }
}

// The rule as users are told it: the new name contains its key, or is longer and overlaps the
// key at one of its ends.
bool FeedsOnItself(std::string_view key, std::string_view name) {
  if (name.find(key) != std::string_view::npos) return true;
  if (name.size() <= key.size()) return false;
  for (std::size_t k = 1; k < key.size(); ++k) {
    if (name.ends_with(key.substr(0, k)) || name.starts_with(key.substr(key.size() - k))) return true;
  }
  return false;
}

// Whether the occurrence of key at p in text, as text is now, is inside a longer name or a
// number.
bool InsideAt(const std::string& text, std::size_t p, std::string_view key) {
  const int before = p > 0 ? static_cast<unsigned char>(text[p - 1]) : -1;
  const int after = p + key.size() < text.size() ? static_cast<unsigned char>(text[p + key.size()]) : -1;
  return InsideLongerName(before, key, after);
}

// Replace the first occurrence in the whole text until there is none; gives up (returns false)
// after maxHits replacements.
bool FromTheStartEachTime(std::string& text, std::string_view key, std::string_view name, std::size_t maxHits,
                          std::size_t& hits, std::size_t& inside) {
  hits = 0;
  inside = 0;
  for (std::size_t p = text.find(key); p != std::string::npos; p = text.find(key)) {
    if (++hits > maxHits) return false;
    inside += InsideAt(text, p, key) ? 1 : 0;
    text.replace(p, key.size(), name);
  }
  return true;
}

std::size_t OnceLeftToRight(std::string& text, std::string_view key, std::string_view name,
                            std::size_t& inside) {
  std::size_t hits = 0;
  inside = 0;
  for (std::size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + name.size())) {
    inside += InsideAt(text, p, key) ? 1 : 0;
    text.replace(p, key.size(), name);
    ++hits;
  }
  return hits;
}

std::string RandomWord(std::mt19937& rng, std::size_t maxLength, std::string_view alphabet) {
  std::string word(std::uniform_int_distribution<std::size_t>(0, maxLength)(rng), ' ');
  for (char& c : word) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
  return word;
}

// Counts and the replacements inside longer names, each judged by the bytes around it in the
// text as it is at that replacement.
TEST(ReplaceKey, MatchesTheReferenceLoopsOnRandomInputs) {
  std::mt19937 rng(20240611);
  for (int trial = 0; trial < 200000; ++trial) {
    const std::string_view alphabet = trial % 3 == 0 ? "ab" : trial % 3 == 1 ? "abc" : "ab:,'";
    const std::string text = RandomWord(rng, 24, alphabet);
    std::string key = RandomWord(rng, 4, alphabet);
    if (key.empty()) key.push_back('a');
    const std::string name = RandomWord(rng, 6, alphabet);

    std::string expected = text;
    std::size_t expectedHits = 0;
    std::size_t expectedInside = 0;
    if (FeedsOnItself(key, name)) {
      expectedHits = OnceLeftToRight(expected, key, name, expectedInside);
    } else {
      // Every other association ends: shorter names shrink the text, and equal-length ones
      // that differ from the key cannot cycle.
      ASSERT_TRUE(FromTheStartEachTime(expected, key, name, (text.size() + 1) * (text.size() + 1),
                                       expectedHits, expectedInside))
          << text << " / " << key << " -> " << name;
    }
    std::string got = text;
    std::size_t inside = 0;
    const std::size_t hits = ReplaceKey(got, key, name, &inside);
    ASSERT_EQ(got, expected) << text << " / " << key << " -> " << name;
    ASSERT_EQ(hits, expectedHits) << text << " / " << key << " -> " << name;
    ASSERT_EQ(inside, expectedInside) << text << " / " << key << " -> " << name;
  }
}

// A replacement that renames part of a longer name or number, told by the bytes around it.
TEST(InsideLongerName, Cases) {
  struct TInsideCase {
    int before;
    const char* key;
    int after;
    bool inside;
  };
  // clang-format off
  const TInsideCase cases[] = {
      {'(', "t1", ',', false},  {',', "t1", ':', false}, {-1, "t1", -1, false},  // whole names
      {' ', "t1", '\n', false}, {'[', "t1", ']', false}, {'\'', "t1", '\'', false},
      {'(', "t1", '0', true},                       // t10
      {'x', "t1", ',', true},                       // xt1
      {':', "1", ',', true},                        // a branch length of 1
      {'.', "1", ',', true},                        // 0.1
      {':', "0.1", ')', true},
      {'\'', "Homo", ' ', true},                    // 'Homo sapiens'
      {' ', "sapiens", '\'', true},
      {' ', "b", ' ', false},                       // 'a b c': blanks split names here
      {':', ":0.1", ',', false},                    // keys with punctuation at an end judge
      {'0', ":0.1", ',', false},                    //   only their name ends
      {'A', ":0.1", '5', true},
      {'t', "1,t2", ')', true},
      {'(', "t1,t2", ')', false},
      {0xC3, "t1", ',', true},                      // bytes past ASCII belong to names
  };
  // clang-format on
  for (const TInsideCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " " + c.key + " " + std::to_string(c.after));
    EXPECT_EQ(InsideLongerName(c.before, c.key, c.after), c.inside);
  }
}

TEST(FindKey, AgreesWithPlainFindAcrossBlockBoundaries) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 50000; ++trial) {
    const std::string_view alphabet = trial % 3 ? "ab" : "t01";
    const std::string text = RandomWord(rng, 80, alphabet);
    std::string key = RandomWord(rng, 20, alphabet);
    if (key.empty()) key.push_back('b');
    const std::size_t from = std::uniform_int_distribution<std::size_t>(0, text.size() + 1)(rng);
    ASSERT_EQ(FindKey(text, key, from), std::string_view(text).find(key, from))
        << text << " / " << key << " from " << from;
  }
  EXPECT_EQ(FindKey("abc", "", 0), std::string_view::npos);
}

}  // namespace
}  // namespace dnasuite
