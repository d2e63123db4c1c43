#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/comun/fichero_lectura.hpp"
#include "plataforma/comun/fichero_propio.hpp"

namespace plataforma {

namespace {

std::error_code error_sistema() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

FicheroLectura::~FicheroLectura() { cerrar(); }

std::error_code FicheroLectura::abrir(const std::filesystem::path& ruta, Reparto /*reparto*/) {
  cerrar();
  // O_NONBLOCK: opening a pipe with no writer, or a device, returns at once
  // instead of waiting; what was opened is then looked at on the descriptor.
  // O_NOCTTY: a terminal at the name never becomes the launcher's
  // controlling terminal (a launcher started without one would take it).
  const int descriptor = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return error_sistema();
  struct stat datos {};
  std::error_code error;
  const int banderas = ::fcntl(descriptor, F_GETFL);
  if (::fstat(descriptor, &datos) != 0 || banderas < 0) {
    error = error_sistema();
  } else if (S_ISDIR(datos.st_mode)) {
    error = std::error_code(EISDIR, std::generic_category());
  } else if (!S_ISREG(datos.st_mode)) {
    error = error_no_es_fichero();
  }
  // A regular file reads as it would have without O_NONBLOCK.
  if (!error && ::fcntl(descriptor, F_SETFL, banderas & ~O_NONBLOCK) != 0) error = error_sistema();
  if (error) {
    ::close(descriptor);
    return error;
  }
  descriptor_ = descriptor;
  tam_ = static_cast<std::uint64_t>(datos.st_size);
  // Read front to back once: a wider read-ahead when the file is not in the
  // page cache. Only advice, so its failure changes nothing.
  (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  return {};
}

std::error_code FicheroLectura::leer(void* destino, std::size_t largo, std::size_t& leidos) {
  leidos = 0;
  while (true) {
    errno = 0;
    const ssize_t hecho = ::read(static_cast<int>(descriptor_), destino, largo);
    if (hecho >= 0) {
      leidos = static_cast<std::size_t>(hecho);
      return {};
    }
    if (errno != EINTR) return error_sistema();
  }
}

void FicheroLectura::cerrar() {
  if (descriptor_ == kCerrado) return;
  ::close(static_cast<int>(descriptor_));
  descriptor_ = kCerrado;
}

}  // namespace plataforma
