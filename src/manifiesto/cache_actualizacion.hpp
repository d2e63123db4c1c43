#pragma once
// The hash cache as an update run keeps it: loaded once at the start, and
// after every recorded entry the cache file holds exactly the compact form of
// the whole map, written at a cost that does not grow with the number of
// entries.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_map>

#include "manifiesto/registros.hpp"

namespace varnok {

class CacheDeActualizacion {
 public:
  /// Starts from `cargar_cache(carpeta)`; writes nothing yet.
  explicit CacheDeActualizacion(std::filesystem::path carpeta);

  /// Adds the entry of `ruta`, or replaces the one it had, and brings the
  /// file up to date at once. Every write error is ignored, as for
  /// `guardar_cache`; the next entry then writes the whole file again.
  void anotar(const std::string& ruta, const EntradaCache& entrada);

  /// The compact text that the file holds after the last `anotar`.
  [[nodiscard]] const std::string& texto() const { return texto_; }

 private:
  /// Where one member ("ruta":{...}) stands in `texto_`.
  struct Tramo {
    std::size_t inicio = 0;
    std::size_t largo = 0;
  };

  /// Writes `texto_[desde, hasta)` in place, sealed when asked.
  void escribir_tramo(std::size_t desde, std::size_t hasta, bool sellado);
  void escribir_entero();
  [[nodiscard]] bool fichero_sin_cambios_ajenos() const;
  void recordar_fichero();

  std::filesystem::path ruta_;
  std::string texto_;
  std::unordered_map<std::string, Tramo> tramos_;
  std::fstream fichero_;
  /// The size and time the file had after our last write, while it is known
  /// to hold exactly `texto_`.
  struct Huella {
    std::uint64_t tam = 0;
    u128 fecha = 0;
  };
  std::optional<Huella> huella_;
};

}  // namespace varnok
