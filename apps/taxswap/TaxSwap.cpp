#include "TaxSwap.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "NewickNames.h"
#include "TextBlocks.h"
#include "textutil/OutputFile.h"
#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

[[noreturn]] void FalloLectura(const std::string& name, const std::string& reason) {
  throw TFileError("Cannot open file " + Quoted(name) + ": " + reason);
}

[[noreturn]] void FalloEscritura(const std::string& name, int error) {
  throw TFileError("Cannot write file " + Quoted(name) + ": " + std::strerror(error));
}

// The text of a file, or of the console when the name is empty.
std::string LeerTexto(const std::string& name, TConsoleInput& console) {
  if (name.empty()) return console.ReadText();
  std::string reason;
  std::optional<std::string> text = ReadTextFile(name, &reason);
  if (!text) FalloLectura(name, reason);
  return std::move(*text);
}

}  // namespace

namespace {

// The line (from 1) that holds byte posicion of texto; lines end at LF, CR or CR LF.
std::size_t NumeroDeLinea(std::string_view texto, std::size_t posicion) {
  std::size_t linea = 1;
  for (std::size_t i = 0; i < posicion; ++i) {
    if (texto[i] == '\n' || (texto[i] == '\r' && (i + 1 >= texto.size() || texto[i + 1] != '\n'))) ++linea;
  }
  return linea;
}

}  // namespace

void LeerDND(const std::string& dndFileName, std::string& dndFile, TConsoleInput& console) {
  dndFile = LeerTexto(dndFileName, console);
}

TAvisosRenombrado ReemplazarNombres(const std::string& clavesFileName, std::string& dndFile,
                                    std::string_view delimiter, TModoClaves modo, TConsoleInput& console,
                                    std::ostream& out) {
  // The whole association file is read first, so a file that fails part way changes nothing,
  // and every key is known before the text is cut into blocks.
  const std::string lista = LeerTexto(clavesFileName, console);
  std::vector<std::string_view> claves;
  std::vector<std::string_view> nombres;
  TLineSplitter lines(lista);
  std::string_view nombre;
  while (lines.Next(nombre)) {
    // Cut at the first delimiter; without one, the key is empty and the line is the new name.
    const std::size_t posit = delimiter.empty() ? std::string_view::npos : nombre.find(delimiter);
    std::string_view clave;
    if (posit != std::string_view::npos) {
      clave = nombre.substr(0, posit);
      nombre.remove_prefix(posit + delimiter.size());
    }
    claves.push_back(clave);
    nombres.push_back(nombre);
  }
  TAvisosRenombrado avisos;
  if (claves.empty()) return avisos;
  if (modo == TModoClaves::NombresCompletos) {
    TNombresNewick arbol(std::move(dndFile));
    std::string().swap(dndFile);
    if (const std::size_t abre = arbol.SinCerrar(); abre != std::string::npos) {
      avisos.LineaSinCerrar = NumeroDeLinea(arbol.TextoLeido(), abre);
      avisos.SinCerrar = arbol.TextoLeido()[abre];
    }
    for (std::size_t i = 0; i < claves.size(); ++i) {
      out << "Searching " << nombres[i] << " =>";
      out << arbol.Renombrar(claves[i], nombres[i]) << " hits... OK\n";
    }
    dndFile = arbol.Texto();
    return avisos;
  }
  TTextBlocks texto(dndFile, claves);
  std::string().swap(dndFile);  // the blocks hold the text now; a large tree is not kept twice
  std::unordered_set<std::string_view> avisadas;
  for (std::size_t i = 0; i < claves.size(); ++i) {
    out << "Searching " << nombres[i] << " =>";
    std::size_t dentro = 0;
    out << texto.ReemplazarClave(claves[i], nombres[i], &dentro) << " hits... OK\n";
    if (dentro > 0 && avisadas.insert(claves[i]).second) avisos.ClavesDentro.emplace_back(claves[i]);
  }
  dndFile = texto.Texto();
  return avisos;
}

void GrabarDND(const std::string& dndFileName, const std::string& dndFile, std::ostream& console) {
  if (dndFileName.empty()) {
    console.write(dndFile.data(), static_cast<std::streamsize>(dndFile.size()));
    FlushConsole(console);
    return;
  }
  try {
    TOutputFile salida(dndFileName, "taxswap");
    // An output that is one of the process's descriptors may share it with the console,
    // which goes first.
    if (salida.ThroughDescriptor()) FlushConsole(console);
    salida.Write(dndFile);
    salida.Commit();
  } catch (const TOutputFileError& error) {
    if (error.KeptCopy().empty()) FalloEscritura(dndFileName, error.Error());
    // The output may be cut short now: the whole text stays in the copy.
    throw TFileError("Cannot write file " + Quoted(dndFileName) + ": " + std::strerror(error.Error()) +
                     "; the whole text is in " + Quoted(error.KeptCopy()));
  }
}

void FlushConsole(std::ostream& console) {
  errno = 0;
  console.flush();
  if (console) return;
  const int error = errno;
  throw TFileError(std::string("Cannot write to standard output: ") +
                   (error != 0 ? std::strerror(error) : "write error"));
}

}  // namespace dnasuite
