#include "TextBlocks.h"

#include <cstring>
#include <iterator>

namespace dnasuite {

namespace {

constexpr std::size_t kGram = 4;
constexpr unsigned kFilterBits = 15;  // 32768 bits per block: 4 KiB, about one bit in ten set
// Past this many substrings a filter would be mostly ones; such a block is simply scanned.
constexpr std::size_t kMaxGrams = std::size_t{1} << (kFilterBits - 1);

// Hash of the 4 bytes at p into kFilterBits bits (multiplicative hashing).
std::uint32_t HashGram(const char* p) {
  std::uint32_t gram = 0;
  std::memcpy(&gram, p, sizeof gram);
  return (gram * 2654435761u) >> (32 - kFilterBits);
}

bool Tiene(const std::vector<std::uint64_t>& filtro, std::uint32_t hash) {
  return filtro.empty() || ((filtro[hash >> 6] >> (hash & 63)) & 1u) != 0;
}

}  // namespace

TTextBlocks::TTextBlocks(std::string_view texto, const std::vector<std::string_view>& claves,
                                 std::size_t largoBloque)
    : FLargoBloque(largoBloque == 0 ? 1 : largoBloque) {
  for (std::string_view clave : claves) {
    for (char c : clave) FBytesDeClave.set(static_cast<unsigned char>(c));
  }
  Cortar(texto, FBloques);
}

void TTextBlocks::Cortar(std::string_view texto, std::vector<TBloque>& bloques) const {
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t corte = texto.size();
    for (std::size_t i = inicio + FLargoBloque - 1; i < texto.size(); ++i) {
      if (EsCorte(texto[i])) {
        corte = i + 1;
        break;
      }
    }
    TBloque bloque{std::string(texto.substr(inicio, corte - inicio)), {}, corte - inicio};
    Filtrar(bloque);
    bloques.push_back(std::move(bloque));
    inicio = corte;
  }
}

void TTextBlocks::Filtrar(TBloque& bloque) {
  const std::string& texto = bloque.texto;
  if (texto.size() > kMaxGrams + kGram) {
    bloque.filtro.clear();
    return;
  }
  bloque.filtro.assign(std::size_t{1} << (kFilterBits - 6), 0);
  for (std::size_t i = 0; i + kGram <= texto.size(); ++i) {
    const std::uint32_t hash = HashGram(texto.data() + i);
    bloque.filtro[hash >> 6] |= std::uint64_t{1} << (hash & 63);
  }
}

TVecinos TTextBlocks::VecinosDe(std::size_t b) const {
  // Only the last block can be empty: every other one ends with a byte no key holds, which no
  // replacement takes away.
  TVecinos vecinos;
  for (std::size_t antes = b; antes-- > 0;) {
    if (!FBloques[antes].texto.empty()) {
      vecinos.Antes = static_cast<unsigned char>(FBloques[antes].texto.back());
      break;
    }
  }
  for (std::size_t despues = b + 1; despues < FBloques.size(); ++despues) {
    if (!FBloques[despues].texto.empty()) {
      vecinos.Despues = static_cast<unsigned char>(FBloques[despues].texto.front());
      break;
    }
  }
  return vecinos;
}

std::size_t TTextBlocks::ReemplazarClave(std::string_view clave, std::string_view nombre,
                                         std::size_t* dentro) {
  if (dentro != nullptr) *dentro = 0;
  if (clave.empty()) return 0;
  for (char c : clave) {
    if (EsCorte(c)) {
      // A key made of bytes the text was cut after may span blocks: apply it to the whole text
      // and cut again, now keeping its bytes inside blocks.
      std::string whole = Texto();
      const std::size_t hits = dnasuite::ReemplazarClave(whole, clave, nombre, dentro);
      for (char k : clave) FBytesDeClave.set(static_cast<unsigned char>(k));
      FBloques.clear();
      Cortar(whole, FBloques);
      return hits;
    }
  }
  // Hashes of the key's 4-byte substrings, last first: the end of a taxon name tells it from
  // its neighbours sooner than its start.
  std::vector<std::uint32_t> hashes;
  if (clave.size() >= kGram) {
    for (std::size_t i = clave.size() - kGram + 1; i-- > 0;) hashes.push_back(HashGram(clave.data() + i));
  }
  std::size_t hits = 0;
  for (std::size_t b = 0; b < FBloques.size(); ++b) {
    bool puedeTener = true;
    for (std::uint32_t hash : hashes) {
      if (!Tiene(FBloques[b].filtro, hash)) {
        puedeTener = false;
        break;
      }
    }
    if (!puedeTener) continue;
    // Blocks before this one are done and those after it untouched, as they are at this point of
    // a pass over the whole text.
    std::size_t dentroDelBloque = 0;
    const std::size_t enBloque = dnasuite::ReemplazarClave(FBloques[b].texto, clave, nombre,
                                                           dentro != nullptr ? &dentroDelBloque : nullptr,
                                                           dentro != nullptr ? VecinosDe(b) : TVecinos{});
    if (enBloque == 0) continue;
    hits += enBloque;
    if (dentro != nullptr) *dentro += dentroDelBloque;
    const std::size_t largo = FBloques[b].texto.size();
    if (largo > 4 * FLargoBloque && largo > 2 * FBloques[b].largoAlCortar) {
      // Grown by long names: cut it again so blocks stay short to scan and to filter. Waiting
      // for it to double keeps a block that has nowhere to be cut from being copied each time.
      std::vector<TBloque> partes;
      Cortar(FBloques[b].texto, partes);
      FBloques.erase(FBloques.begin() + static_cast<std::ptrdiff_t>(b));
      FBloques.insert(FBloques.begin() + static_cast<std::ptrdiff_t>(b),
                      std::make_move_iterator(partes.begin()), std::make_move_iterator(partes.end()));
      b += partes.size() - 1;
    } else {
      Filtrar(FBloques[b]);
    }
  }
  return hits;
}

std::string TTextBlocks::Texto() const {
  std::size_t largo = 0;
  for (const TBloque& bloque : FBloques) largo += bloque.texto.size();
  std::string texto;
  texto.reserve(largo);
  for (const TBloque& bloque : FBloques) texto += bloque.texto;
  return texto;
}

}  // namespace dnasuite
