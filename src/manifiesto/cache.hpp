#pragma once
// The hash cache of the game folder: "bin/.launcher-cache.json".

#include <filesystem>
#include <string_view>

#include "manifiesto/escritura_cache.hpp"
#include "manifiesto/registros.hpp"

namespace varnok {

std::filesystem::path ruta_cache(const std::filesystem::path& carpeta);

/// The first byte of the cache file while its bytes are being written in
/// place: no JSON text begins with it, so until the real first byte is put
/// back the file reads as no cache.
inline constexpr std::string_view SELLO_CACHE = "#";

/// Never fails: a missing, unreadable or malformed file gives an empty cache.
Cache cargar_cache(const std::filesystem::path& carpeta);

/// Replaces the content of the cache file `ruta` with `texto`, through
/// `escritura`, which keeps the file open;
/// false when any step failed.
bool reemplazar_fichero(EscrituraCache& escritura, const std::filesystem::path& ruta, std::string_view texto);
/// The same through the system's calls, the file closed after it.
void reemplazar_fichero(const std::filesystem::path& ruta, std::string_view texto);

}  // namespace varnok
