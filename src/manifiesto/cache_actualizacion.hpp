#pragma once
// The hash cache as an update run keeps it: loaded once at the start, and
// after every recorded entry the cache file reads as the whole map, written
// at a cost that does not grow with the number of entries.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "manifiesto/escritura_cache.hpp"
#include "manifiesto/registros.hpp"

namespace varnok {

class CacheDeActualizacion {
 public:
  /// Starts from `cargar_cache(carpeta)`; writes nothing yet. The file is
  /// written through `escritura`.
  explicit CacheDeActualizacion(std::filesystem::path carpeta,
                                std::unique_ptr<EscrituraCache> escritura = escritura_del_sistema());
  /// Writes the file whole and compact when it holds replaced members, or
  /// when its last write failed.
  ~CacheDeActualizacion();
  CacheDeActualizacion(const CacheDeActualizacion&) = delete;
  CacheDeActualizacion& operator=(const CacheDeActualizacion&) = delete;

  /// Adds the entry of `ruta`, or replaces the one it had, and brings the
  /// file up to date at once. Every write error is ignored; the next entry then writes the whole file again.
  void anotar(const std::string& ruta, const EntradaCache& entrada);

  /// The text that the file holds after the last `anotar` that could write.
  [[nodiscard]] const std::string& texto() const { return texto_; }

 private:
  /// Where one live member ("ruta":{...}) stands in `texto_`.
  struct Tramo {
    std::size_t inicio = 0;
    std::size_t largo = 0;
  };

  /// Writes `texto_[desde, hasta)` in place, sealed when asked.
  void escribir_tramo(std::size_t desde, std::size_t hasta, bool sellado);
  void escribir_entero();
  /// `texto_` again without the members that later ones replaced.
  void compactar();
  [[nodiscard]] bool fichero_sin_cambios_ajenos() const;
  void recordar_fichero();
  /// After a failed write: the file is closed and no longer taken to hold
  /// `texto_`, so the next entry writes it whole.
  void olvidar_fichero();

  std::filesystem::path ruta_;
  std::unique_ptr<EscrituraCache> escritura_;
  std::string texto_;
  std::unordered_map<std::string, Tramo> tramos_;
  /// Bytes of the live members, and of the replaced ones still in the text.
  std::size_t vivos_ = 0;
  std::size_t muertos_ = 0;
  /// The last write failed.
  bool fallido_ = false;
  /// The size and time the file had after our last write, while it is known
  /// to hold exactly `texto_`.
  struct Huella {
    std::uint64_t tam = 0;
    u128 fecha = 0;
  };
  std::optional<Huella> huella_;
};

}  // namespace varnok
