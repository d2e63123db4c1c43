#pragma once
// The partial file of a download, open for writing: created empty or opened
// to append, written block by block, and closed once. Only a file of ours is
// resumed or written (plataforma/comun/fichero_propio.hpp): a link, a pipe,
// a device, a file with another name or one this process may not write
// standing at its name is removed like any other stale partial file, never
// written through.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "plataforma/comun/fichero_directo.hpp"

namespace varnok {

/// The length of the partial file at `ruta`, from its own metadata, when it
/// is a file of ours; anything else standing there but a folder is removed
/// and counts as no partial file. None also when nothing can be read.
std::optional<std::uint64_t> tam_parcial(const std::filesystem::path& ruta);

class FicheroParcial {
 public:
  /// Opens `ruta`: appending to what it holds (it must exist and be ours),
  /// or created (truncated) empty, anything not ours at the name replaced.
  std::error_code abrir(const std::filesystem::path& ruta, bool anadir);
  /// Writes the whole block at the end.
  std::error_code escribir(std::string_view bloque) { return fichero_.anadir(bloque); }
  /// Closes; its error. Every block went to the system as it was written.
  std::error_code cerrar() { return fichero_.cerrar(); }

 private:
  plataforma::FicheroDirecto fichero_;
};

}  // namespace varnok
