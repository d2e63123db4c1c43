#pragma once
// The hash cache of the game folder: "bin/.launcher-cache.json".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "manifiesto/escritura_cache.hpp"
#include "manifiesto/json_registros.hpp"
#include "manifiesto/registros.hpp"

namespace varnok {

std::filesystem::path ruta_cache(const std::filesystem::path& carpeta);

/// The first byte of the cache file while its bytes are being written in
/// place: no JSON text begins with it, so until the real first byte is put
/// back the file reads as no cache.
inline constexpr std::string_view SELLO_CACHE = "#";

/// The largest cache file that is read: the cache of the largest manifest
/// the launcher takes. Each entry's name is at most as long as in the
/// manifest, and the rest of an entry is at most its fixed text with the
/// longest numbers and a digest: `,"":{"tam":` 20 digits `,"fecha":` 39
/// digits `,"sha256":"` 64 digits `"}`, 156 bytes. A larger file is no cache
/// of ours (a sparse file, a file that grows for ever) and reads as none.
inline constexpr std::size_t TAM_MAXIMO_CACHE = TAM_MAXIMO_MANIFIESTO + ARCHIVOS_MAXIMOS * 156;

/// The text of the cache file of `carpeta`, read by the rule for the files
/// in the game folder (plataforma/comun/fichero_propio.hpp) and at most
/// TAM_MAXIMO_CACHE bytes; none when it cannot be read.
std::optional<std::string> leer_texto_cache(const std::filesystem::path& carpeta);

/// Never fails: a missing, unreadable or malformed file gives an empty cache.
Cache cargar_cache(const std::filesystem::path& carpeta);

/// Replaces the content of the cache file `ruta` with `texto`, through
/// `escritura`, which keeps the file open;
/// false when any step failed.
bool reemplazar_fichero(EscrituraCache& escritura, const std::filesystem::path& ruta, std::string_view texto);
/// The same through the system's calls, the file closed after it.
void reemplazar_fichero(const std::filesystem::path& ruta, std::string_view texto);

}  // namespace varnok
