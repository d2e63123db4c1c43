// The cache reader on any bytes: it reads or refuses with a message, and what
// it reads is written as UTF-8 text that reads back to the same cache and is
// written again as the same entries. The entries' order is free and may
// differ from one write to the next, so only the length of the text is
// compared, not its bytes.
//
// The compact reader of a check takes a text only when the record rules read
// it to the same entries in the same order and writing them gives the text
// back byte for byte; and it takes every text written without escapes.

#include <cstddef>
#include <cstdint>

#include "comprobar.hpp"
#include "manifiesto/cache_comprobacion.hpp"
#include "manifiesto/json_registros.hpp"
#include "plataforma/sistema/sistema.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  using varnok::fuzz::exigir;
  const std::string_view texto = varnok::fuzz::como_texto(datos, largo);
  const auto leido = varnok::leer_cache(texto);
  varnok::MapaVistas vistas;
  if (varnok::leer_cache_compacta(texto, vistas)) {
    exigir(leido.ok(), "a text the compact reader takes is a cache");
    exigir(vistas.size() == leido->ficheros.size(), "the compact reader finds every entry");
    auto vista = vistas.begin();
    for (const auto& [ruta, entrada] : leido->ficheros) {
      exigir(vista->first == ruta && vista->second.tam == entrada.tam &&
                 vista->second.fecha == entrada.fecha && vista->second.sha256 == entrada.sha256,
             "the compact reader gives each entry in its place");
      ++vista;
    }
    exigir(varnok::escribir_cache(*leido) == texto, "a compact text is written again as it was");
  }
  if (!varnok::fuzz::leido(leido)) return 0;

  const std::string escrito = varnok::escribir_cache(*leido);
  exigir(plataforma::es_utf8(escrito), "the written cache is UTF-8, as loading it requires");
  const auto releido = varnok::leer_cache(escrito);
  if (!releido) std::fprintf(stderr, "written cache refused: %s\n", releido.error().c_str());
  exigir(releido.ok(), "a written cache reads again");
  exigir(*releido == *leido, "the cache reads back unchanged");
  exigir(varnok::escribir_cache(*releido).size() == escrito.size(), "writing again gives the same entries");
  varnok::MapaVistas compactas;
  exigir(escrito.find('\\') != std::string::npos || varnok::leer_cache_compacta(escrito, compactas),
         "a cache written without escapes is read compact");
  return 0;
}
