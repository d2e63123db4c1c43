#include "manifiesto/cache.hpp"

#include "manifiesto/json_registros.hpp"
#include "plataforma/comun/fichero.hpp"

namespace varnok {

namespace fs = std::filesystem;

fs::path ruta_cache(const fs::path& carpeta) { return carpeta / "bin" / ".launcher-cache.json"; }

Cache cargar_cache(const fs::path& carpeta) {
  const auto texto = plataforma::leer_fichero(ruta_cache(carpeta));
  // The text must be UTF-8 throughout. The reader sees to it: outside its
  // strings only ASCII can be read, and every string, skipped or kept, is
  // checked, so a text that is not UTF-8 never reads as a cache.
  if (!texto) return {};
  auto cache = leer_cache(*texto);
  if (!cache) return {};
  return std::move(cache).valor();
}

bool reemplazar_fichero(EscrituraCache& escritura, const fs::path& ruta, std::string_view texto) {
  // One plain write of the whole text over the file, cut first to its first
  // byte: a write cut short leaves a beginning of the new text, which never
  // reads as a cache. Not cut to empty: ext4 writes back to disk, as it is
  // closed, a file that was truncated to empty and written again, which made
  // every rewrite wait for the disk. A failure leaves the cache for the next
  // check to rebuild.
  return !escritura.abrir(ruta) && !escritura.recortar(1) && !escritura.escribir(0, texto);
}

void reemplazar_fichero(const fs::path& ruta, std::string_view texto) {
  const auto escritura = escritura_del_sistema();
  (void)reemplazar_fichero(*escritura, ruta, texto);
}

}  // namespace varnok
