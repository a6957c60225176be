/*
 * Tests TNewickNames, which renames taxa in Newick tree text. Each table case builds a tree from
 * text, applies Rename for each key and new-name pair in order, then checks Text() and the count
 * each Rename returned. The cases cover whole-name matching, quoting of new names, and comments
 * and branch lengths left alone. Further tests cover the offset Unclosed() reports, a random round
 * trip through written names, and a tree of 200000 taxa.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NewickNames.h"

namespace dnasuite {
namespace {

using TAssociations = std::vector<std::pair<std::string, std::string>>;

// One case: what labels the trace, associations are applied in order, expected is the final
// Text(), and hits holds each association's Rename result in the same order.
struct TCase {
  const char* what;
  std::string text;
  TAssociations associations;
  std::string expected;
  std::vector<std::size_t> hits;
};

TEST(TNewickNames, RenamesWholeNamesOnly) {
  // clang-format off
  const TCase cases[] = {
      {"a key is not found inside longer names",
       "(t1:0.1,(t10:0.2,t11:0.3):0.4);", {{"t1", "A"}}, "(A:0.1,(t10:0.2,t11:0.3):0.4);", {1}},
      {"branch lengths are never names",
       "(A1:0.1,B1:0.11,1:1);", {{"1", "one"}, {"0.1", "x"}}, "(A1:0.1,B1:0.11,one:1);", {1, 0}},
      {"a branch length after blanks and a comment",
       "(A: [c] 1 ,1);", {{"1", "one"}}, "(A: [c] 1 ,one);", {1}},
      {"comments are never renamed",
       "(t1[t1],t2)[&&NHX:t1];", {{"t1", "A"}}, "(A[t1],t2)[&&NHX:t1];", {1}},
      {"a new name with blanks is quoted",
       "(t1,t2);", {{"t1", "Escherichia coli K-12"}}, "('Escherichia coli K-12',t2);", {1}},
      {"quotes inside a new name are doubled",
       "(t1);", {{"t1", "it's"}}, "('it''s');", {1}},
      {"each punctuation mark makes a new name quoted",
       "(a,b,c,d,e,f,g,h);",
       {{"a", "x("}, {"b", "x)"}, {"c", "x,"}, {"d", "x:"}, {"e", "x;"}, {"f", "x["}, {"g", "x]"}, {"h", "x\ty"}},
       "('x(','x)','x,','x:','x;','x[','x]','x\ty');", {1, 1, 1, 1, 1, 1, 1, 1}},
      {"plain new names stay unquoted",
       "(t1);", {{"t1", "Homo_sapiens-1.0/x"}}, "(Homo_sapiens-1.0/x);", {1}},
      {"a quoted name is matched without its quotes",
       "('Homo sapiens':1,'t1');", {{"Homo sapiens", "Hs"}, {"t1", "A"}}, "(Hs:1,A);", {1, 1}},
      {"a doubled quote reads as one",
       "('it''s',its);", {{"it's", "x"}}, "(x,its);", {1}},
      {"a quoted name keeps its bytes when nothing renames it",
       "('t1','Homo sapiens');", {{"t2", "x"}}, "('t1','Homo sapiens');", {0}},
      {"unquoted names end at blanks",
       "(Homo sapiens,Homo);", {{"Homo", "H"}}, "(H sapiens,H);", {2}},
      {"internal node labels are names",
       "((a,b)95:0.1,c)root;", {{"95", "ninety"}, {"root", "R"}}, "((a,b)ninety:0.1,c)R;", {1, 1}},
      {"a later key sees the names put in before",
       "(A,B);", {{"A", "B"}, {"B", "C"}}, "(C,C);", {1, 2}},
      {"a name renamed and renamed back keeps its bytes",
       "('A',B);", {{"A", "B"}, {"B", "A"}}, "('A',A);", {1, 2}},
      {"a key renamed to itself counts its names",
       "(A,A,B);", {{"A", "A"}}, "(A,A,B);", {2}},
      {"a new name containing its key does not grow",
       "(Homo,Homo);", {{"Homo", "Homo sapiens"}}, "('Homo sapiens','Homo sapiens');", {2}},
      {"an empty key renames nothing, an empty new name removes the name",
       "('',t1);", {{"", "x"}, {"t1", ""}}, "('',);", {0, 1}},
      {"a quote inside an unquoted name is one of its bytes",
       "(it's,b);", {{"it's", "x"}}, "(x,b);", {1}},
      {"a quote that is never closed leaves the rest",
       "(t1,'t1,t1);", {{"t1", "A"}}, "(A,'t1,t1);", {1}},
      {"a comment that is never closed leaves the rest",
       "(t1,[t1,t1);", {{"t1", "A"}}, "(A,[t1,t1);", {1}},
      {"names across lines and CR LF",
       "(t1,\r\nt2)\r\n;", {{"t1", "A"}, {"t2", "B"}}, "(A,\r\nB)\r\n;", {1, 1}},
  };
  // clang-format on
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TNewickNames tree(c.text);
    std::vector<std::size_t> hits;
    // All renames act on the same tree in sequence, so a later key sees names an earlier one put
    // in: "(A,B)" with A->B then B->C gives hits {1, 2}.
    for (const auto& [key, name] : c.associations) hits.push_back(tree.Rename(key, name));
    EXPECT_EQ(tree.Text(), c.expected);
    EXPECT_EQ(hits, c.hits);
  }
}

TEST(TNewickNames, TellsWhereAQuoteOrCommentIsLeftOpen) {
  // Unclosed gives the offset of the quote or bracket left open: in "(a,'b,c);" the quote sits at
  // index 3. When everything closes it gives npos.
  EXPECT_EQ(TNewickNames("(a,'b,c);").Unclosed(), 3u);
  EXPECT_EQ(TNewickNames("(a,[b,c);").Unclosed(), 3u);
  EXPECT_EQ(TNewickNames("(a,'b''',[c]);").Unclosed(), std::string::npos);
  // The quote at index 1 opens the name, and the following '' reads as one quote inside it, so
  // nothing closes.
  EXPECT_EQ(TNewickNames("('it''").Unclosed(), 1u);  // a doubled quote does not close it
}

// A name the tree holds, written by NewickName, reads back as that name: random names of
// awkward bytes renamed into a tree, then each found again by a second renaming.
TEST(TNewickNames, NewNamesReadBackAsWritten) {
  // A fixed seed makes a failing name come back on every run.
  std::mt19937 rng(4242);
  // The blank, quote, Newick punctuation, tab and newline each force the written name to be
  // quoted; letters, digits, '_' and '.' do not.
  const std::string bytes = "ab1 '(),:;[]\t\n_.";
  for (int trial = 0; trial < 5000; ++trial) {
    std::string name(std::uniform_int_distribution<std::size_t>(1, 8)(rng), ' ');
    for (char& c : name) c = bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng)];
    TNewickNames first("((x:0.1,y)z:1,x);");
    // x labels two leaves, so exactly two names change; y and the internal label z must come
    // through both renamings untouched.
    ASSERT_EQ(first.Rename("x", name), 2u);
    const std::string written = first.Text();
    TNewickNames second(written);
    ASSERT_EQ(second.Unclosed(), std::string::npos) << written;
    ASSERT_EQ(second.Rename(name, "N"), 2u) << written;
    ASSERT_EQ(second.Text(), "((N:0.1,y)z:1,N);") << written;
  }
}

// Joins prefix and the decimal i: ("t", 12) gives "t12", (":0.", 12) gives ":0.12".
std::string Numbered(std::string_view prefix, int i) {
  std::string text(prefix);
  text += std::to_string(i);
  return text;
}

// Large trees: every name once renamed, by as many keys as there are names.
TEST(TNewickNames, ManyKeysOnALargeTree) {
  std::string text = "(";
  constexpr int kTaxa = 200000;
  // Taxon ti gets branch length 0.i, and the trailing comma is then turned into ')', giving
  // "(t0:0.0,t1:0.1,...,t199999:0.199999);".
  for (int i = 0; i < kTaxa; ++i) text.append(Numbered("t", i)).append(Numbered(":0.", i)).append(",");
  text.back() = ')';
  text += ";";
  TNewickNames tree(text);
  std::size_t hits = 0;
  // Keys run from the highest index down. Each key must match only its whole name although t1
  // begins t10, t100 and so on, so the hit total equals kTaxa.
  for (int i = kTaxa; i-- > 0;) hits += tree.Rename(Numbered("t", i), Numbered("taxon ", i));
  EXPECT_EQ(hits, static_cast<std::size_t>(kTaxa));
  const std::string renamed = tree.Text();
  // Every new name holds a blank, so each is written quoted, while the branch lengths stay as they
  // were.
  EXPECT_EQ(renamed.substr(0, 32), "('taxon 0':0.0,'taxon 1':0.1,'ta");
  EXPECT_NE(renamed.find(",'taxon 199999':0.199999);"), std::string::npos);
}

}  // namespace
}  // namespace dnasuite
