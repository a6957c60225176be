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
constexpr bool EsPuntuacionNewick(char c) {
  return c == '(' || c == ')' || c == ',' || c == ':' || c == ';' || c == '[' || c == ']';
}

// Space, tab, line ends, vertical tab and form feed: blanks between names.
constexpr bool EsBlancoNewick(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A byte that continues a name: neither punctuation, a blank nor a quote.
constexpr bool EsDeNombre(char c) { return !EsPuntuacionNewick(c) && !EsBlancoNewick(c) && c != '\''; }

// nombre as a Newick tree holds it: as it is, or between single quotes (a quote inside doubled)
// when it holds a blank, punctuation or a quote, which would otherwise split or end it.
std::string NombreNewick(std::string_view nombre);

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
class TNombresNewick {
 public:
  explicit TNombresNewick(std::string texto);

  // Renames every name that reads clave now to nombre; returns how many names that is. An
  // empty key renames nothing.
  std::size_t Renombrar(std::string_view clave, std::string_view nombre);

  // The text with its names as they read now. A name that reads as it did keeps its bytes
  // (quotes and all); any other is written by NombreNewick.
  std::string Texto() const;

  // Where a quote or [ that is never closed opens (0-based byte), or npos when there is none;
  // names after it are not found.
  std::size_t SinCerrar() const { return FSinCerrar; }
  // The text as it was read.
  const std::string& TextoLeido() const { return FTexto; }

 private:
  struct TNombre {
    std::size_t Inicio;  // bytes of the name in FTexto, quotes included
    std::size_t Largo;
    std::size_t Grupo;  // the group it was read into
  };
  // The names that read the same now: a union-find forest, a root per name read.
  struct TGrupo {
    std::size_t Padre;
    std::size_t Cuantos;  // names in the tree under this root
    std::string Lee;      // what its names read now; kept up to date at roots only
  };

  // Union by size keeps every path short; no compression is needed.
  std::size_t Raiz(std::size_t grupo) const;
  void Leer();
  void Anotar(std::size_t inicio, std::size_t largo, std::string valor);

  std::string FTexto;
  std::vector<TNombre> FNombres;
  std::vector<TGrupo> FGrupos;
  std::vector<std::string> FLeiaAlPrincipio;                  // by group: what its names read in the text
  std::unordered_map<std::string, std::size_t> FGrupoQueLee;  // name now -> root
  std::size_t FSinCerrar = std::string::npos;
};

}  // namespace dnasuite
