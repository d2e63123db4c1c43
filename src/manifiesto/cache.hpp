#pragma once
// The hash cache of the game folder: "bin/.launcher-cache.json".

#include <filesystem>

#include "manifiesto/registros.hpp"

namespace varnok {

std::filesystem::path ruta_cache(const std::filesystem::path& carpeta);

/// Never fails: a missing, unreadable or malformed file gives an empty cache.
Cache cargar_cache(const std::filesystem::path& carpeta);

/// Replaces the file with the compact form of `cache`; every error is ignored.
void guardar_cache(const std::filesystem::path& carpeta, const Cache& cache);

}  // namespace varnok
