#pragma once
// What the comparison reads from the file system: a path's metadata with
// links followed, and a folder entry's name as text. One implementation per
// platform.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "manifiesto/registros.hpp"

namespace varnok {

struct Metadatos {
  bool fichero = false;  ///< a plain file (not a folder, device, pipe...)
  std::uint64_t tam = 0;
  u128 fecha = 0;  ///< fecha_nanos of the modification time
};

/// One metadata read of `ruta`, links followed; none when it cannot be read.
std::optional<Metadatos> leer_metadatos(const std::filesystem::path& ruta);

/// A name from a folder listing as UTF-8 text; every sequence that is not
/// valid text becomes U+FFFD.
std::string nombre_texto(const std::filesystem::path& nombre);

}  // namespace varnok
