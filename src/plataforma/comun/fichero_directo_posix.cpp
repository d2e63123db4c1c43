#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/comun/fichero_directo.hpp"
#include "plataforma/comun/fichero_propio.hpp"

namespace plataforma {

namespace {

std::error_code error_sistema() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

// A regular file with no other name: written in place it changes nothing
// but itself.
bool es_nuestro(int descriptor) {
  struct stat datos {};
  return ::fstat(descriptor, &datos) == 0 && S_ISREG(datos.st_mode) && datos.st_nlink == 1;
}

// After an open refused for lack of permission: whether a file this
// process may not write stands at the name (not a folder, nor a name
// missing in a folder it may not write to). errno stays as the open left it.
bool sin_permiso_de_escritura(const std::filesystem::path& ruta) {
  const int causa = errno;
  if (causa != EACCES && causa != EPERM) return false;
  const bool ajeno = que_hay_en(ruta).ocupante == Ocupante::ajeno;
  errno = causa;
  return ajeno;
}

}  // namespace

FicheroDirecto::~FicheroDirecto() { (void)cerrar(); }

std::error_code FicheroDirecto::abrir(const std::filesystem::path& ruta, Modo modo) {
  (void)cerrar();
  // Never O_TRUNC here: a file with another name elsewhere must not be cut
  // before it is looked at. O_NONBLOCK: a pipe or a device at the name does
  // not hold the open. O_NOCTTY: a terminal there never becomes the
  // launcher's controlling terminal (Linux gives none to an open for writing
  // only; other systems may).
  constexpr int kBase = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int descriptor = ::open(ruta.c_str(), modo == Modo::existente ? kBase : kBase | O_CREAT, 0666);
  bool nuestro = false;
  if (descriptor >= 0) {
    nuestro = es_nuestro(descriptor);
  } else if (errno != ELOOP && errno != ENXIO && !sin_permiso_de_escritura(ruta)) {
    // ELOOP: a link at the name; ENXIO: a pipe with no reader, or a socket;
    // EACCES on a file: one that is read-only for this process.
    return error_sistema();
  }
  if (!nuestro) {
    if (descriptor >= 0) ::close(descriptor);
    if (modo == Modo::existente) return error_fichero_ajeno();
    // What stands there is taken away like any other stale file and the
    // file made anew, once; a name taken again meanwhile is not ours either.
    if (const auto error = quitar_nombre(ruta)) return error;
    descriptor = ::open(ruta.c_str(), kBase | O_CREAT | O_EXCL, 0666);
    if (descriptor < 0) return error_sistema();
    if (!es_nuestro(descriptor)) {
      ::close(descriptor);
      return error_fichero_ajeno();
    }
  }
  struct stat datos {};
  const int banderas = ::fcntl(descriptor, F_GETFL);
  if (banderas < 0 || ::fcntl(descriptor, F_SETFL, banderas & ~O_NONBLOCK) != 0 ||
      ::fstat(descriptor, &datos) != 0) {
    const auto error = error_sistema();
    ::close(descriptor);
    return error;
  }
  descriptor_ = descriptor;
  fin_ = static_cast<std::uint64_t>(datos.st_size);
  // Only a file that holds something is cut: ext4 writes a file cut to
  // empty back to disk as it is closed, which a new partial file must not
  // wait for (O_TRUNC spared a file just made the same way).
  if (modo == Modo::vaciar && fin_ > 0) return recortar(0);
  return {};
}

std::error_code FicheroDirecto::escribir_en(std::uint64_t donde, std::string_view bytes) {
  const int descriptor = static_cast<int>(descriptor_);
  while (!bytes.empty()) {
    errno = 0;
    const ssize_t escritos = ::pwrite(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(donde));
    if (escritos < 0 && errno == EINTR) continue;
    if (escritos <= 0) return error_sistema();
    bytes.remove_prefix(static_cast<std::size_t>(escritos));
    donde += static_cast<std::uint64_t>(escritos);
    if (donde > fin_) fin_ = donde;
  }
  return {};
}

std::error_code FicheroDirecto::recortar(std::uint64_t tam) {
  errno = 0;
  if (::ftruncate(static_cast<int>(descriptor_), static_cast<off_t>(tam)) != 0) return error_sistema();
  fin_ = tam;
  return {};
}

std::error_code FicheroDirecto::reservar(std::uint64_t tam) {
#ifdef __linux__
  if (tam == 0) return {};
  while (true) {
    errno = 0;
    if (::fallocate(static_cast<int>(descriptor_), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(tam)) == 0)
      return {};
    if (errno != EINTR) break;
  }
  if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return error_sistema();
#else
  (void)tam;
#endif
  return {};
}

std::error_code FicheroDirecto::cerrar() {
  if (descriptor_ == kCerrado) return {};
  errno = 0;
  const int hecho = ::close(static_cast<int>(descriptor_));
  descriptor_ = kCerrado;
  // The descriptor is gone even when close reports an error.
  if (hecho != 0 && errno != EINTR) return error_sistema();
  return {};
}

}  // namespace plataforma
