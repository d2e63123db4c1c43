#include "manifiesto/cache.hpp"

#include <fstream>

#include "manifiesto/json_registros.hpp"
#include "plataforma/comun/fichero.hpp"
#include "plataforma/sistema/sistema.hpp"

namespace varnok {

namespace fs = std::filesystem;

fs::path ruta_cache(const fs::path& carpeta) { return carpeta / "bin" / ".launcher-cache.json"; }

Cache cargar_cache(const fs::path& carpeta) {
  const auto texto = plataforma::leer_fichero(ruta_cache(carpeta));
  if (!texto || !plataforma::es_utf8(*texto)) return {};
  auto cache = leer_cache(*texto);
  if (!cache) return {};
  return std::move(cache).valor();
}

void guardar_cache(const fs::path& carpeta, const Cache& cache) {
  const std::string texto = escribir_cache(cache);
  const auto ruta = ruta_cache(carpeta);
  // One plain write over the file from its start, then its length cut to the
  // new content's. Not opened truncated: ext4 flushes a file that was
  // truncated to empty and written again as it is closed, which made the
  // update's rewrite after every placed file cost milliseconds each. A write
  // cut short leaves text that does not read as a cache (or the previous
  // cache), never an entry that was not true when it was written; a failure
  // leaves the cache for the next check to rebuild.
  {
    std::fstream salida(ruta, std::ios::binary | std::ios::in | std::ios::out);
    if (!salida) {
      std::ofstream nueva(ruta, std::ios::binary | std::ios::trunc);
      if (!nueva) return;
      nueva.write(texto.data(), static_cast<std::streamsize>(texto.size()));
      return;
    }
    salida.write(texto.data(), static_cast<std::streamsize>(texto.size()));
    if (!salida.flush()) return;
  }
  std::error_code ignorado;
  if (fs::file_size(ruta, ignorado) != texto.size()) fs::resize_file(ruta, texto.size(), ignorado);
}

}  // namespace varnok
