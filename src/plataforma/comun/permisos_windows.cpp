#include "plataforma/comun/permisos.hpp"

namespace plataforma {

// A Windows file has no run bit to give: a new file runs as it is.
std::error_code dar_permisos(const std::filesystem::path& /*ruta*/, std::filesystem::perms /*permisos*/) {
  return {};
}

}  // namespace plataforma
