// Applying one name association to the tree text: every occurrence of a key becomes its new name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dnasuite {

// First occurrence of key in text at or after the 0-based position from, compared byte for
// byte; npos when there is none. An empty key never occurs.
std::size_t FindKey(std::string_view text, std::string_view key, std::size_t from);

// The bytes just before and just after a piece of a longer text (as unsigned char values); -1
// where the piece begins or ends the whole text.
struct TNeighbours {
  int Before = -1;
  int After = -1;
};

// Whether an occurrence of key between the bytes before and after (-1: an end of the text)
// renames part of a longer taxon name or a number rather than a whole name: an end of the key
// that belongs to a name (see IsNameByte) meets another byte of a name, the key follows a colon
// (it starts a branch length), or a quote stands on one side of it only (it is part of a
// quoted name).
bool InsideLongerName(int before, std::string_view key, int after);

// Replaces key by name throughout dndFile and returns the number of replacements.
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
// When inside is given, *inside is set to how many of the replacements were InsideLongerName, the
// bytes around each taken from the text as it was at that replacement; neighbours gives the bytes
// around dndFile when it is part of a longer text.
std::size_t ReplaceKey(std::string& dndFile, std::string_view key, std::string_view name,
                       std::size_t* inside = nullptr, TNeighbours neighbours = {});

}  // namespace dnasuite
