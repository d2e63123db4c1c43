/*
 * Builds the set-aside name from a path and a process id.
 */
#include "plataforma/comun/nombre_apartado.hpp"

#include <string>

namespace plataforma {

std::filesystem::path ruta_apartada(const std::filesystem::path& ruta, std::uint32_t id_proceso) {
  std::filesystem::path apartada = ruta;
  // `+=` adds no separator, so the suffix extends the file name itself.
  apartada += std::filesystem::path(".old" + std::to_string(id_proceso));
  return apartada;
}

}  // namespace plataforma
