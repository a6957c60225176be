// Applying one name association to the tree text: every occurrence of a key becomes its new name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dnasuite {

// First occurrence of clave in texto at or after the 0-based position desde, compared byte for
// byte; npos when there is none. An empty clave never occurs.
std::size_t BuscarClave(std::string_view texto, std::string_view clave, std::size_t desde);

// The bytes just before and just after a piece of a longer text (as unsigned char values); -1
// where the piece begins or ends the whole text.
struct TVecinos {
  int Antes = -1;
  int Despues = -1;
};

// Whether an occurrence of clave between the bytes antes and despues (-1: an end of the text)
// renames part of a longer taxon name or a number rather than a whole name: an end of the key
// that belongs to a name (see EsDeNombre) meets another byte of a name, the key follows a colon
// (it starts a branch length), or a quote stands on one side of it only (it is part of a
// quoted name).
bool DentroDeNombre(int antes, std::string_view clave, int despues);

// Replaces clave by nombre throughout dndFile and returns the number of replacements.
//
// The result is that of replacing the first occurrence in the whole text again and again until
// the key no longer occurs, so an occurrence that a replacement forms together with the text
// around it is replaced and counted too (key "ab", empty name: "aabb" becomes "" in 2 hits).
// That loop never ends when the new name can take part in a fresh occurrence of its own key:
// when it contains the key, or when it is longer than the key and a non-empty proper prefix of
// the key ends it or a non-empty proper suffix of the key begins it. In those cases each
// occurrence standing in the text is replaced once, left to right, and inserted names are not
// searched again. Time is linear in the text plus the replacements' lengths.
//
// When dentro is given, *dentro is set to how many of the replacements were DentroDeNombre, the
// bytes around each taken from the text as it was at that replacement; vecinos gives the bytes
// around dndFile when it is part of a longer text.
std::size_t ReemplazarClave(std::string& dndFile, std::string_view clave, std::string_view nombre,
                            std::size_t* dentro = nullptr, TVecinos vecinos = {});

}  // namespace dnasuite
