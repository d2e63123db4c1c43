#pragma once
// What the comparison reads from the file system: a path's metadata with
// links followed, a folder's entries, and an entry's name as text. One
// implementation per platform.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifiesto/registros.hpp"

namespace varnok {

struct Metadatos {
  bool fichero = false;  ///< a plain file (not a folder, device, pipe...)
  std::uint64_t tam = 0;
  u128 fecha = 0;  ///< fecha_nanos of the modification time
};

/// One metadata read of `ruta`, links followed; none when it cannot be read.
std::optional<Metadatos> leer_metadatos(const std::filesystem::path& ruta);

/// Metadata reads of many files under one folder. Each read gives what
/// `leer_metadatos` gives for `ruta_segura(carpeta, relativa)`; a platform
/// may keep some of the folders on the way open, so that each read looks up
/// only the file's own name. Meant for one pass over a folder, on one thread.
class MetadatosBajo {
 public:
  explicit MetadatosBajo(const std::filesystem::path& carpeta);
  ~MetadatosBajo();
  MetadatosBajo(const MetadatosBajo&) = delete;
  MetadatosBajo& operator=(const MetadatosBajo&) = delete;

  /// `relativa` must be accepted by `ruta_aceptable`; none otherwise, and
  /// whenever the metadata cannot be read.
  std::optional<Metadatos> leer(std::string_view relativa);

 private:
  struct Abiertas;
  std::unique_ptr<Abiertas> abiertas_;
};

/// A name from a folder listing as UTF-8 text; every sequence that is not
/// valid text becomes U+FFFD.
std::string nombre_texto(const std::filesystem::path& nombre);

/// The names of the entries of `carpeta`, one level, each as the system
/// gives it (its own bytes, or its own UTF-16, whether or not it is valid
/// text), in the order the system lists them; none when the folder cannot
/// be listed, and the listing ends at an entry that cannot be read.
std::vector<std::filesystem::path> nombres_en(const std::filesystem::path& carpeta);

}  // namespace varnok
