#include "manifiesto/cache.hpp"

#include "manifiesto/json_registros.hpp"
#include "plataforma/comun/fichero.hpp"

namespace varnok {

namespace fs = std::filesystem;

fs::path ruta_cache(const fs::path& carpeta) { return carpeta / "bin" / ".launcher-cache.json"; }

std::optional<std::string> leer_texto_cache(const fs::path& carpeta) {
  return plataforma::leer_fichero(ruta_cache(carpeta), TAM_MAXIMO_CACHE);
}

Cache cargar_cache(const fs::path& carpeta) {
  const auto texto = leer_texto_cache(carpeta);
  // The text must be UTF-8 throughout. The reader sees to it: outside its
  // strings only ASCII can be read, and every string, skipped or kept, is
  // checked, so a text that is not UTF-8 never reads as a cache.
  if (!texto) return {};
  auto cache = leer_cache(*texto);
  if (!cache) return {};
  return std::move(cache).valor();
}

bool reemplazar_fichero(EscrituraCache& escritura, const fs::path& ruta, std::string_view texto) {
  // Room for the whole text is set aside first: on a full disk the file is
  // left as it was, and a cache it held still counts. Then the text goes
  // over the old one under the seal (a first byte that no JSON text begins
  // with), the file is cut to the text's length, and the first byte goes
  // back last: a process killed or a write failed on the way leaves a file
  // that reads as no cache. None of these writes needs room beyond what was
  // set aside, and the file is never cut to empty (ext4 writes such a file
  // back to disk as it is closed, which made every rewrite wait for it). A
  // failure leaves the cache for the next write or the next check.
  if (texto.empty()) return !escritura.abrir(ruta) && !escritura.recortar(0);
  return !escritura.abrir(ruta) && !escritura.reservar(texto.size()) && !escritura.escribir(0, SELLO_CACHE) &&
         !escritura.escribir(1, texto.substr(1)) && !escritura.recortar(texto.size()) &&
         !escritura.escribir(0, texto.substr(0, 1));
}

void reemplazar_fichero(const fs::path& ruta, std::string_view texto) {
  const auto escritura = escritura_del_sistema();
  (void)reemplazar_fichero(*escritura, ruta, texto);
}

}  // namespace varnok
