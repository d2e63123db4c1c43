#pragma once
// The hash cache as a check keeps it: the text of the cache file stays in
// memory and its entries are looked up where they stand in it, so that a
// large cache costs one read, one pass and one write, and no memory per
// entry beyond a place in a table. What it reads and what it writes are
// exactly what `cargar_cache` reads and `escribir_cache` writes.
//
// The file keeps its entries in the order a check first asks for them (the
// manifest's), the others after them as they were: lookups then walk the
// text from its start to its end. A text already in that order and with no
// entry changed is written again as it was read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "manifiesto/mapa_rutas.hpp"
#include "manifiesto/registros.hpp"

namespace varnok {

/// One entry, its texts viewed where they are kept.
struct VistaEntrada {
  std::uint64_t tam = 0;
  u128 fecha = 0;
  std::string_view sha256;
};

using MapaVistas = MapaRutas<VistaEntrada, std::string_view>;

/// Reads `texto` only when it is exactly what `escribir_cache` writes for
/// the cache it describes: compact, each key once, strings without escapes,
/// numbers in plain decimal. The entries view `texto` and keep its order.
/// False for any other text, which the record rules then read.
bool leer_cache_compacta(std::string_view texto, MapaVistas& entradas);

class CacheDeComprobacion {
 public:
  /// The cache file of `carpeta` as `cargar_cache` gives it; with `vacia`
  /// the file is not read and the cache starts empty.
  CacheDeComprobacion(std::filesystem::path carpeta, bool vacia);
  CacheDeComprobacion(const CacheDeComprobacion&) = delete;
  CacheDeComprobacion& operator=(const CacheDeComprobacion&) = delete;

  /// The entry of `ruta`, or null; valid until the next `anotar`.
  [[nodiscard]] const VistaEntrada* buscar(std::string_view ruta) {
    const auto it = entradas_.find(ruta);
    if (it == entradas_.end()) return nullptr;
    pedir(static_cast<std::size_t>(it - entradas_.begin()));
    return &it->second;
  }
  /// Asks for the table's place of `ruta` ahead of its lookup.
  void anticipar(std::string_view ruta) const { entradas_.anticipar(ruta); }

  /// Adds the entry of `ruta` or replaces the one it had; gives the digest
  /// as kept, valid while the cache lives.
  std::string_view anotar(std::string_view ruta, std::uint64_t tam, u128 fecha, std::string sha256);

  /// Replaces the file with the compact form of the whole cache
  /// (`escribir_cache`'s text); every error is ignored.
  void guardar();

 private:
  void leer();

  std::filesystem::path carpeta_;
  /// The text of the file as read.
  std::string texto_;
  /// The cache when `texto_` is in another form: the entries view its texts.
  Cache leida_;
  /// Texts of the entries added or replaced here.
  std::deque<std::string> propios_;
  MapaVistas entradas_;
  /// Positions in `entradas_` in the order first asked for, and which ones
  /// have been.
  std::vector<std::size_t> orden_;
  std::vector<bool> pedidas_;
  /// Every position was first asked for right after the one before it.
  bool en_orden_ = true;
  /// `texto_` is exactly the compact form of `entradas_`.
  bool texto_al_dia_ = false;

  void pedir(std::size_t posicion) {
    if (posicion >= pedidas_.size()) pedidas_.resize(std::max(2 * pedidas_.size(), posicion + 1));
    if (pedidas_[posicion]) return;
    pedidas_[posicion] = true;
    en_orden_ = en_orden_ && posicion == orden_.size();
    orden_.push_back(posicion);
  }
};

}  // namespace varnok
