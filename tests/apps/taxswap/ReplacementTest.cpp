#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "Replacement.h"

namespace dnasuite {
namespace {

struct TCase {
  const char* text;
  const char* clave;
  const char* nombre;
  const char* expected;
  std::size_t hits;
};

TEST(ReemplazarClave, Cases) {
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
    SCOPED_TRACE(std::string(c.text) + " / " + c.clave + " -> " + c.nombre);
    std::string text = c.text;
    EXPECT_EQ(ReemplazarClave(text, c.clave, c.nombre), c.hits);
    EXPECT_EQ(text, c.expected);
  }
}

// The rule as users are told it: the new name contains its key, or is longer and overlaps the
// key at one of its ends.
bool FeedsOnItself(std::string_view clave, std::string_view nombre) {
  if (nombre.find(clave) != std::string_view::npos) return true;
  if (nombre.size() <= clave.size()) return false;
  for (std::size_t k = 1; k < clave.size(); ++k) {
    if (nombre.ends_with(clave.substr(0, k)) || nombre.starts_with(clave.substr(clave.size() - k)))
      return true;
  }
  return false;
}

// Replace the first occurrence in the whole text until there is none; gives up (returns false)
// after maxHits replacements.
bool FromTheStartEachTime(std::string& text, std::string_view clave, std::string_view nombre,
                          std::size_t maxHits, std::size_t& hits) {
  hits = 0;
  for (std::size_t p = text.find(clave); p != std::string::npos; p = text.find(clave)) {
    if (++hits > maxHits) return false;
    text.replace(p, clave.size(), nombre);
  }
  return true;
}

std::size_t OnceLeftToRight(std::string& text, std::string_view clave, std::string_view nombre) {
  std::size_t hits = 0;
  for (std::size_t p = text.find(clave); p != std::string::npos; p = text.find(clave, p + nombre.size())) {
    text.replace(p, clave.size(), nombre);
    ++hits;
  }
  return hits;
}

std::string RandomWord(std::mt19937& rng, std::size_t maxLength, std::string_view alphabet) {
  std::string word(std::uniform_int_distribution<std::size_t>(0, maxLength)(rng), ' ');
  for (char& c : word) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
  return word;
}

TEST(ReemplazarClave, MatchesTheReferenceLoopsOnRandomInputs) {
  std::mt19937 rng(20240611);
  for (int trial = 0; trial < 200000; ++trial) {
    const std::string_view alphabet = trial % 2 ? "ab" : "abc";
    const std::string text = RandomWord(rng, 24, alphabet);
    std::string clave = RandomWord(rng, 4, alphabet);
    if (clave.empty()) clave.push_back('a');
    const std::string nombre = RandomWord(rng, 6, alphabet);

    std::string expected = text;
    std::size_t expectedHits = 0;
    if (FeedsOnItself(clave, nombre)) {
      expectedHits = OnceLeftToRight(expected, clave, nombre);
    } else {
      // Every other association ends: shorter names shrink the text, and equal-length ones
      // that differ from the key cannot cycle.
      ASSERT_TRUE(
          FromTheStartEachTime(expected, clave, nombre, (text.size() + 1) * (text.size() + 1), expectedHits))
          << text << " / " << clave << " -> " << nombre;
    }
    std::string got = text;
    const std::size_t hits = ReemplazarClave(got, clave, nombre);
    ASSERT_EQ(got, expected) << text << " / " << clave << " -> " << nombre;
    ASSERT_EQ(hits, expectedHits) << text << " / " << clave << " -> " << nombre;
  }
}

TEST(BuscarClave, AgreesWithPlainFindAcrossBlockBoundaries) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 50000; ++trial) {
    const std::string_view alphabet = trial % 3 ? "ab" : "t01";
    const std::string text = RandomWord(rng, 80, alphabet);
    std::string clave = RandomWord(rng, 20, alphabet);
    if (clave.empty()) clave.push_back('b');
    const std::size_t desde = std::uniform_int_distribution<std::size_t>(0, text.size() + 1)(rng);
    ASSERT_EQ(BuscarClave(text, clave, desde), std::string_view(text).find(clave, desde))
        << text << " / " << clave << " from " << desde;
  }
  EXPECT_EQ(BuscarClave("abc", "", 0), std::string_view::npos);
}

}  // namespace
}  // namespace dnasuite
