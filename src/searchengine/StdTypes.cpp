/*
 * Builds at compile time a byte table that swaps A with T and C with G and leaves every other byte
 * as it is, and uses it to give the reverse complement of a sequence.
 */
#include "searchengine/StdTypes.h"

#include <array>

namespace dnasuite {

namespace {
constexpr std::array<char, 256> MakePartnerTable() {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = static_cast<char>(c);
  table['A'] = 'T';
  table['T'] = 'A';
  table['C'] = 'G';
  table['G'] = 'C';
  return table;
}
constexpr std::array<char, 256> kPartner = MakePartnerTable();
}  // namespace

bool IsControlProbe(std::string_view probe) { return !probe.empty() && (probe[0] == 'X' || probe[0] == 'E'); }

// Fills result from the end of seq, so "AAC" gives "GTT"; lower-case letters and other bytes come
// back unchanged.
std::string GetComplement(std::string_view seq) {
  std::string result(seq.size(), '\0');
  for (std::size_t i = 0; i < seq.size(); ++i)
    result[i] = kPartner[static_cast<unsigned char>(seq[seq.size() - 1 - i])];
  return result;
}

}  // namespace dnasuite
