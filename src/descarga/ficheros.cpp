/*
 * Gives the real file system behind the file-operations seam: existence by readable metadata,
 * deletion that refuses folders, and a std::filesystem rename.
 */
#include "descarga/ficheros.hpp"

#include "manifiesto/sistema_ficheros.hpp"

namespace varnok {

std::error_code borrar_como_fichero(const std::filesystem::path& ruta) {
  std::error_code error;
  // symlink_status does not follow a link, so a link to a folder is deleted as a link and only a
  // real folder is refused.
  const auto estado = std::filesystem::symlink_status(ruta, error);
  if (error) return error;
  if (std::filesystem::is_directory(estado)) return std::make_error_code(std::errc::is_a_directory);
  // Nothing removed and no error means the path was already gone, which is reported as not found.
  if (!std::filesystem::remove(ruta, error) && !error) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  return error;
}

const OperacionesFicheros& ficheros_del_sistema() {
  static const OperacionesFicheros reales{
      [](const std::filesystem::path& ruta) { return leer_metadatos(ruta).has_value(); },
      [](const std::filesystem::path& ruta) { return borrar_como_fichero(ruta); },
      [](const std::filesystem::path& desde, const std::filesystem::path& hacia) {
        std::error_code error;
        std::filesystem::rename(desde, hacia, error);
        return error;
      },
  };
  return reales;
}

}  // namespace varnok
