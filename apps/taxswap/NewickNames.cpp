#include "NewickNames.h"

#include <algorithm>
#include <utility>

namespace dnasuite {

namespace {

constexpr std::size_t npos = std::string::npos;

bool NecesitaComillas(std::string_view nombre) {
  return std::any_of(nombre.begin(), nombre.end(), [](char c) { return !EsDeNombre(c); });
}

void AnadirNombreNewick(std::string& salida, std::string_view nombre) {
  if (!NecesitaComillas(nombre)) {
    salida.append(nombre);
    return;
  }
  salida.push_back('\'');
  for (const char c : nombre) {
    if (c == '\'') salida.push_back('\'');
    salida.push_back(c);
  }
  salida.push_back('\'');
}

}  // namespace

std::string NombreNewick(std::string_view nombre) {
  std::string escrito;
  AnadirNombreNewick(escrito, nombre);
  return escrito;
}

TNombresNewick::TNombresNewick(std::string texto) : FTexto(std::move(texto)) { Leer(); }

void TNombresNewick::Leer() {
  const std::string& t = FTexto;
  const std::size_t n = t.size();
  bool largoDeRama = false;  // a colon came last: the next token is a branch length
  std::size_t i = 0;
  while (i < n) {
    const char c = t[i];
    if (c == '[') {
      const std::size_t cierre = t.find(']', i + 1);
      if (cierre == npos) {
        FSinCerrar = i;
        return;
      }
      i = cierre + 1;
    } else if (EsPuntuacionNewick(c)) {
      largoDeRama = c == ':';
      ++i;
    } else if (EsBlancoNewick(c)) {
      ++i;
    } else if (c == '\'') {
      std::string valor;
      std::size_t j = i + 1;
      for (;;) {
        const std::size_t comilla = t.find('\'', j);
        if (comilla == npos) {
          FSinCerrar = i;
          return;
        }
        valor.append(t, j, comilla - j);
        j = comilla + 1;
        if (j < n && t[j] == '\'') {
          valor.push_back('\'');
          ++j;
          continue;
        }
        break;
      }
      if (!largoDeRama) Anotar(i, j - i, std::move(valor));
      largoDeRama = false;
      i = j;
    } else {
      // A quote inside an unquoted name is one of its bytes.
      std::size_t j = i + 1;
      while (j < n && !EsPuntuacionNewick(t[j]) && !EsBlancoNewick(t[j])) ++j;
      if (!largoDeRama) Anotar(i, j - i, t.substr(i, j - i));
      largoDeRama = false;
      i = j;
    }
  }
}

void TNombresNewick::Anotar(std::size_t inicio, std::size_t largo, std::string valor) {
  auto [it, nuevo] = FGrupoQueLee.try_emplace(valor, FGrupos.size());
  if (nuevo) {
    FGrupos.push_back({FGrupos.size(), 0, valor});
    FLeiaAlPrincipio.push_back(std::move(valor));
  }
  ++FGrupos[it->second].Cuantos;
  FNombres.push_back({inicio, largo, it->second});
}

std::size_t TNombresNewick::Raiz(std::size_t grupo) const {
  while (FGrupos[grupo].Padre != grupo) grupo = FGrupos[grupo].Padre;
  return grupo;
}

std::size_t TNombresNewick::Renombrar(std::string_view clave, std::string_view nombre) {
  // An empty key stands for a line without its delimiter, which renames nothing.
  if (clave.empty()) return 0;
  const auto it = FGrupoQueLee.find(std::string(clave));
  if (it == FGrupoQueLee.end()) return 0;
  const std::size_t grupo = it->second;
  const std::size_t cuantos = FGrupos[grupo].Cuantos;
  if (clave == nombre) return cuantos;
  FGrupoQueLee.erase(it);
  const auto [otro, nuevo] = FGrupoQueLee.try_emplace(std::string(nombre), grupo);
  if (nuevo) {
    FGrupos[grupo].Lee = nombre;
    return cuantos;
  }
  // Names that already read the new name: both groups read the same from now on.
  std::size_t raiz = grupo;
  std::size_t hijo = otro->second;
  if (FGrupos[raiz].Cuantos < FGrupos[hijo].Cuantos) std::swap(raiz, hijo);
  FGrupos[hijo].Padre = raiz;
  FGrupos[raiz].Cuantos += FGrupos[hijo].Cuantos;
  FGrupos[raiz].Lee = nombre;
  otro->second = raiz;
  return cuantos;
}

std::string TNombresNewick::Texto() const {
  std::string salida;
  salida.reserve(FTexto.size());
  std::size_t desde = 0;
  for (const TNombre& nombre : FNombres) {
    salida.append(FTexto, desde, nombre.Inicio - desde);
    const std::string& lee = FGrupos[Raiz(nombre.Grupo)].Lee;
    if (lee == FLeiaAlPrincipio[nombre.Grupo]) {
      salida.append(FTexto, nombre.Inicio, nombre.Largo);
    } else {
      AnadirNombreNewick(salida, lee);
    }
    desde = nombre.Inicio + nombre.Largo;
  }
  salida.append(FTexto, desde);
  return salida;
}

}  // namespace dnasuite
