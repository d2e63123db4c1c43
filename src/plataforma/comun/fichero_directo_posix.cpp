#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/comun/fichero_directo.hpp"

namespace plataforma {

namespace {

std::error_code error_sistema() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

FicheroDirecto::~FicheroDirecto() { (void)cerrar(); }

std::error_code FicheroDirecto::abrir(const std::filesystem::path& ruta, Modo modo) {
  (void)cerrar();
  int banderas = O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
  if (modo != Modo::existente) banderas |= O_CREAT;
  if (modo == Modo::vaciar) banderas |= O_TRUNC;
  int descriptor = ::open(ruta.c_str(), banderas, 0666);
  // A link at the name (ELOOP) is taken away like any other stale file and
  // the file made anew, once.
  if (descriptor < 0 && errno == ELOOP && modo != Modo::existente && ::unlink(ruta.c_str()) == 0) {
    descriptor = ::open(ruta.c_str(), banderas, 0666);
  }
  if (descriptor < 0) return error_sistema();
  struct stat datos {};
  if (::fstat(descriptor, &datos) != 0) {
    const auto error = error_sistema();
    ::close(descriptor);
    return error;
  }
  descriptor_ = descriptor;
  fin_ = static_cast<std::uint64_t>(datos.st_size);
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
