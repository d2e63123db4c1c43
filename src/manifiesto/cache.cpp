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
  // One plain write that creates or truncates the file; a failure leaves the
  // cache for the next check to rebuild.
  std::ofstream salida(ruta_cache(carpeta), std::ios::binary | std::ios::trunc);
  if (!salida) return;
  salida.write(texto.data(), static_cast<std::streamsize>(texto.size()));
}

}  // namespace varnok
