#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plataforma/comun/fichero_propio.hpp"
#include "plataforma/comun/permisos.hpp"

namespace plataforma {

namespace {

std::error_code error_sistema() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

std::error_code dar_permisos(const std::filesystem::path& ruta, std::filesystem::perms permisos) {
  // The mode is given on the descriptor: O_NOFOLLOW keeps a link at the name
  // from leading it elsewhere, O_NONBLOCK and O_NOCTTY keep a pipe or a
  // terminal there from holding the open or becoming ours.
  errno = 0;
  const int descriptor = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    return errno == ELOOP ? error_fichero_ajeno() : error_sistema();
  }
  std::error_code error;
  struct stat datos {};
  errno = 0;
  if (::fstat(descriptor, &datos) != 0) {
    error = error_sistema();
  } else if (!S_ISREG(datos.st_mode) || datos.st_nlink != 1) {
    error = error_fichero_ajeno();
  } else if (::fchmod(descriptor, static_cast<mode_t>(permisos & std::filesystem::perms::all)) != 0) {
    error = error_sistema();
  }
  ::close(descriptor);
  return error;
}

}  // namespace plataforma
