// The tree text cut into blocks that no key can span, so an association scans only the blocks
// that may hold its key.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Replacement.h"

namespace dnasuite {

// A text to which many associations are applied in turn. It is cut after bytes that occur in
// none of the keys, so no occurrence of a key ever spans two blocks and every block can be
// rewritten on its own; a filter of the 4-byte substrings of each block lets a key of 4 bytes
// or more skip the blocks that cannot hold it. Results and counts are those of ReemplazarClave
// on the whole text.
class TTextBlocks {
 public:
  // claves: the keys that will be applied (others still work, at the cost of re-cutting the
  // text). largoBloque: a block is cut at the first key-free byte after this many bytes.
  TTextBlocks(std::string_view texto, const std::vector<std::string_view>& claves,
                  std::size_t largoBloque = 4096);

  // Replaces clave by nombre throughout the text, as ReemplazarClave does; returns the count,
  // and when dentro is given, sets *dentro to how many of them were inside a longer name or a
  // number as ReemplazarClave counts them on the whole text.
  std::size_t ReemplazarClave(std::string_view clave, std::string_view nombre, std::size_t* dentro = nullptr);
  // The whole current text.
  std::string Texto() const;

 private:
  struct TBloque {
    std::string texto;
    std::vector<std::uint64_t> filtro;  // hashed 4-byte substrings of texto; empty: may hold any
    std::size_t largoAlCortar = 0;      // length of texto when it was cut
  };

  bool EsCorte(char c) const { return !FBytesDeClave[static_cast<unsigned char>(c)]; }
  // Cuts texto into blocks appended to bloques.
  void Cortar(std::string_view texto, std::vector<TBloque>& bloques) const;
  static void Filtrar(TBloque& bloque);
  // The bytes of the neighbouring blocks around block b.
  TVecinos VecinosDe(std::size_t b) const;

  std::size_t FLargoBloque;
  std::bitset<256> FBytesDeClave;  // bytes that occur in some key: the text is never cut after them
  std::vector<TBloque> FBloques;
};

}  // namespace dnasuite
