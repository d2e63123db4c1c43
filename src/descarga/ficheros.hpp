#pragma once
// The few file operations that placing a file and removing a surplus one
// need, behind one seam so that a file the system refuses to delete can be
// stood in for.

#include <filesystem>
#include <functional>
#include <system_error>

namespace varnok {

struct OperacionesFicheros {
  /// True when the path's metadata can be read (links followed; a folder counts).
  std::function<bool(const std::filesystem::path&)> existe;
  /// Deletes the path as a file; a folder is not deleted.
  std::function<std::error_code(const std::filesystem::path&)> borrar_fichero;
  /// Renames, replacing a file that already stands under the new name.
  std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)> renombrar;
};

/// The operations of the real file system.
const OperacionesFicheros& ficheros_del_sistema();

/// Deletes `ruta` as a file: a folder is refused with "is a directory".
std::error_code borrar_como_fichero(const std::filesystem::path& ruta);

}  // namespace varnok
