#include "Replacement.h"

#include <cstring>

#include "NewickNames.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dnasuite {

namespace {
constexpr std::size_t npos = std::string_view::npos;

int Byte(char c) { return static_cast<unsigned char>(c); }
}  // namespace

bool DentroDeNombre(int antes, std::string_view clave, int despues) {
  if (clave.empty()) return false;
  const bool abreNombre = EsDeNombre(clave.front());
  const bool cierraNombre = EsDeNombre(clave.back());
  if (abreNombre && antes >= 0 && (antes == ':' || EsDeNombre(static_cast<char>(antes)))) return true;
  if (cierraNombre && despues >= 0 && EsDeNombre(static_cast<char>(despues))) return true;
  return abreNombre && cierraNombre && ((antes == '\'') != (despues == '\''));
}

std::size_t BuscarClave(std::string_view texto, std::string_view clave, std::size_t desde) {
  const std::size_t largo = clave.size();
  if (largo == 0 || desde > texto.size() || texto.size() - desde < largo) return npos;
  const char* datos = texto.data();
  if (largo == 1) {
    const void* hit = std::memchr(datos + desde, clave[0], texto.size() - desde);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - datos) : npos;
  }
  // Candidates are starts in [desde, fin).
  const std::size_t fin = texto.size() - largo + 1;
  std::size_t i = desde;
#if defined(__SSE2__)
  // Sixteen starts at a time: keep those whose first and last bytes both match, then compare
  // the bytes between. Tree texts repeat the first letter of taxon names everywhere, so
  // filtering on two bytes a key length apart leaves few candidates and runs far faster than a
  // skip-based search with short keys.
  const __m128i primero = _mm_set1_epi8(clave.front());
  const __m128i ultimo = _mm_set1_epi8(clave.back());
  for (; i + 16 <= fin; i += 16) {
    const __m128i inicios = _mm_loadu_si128(reinterpret_cast<const __m128i*>(datos + i));
    const __m128i finales = _mm_loadu_si128(reinterpret_cast<const __m128i*>(datos + i + largo - 1));
    auto mascara = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(inicios, primero), _mm_cmpeq_epi8(finales, ultimo))));
    while (mascara != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(mascara));
      if (std::memcmp(datos + i + bit + 1, clave.data() + 1, largo - 2) == 0) return i + bit;
      mascara &= mascara - 1;
    }
  }
#endif
  return texto.find(clave, i);
}

std::size_t ReemplazarClave(std::string& dndFile, std::string_view clave, std::string_view nombre,
                            std::size_t* dentro, TVecinos vecinos) {
  if (dentro != nullptr) *dentro = 0;
  std::size_t pos = BuscarClave(dndFile, clave, 0);
  if (pos == npos) return 0;
  const std::size_t largo = clave.size();
  // A fresh occurrence after a replacement must overlap the inserted name. A name longer than
  // its key can only do that by containing the key or overlapping it at one of its ends, which
  // are the cases where insertions are not searched again; a name equal to its key contains it.
  // Either way one left-to-right pass over the original text gives the result.
  const bool unaPasada = nombre.size() > largo || nombre == clave;

  // The text is rebuilt into salida while scanning: the current text is always salida followed
  // by dndFile[leido..], and no occurrence of the key starts inside salida before the point
  // where the next search begins.
  std::string salida;
  salida.reserve(dndFile.size() + nombre.size());
  std::string ventana;
  std::size_t leido = 0;
  std::size_t hits = 0;
  // The byte at position p of the current text (vecinos beyond its ends).
  const auto byteActual = [&](std::size_t p) {
    if (p < salida.size()) return Byte(salida[p]);
    const std::size_t enResto = leido + (p - salida.size());
    return enResto < dndFile.size() ? Byte(dndFile[enResto]) : vecinos.Despues;
  };
  // Counts an occurrence of the key at position p of the current text, before replacing it.
  const auto contar = [&](std::size_t p) {
    ++hits;
    if (dentro != nullptr &&
        DentroDeNombre(p > 0 ? byteActual(p - 1) : vecinos.Antes, clave, byteActual(p + largo)))
      ++*dentro;
  };
  while (pos != npos) {
    contar(salida.size() + (pos - leido));
    salida.append(dndFile, leido, pos - leido);
    salida.append(nombre);
    leido = pos + largo;
    if (!unaPasada) {
      // Occurrences the new name forms with the text around it start at most largo - 1 bytes
      // before it; search salida from there plus the largo - 1 bytes that follow it in dndFile.
      // Any occurrence found this way starts inside salida, before everything left in dndFile.
      std::size_t inicio = salida.size() - nombre.size();
      for (;;) {
        const std::size_t desde = inicio >= largo - 1 ? inicio - (largo - 1) : 0;
        ventana.assign(salida, desde);
        ventana.append(dndFile, leido, largo - 1);
        const std::size_t enVentana = ventana.find(clave);
        if (enVentana == npos) break;
        inicio = desde + enVentana;
        contar(inicio);
        if (inicio + largo <= salida.size()) {
          salida.replace(inicio, largo, nombre);
        } else {
          leido += inicio + largo - salida.size();
          salida.resize(inicio);
          salida.append(nombre);
        }
      }
    }
    pos = BuscarClave(dndFile, clave, leido);
  }
  salida.append(dndFile, leido);
  dndFile.swap(salida);
  return hits;
}

}  // namespace dnasuite
