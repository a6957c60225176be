#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NewickNames.h"

namespace dnasuite {
namespace {

using TAsociaciones = std::vector<std::pair<std::string, std::string>>;

struct TCase {
  const char* what;
  std::string texto;
  TAsociaciones asociaciones;
  std::string expected;
  std::vector<std::size_t> hits;
};

TEST(TNombresNewick, RenamesWholeNamesOnly) {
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
    TNombresNewick arbol(c.texto);
    std::vector<std::size_t> hits;
    for (const auto& [clave, nombre] : c.asociaciones) hits.push_back(arbol.Renombrar(clave, nombre));
    EXPECT_EQ(arbol.Texto(), c.expected);
    EXPECT_EQ(hits, c.hits);
  }
}

TEST(TNombresNewick, TellsWhereAQuoteOrCommentIsLeftOpen) {
  EXPECT_EQ(TNombresNewick("(a,'b,c);").SinCerrar(), 3u);
  EXPECT_EQ(TNombresNewick("(a,[b,c);").SinCerrar(), 3u);
  EXPECT_EQ(TNombresNewick("(a,'b''',[c]);").SinCerrar(), std::string::npos);
  EXPECT_EQ(TNombresNewick("('it''").SinCerrar(), 1u);  // a doubled quote does not close it
}

// A name the tree holds, written by NombreNewick, reads back as that name: random names of
// awkward bytes renamed into a tree, then each found again by a second renaming.
TEST(TNombresNewick, NewNamesReadBackAsWritten) {
  std::mt19937 rng(4242);
  const std::string bytes = "ab1 '(),:;[]\t\n_.";
  for (int trial = 0; trial < 5000; ++trial) {
    std::string nombre(std::uniform_int_distribution<std::size_t>(1, 8)(rng), ' ');
    for (char& c : nombre) c = bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng)];
    TNombresNewick primero("((x:0.1,y)z:1,x);");
    ASSERT_EQ(primero.Renombrar("x", nombre), 2u);
    const std::string escrito = primero.Texto();
    TNombresNewick segundo(escrito);
    ASSERT_EQ(segundo.SinCerrar(), std::string::npos) << escrito;
    ASSERT_EQ(segundo.Renombrar(nombre, "N"), 2u) << escrito;
    ASSERT_EQ(segundo.Texto(), "((N:0.1,y)z:1,N);") << escrito;
  }
}

std::string Numerado(std::string_view prefijo, int i) {
  std::string texto(prefijo);
  texto += std::to_string(i);
  return texto;
}

// Large trees: every name once renamed, by as many keys as there are names.
TEST(TNombresNewick, ManyKeysOnALargeTree) {
  std::string texto = "(";
  constexpr int kTaxa = 200000;
  for (int i = 0; i < kTaxa; ++i) texto.append(Numerado("t", i)).append(Numerado(":0.", i)).append(",");
  texto.back() = ')';
  texto += ";";
  TNombresNewick arbol(texto);
  std::size_t hits = 0;
  for (int i = kTaxa; i-- > 0;) hits += arbol.Renombrar(Numerado("t", i), Numerado("taxon ", i));
  EXPECT_EQ(hits, static_cast<std::size_t>(kTaxa));
  const std::string renombrado = arbol.Texto();
  EXPECT_EQ(renombrado.substr(0, 32), "('taxon 0':0.0,'taxon 1':0.1,'ta");
  EXPECT_NE(renombrado.find(",'taxon 199999':0.199999);"), std::string::npos);
}

}  // namespace
}  // namespace dnasuite
