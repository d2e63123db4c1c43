#pragma once
// A cache file laid down whole, for tests that start from a cache of their own.

#include <filesystem>

#include "manifiesto/cache.hpp"
#include "manifiesto/json_registros.hpp"

namespace pruebas {

/// Replaces the cache file of `carpeta` with the compact form of `cache`;
/// every error is ignored.
inline void guardar_cache(const std::filesystem::path& carpeta, const varnok::Cache& cache) {
  varnok::reemplazar_fichero(varnok::ruta_cache(carpeta), varnok::escribir_cache(cache));
}

}  // namespace pruebas
