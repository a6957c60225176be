#include "TaxSwap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "NewickNames.h"
#include "TextBlocks.h"
#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

constexpr std::size_t kWriteBlock = 1 << 20;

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

// Writes all of text to fd; 0 on success, else the errno of the failure.
int EscribirTodo(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), std::min(text.size(), kWriteBlock));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// A device or pipe named as output is written in place: renaming a file over it would replace
// the device node instead of writing to it.
void EscribirDirecto(const std::string& name, const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) FalloEscritura(name, errno);
  int error = EscribirTodo(fd, text);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) FalloEscritura(name, error);
}

// The descriptor of this process that a path names: /dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N or /proc/<own pid>/fd/N.
std::optional<int> DescriptorNamed(const std::filesystem::path& path) {
  const std::string text = path.lexically_normal().string();
  if (text == "/dev/stdin") return 0;
  if (text == "/dev/stdout") return 1;
  if (text == "/dev/stderr") return 2;
  const std::string ownProc = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                        std::string_view("/proc/thread-self/fd/"), std::string_view(ownProc)}) {
    if (text.compare(0, folder.size(), folder) != 0) continue;
    const std::string_view digits = std::string_view(text).substr(folder.size());
    int fd = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() && digits[0] != '-') return fd;
  }
  return std::nullopt;
}

// Where an output name leads: one of this process's descriptors, or the path reached by
// following its links hop by hop, which need not exist yet (a dangling link leads to the file
// it would create).
struct TDestino {
  std::optional<int> Descriptor;
  std::string Path;
};

TDestino Destino(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path path = fs::absolute(name, ec);
  if (ec) FalloEscritura(name, ec.value());
  // The kernel gives up after 40 links as well.
  for (int hop = 0; hop < 40; ++hop) {
    if (const std::optional<int> fd = DescriptorNamed(path)) return {fd, path.string()};
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return {std::nullopt, path.string()};
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) FalloEscritura(name, ec.value());
    path = path.parent_path() / target;  // an absolute target replaces the whole path
  }
  FalloEscritura(name, ELOOP);
}

// An output that is one of the process's descriptors is written through it, at its offset and
// in the mode it was opened with, so an appended log keeps its lines. The console goes first:
// it may share the descriptor.
void EscribirEnDescriptor(const std::string& name, int fd, const std::string& text, std::ostream& console) {
  FlushConsole(console);
  if (const int error = EscribirTodo(fd, text)) FalloEscritura(name, error);
}

// A temporary file that is removed unless it was renamed into place.
class TTemporal {
 public:
  explicit TTemporal(std::string path) : FPath(std::move(path)) {}
  TTemporal(const TTemporal&) = delete;
  TTemporal& operator=(const TTemporal&) = delete;
  ~TTemporal() {
    if (FHandle >= 0) ::close(FHandle);
    if (FPending) ::unlink(FPath.c_str());
  }
  // Creates the file from the mkstemp pattern given to the constructor; 0 or errno.
  int Create() {
    FHandle = ::mkostemp(FPath.data(), O_CLOEXEC);
    if (FHandle < 0) return errno;
    FPending = true;
    return 0;
  }
  int Handle() const { return FHandle; }
  // Closes the file; 0 or errno.
  int Close() {
    const int fd = std::exchange(FHandle, -1);
    return ::close(fd) == 0 ? 0 : errno;
  }
  // Leaves the file in place when the object goes.
  void Keep() { FPending = false; }
  const std::string& Path() const { return FPath; }
  int RenameTo(const std::string& target) {
    if (::rename(FPath.c_str(), target.c_str()) != 0) return errno;
    FPending = false;
    return 0;
  }

 private:
  std::string FPath;
  int FHandle = -1;
  bool FPending = false;  // created and not yet renamed into place
};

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
  const TDestino destino = Destino(dndFileName);
  if (destino.Descriptor) {
    EscribirEnDescriptor(dndFileName, *destino.Descriptor, dndFile, console);
    return;
  }
  struct stat info {};
  const bool existe = ::stat(destino.Path.c_str(), &info) == 0;
  if (!existe && errno != ENOENT) FalloEscritura(dndFileName, errno);
  if (existe && S_ISDIR(info.st_mode)) FalloEscritura(dndFileName, EISDIR);
  if (existe && !S_ISREG(info.st_mode)) {
    EscribirDirecto(dndFileName, destino.Path, dndFile);
    return;
  }
  // A write-protected file stays as it is, as it would if opened for writing.
  if (existe && ::access(destino.Path.c_str(), W_OK) != 0) FalloEscritura(dndFileName, errno);

  namespace fs = std::filesystem;
  const fs::path path(destino.Path);
  std::string nombreTemporal(1, '.');
  nombreTemporal.append(path.filename().string()).append(".taxswap-XXXXXX");
  TTemporal temporal((path.parent_path() / nombreTemporal).string());
  if (const int error = temporal.Create()) FalloEscritura(dndFileName, error);
  mode_t mode = 0;
  if (existe) {
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  int error = ::fchmod(temporal.Handle(), mode) == 0 ? 0 : errno;
  if (error == 0) error = EscribirTodo(temporal.Handle(), dndFile);
  // Flushed to disk before the rename, so a crash leaves the old file or the whole new one.
  if (error == 0 && ::fsync(temporal.Handle()) != 0 && errno != EINVAL) error = errno;
  // Renaming would give the output a new inode with this process's owner: other names of a
  // hard-linked file would keep the old text, and a file of another owner or group would
  // change hands. Such a file is written in place once the whole text is safe in the copy.
  struct stat copia {};
  const bool enSuLugar = existe && (info.st_nlink > 1 || (::fstat(temporal.Handle(), &copia) == 0 &&
                                                           (copia.st_uid != info.st_uid || copia.st_gid != info.st_gid)));
  const int closeError = temporal.Close();
  if (error == 0) error = closeError;
  if (error != 0) FalloEscritura(dndFileName, error);
  if (!enSuLugar) {
    if (const int renameError = temporal.RenameTo(destino.Path)) FalloEscritura(dndFileName, renameError);
    return;
  }
  const int fd = ::open(destino.Path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) FalloEscritura(dndFileName, errno);
  error = EscribirTodo(fd, dndFile);
  if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    // The output may be cut short now: the whole text stays in the copy.
    temporal.Keep();
    throw TFileError("Cannot write file " + Quoted(dndFileName) + ": " + std::strerror(error) +
                     "; the whole text is in " + Quoted(temporal.Path()));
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
