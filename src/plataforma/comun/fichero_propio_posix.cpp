#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/comun/fichero_propio.hpp"

namespace plataforma {

QueHay que_hay_en(const std::filesystem::path& ruta) {
  struct stat datos {};
  if (::lstat(ruta.c_str(), &datos) != 0) return {};
  if (S_ISDIR(datos.st_mode)) return {Ocupante::carpeta, 0};
  if (!S_ISREG(datos.st_mode) || datos.st_nlink != 1) return {Ocupante::ajeno, 0};
  // A file this process may not write (mode 0444 for a user; root writes
  // any) cannot be resumed or rewritten in place.
  if (::faccessat(AT_FDCWD, ruta.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)) {
    return {Ocupante::ajeno, 0};
  }
  return {Ocupante::propio, static_cast<std::uint64_t>(datos.st_size)};
}

std::error_code quitar_nombre(const std::filesystem::path& ruta) {
  errno = 0;
  if (::unlink(ruta.c_str()) == 0) return {};
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

}  // namespace plataforma
