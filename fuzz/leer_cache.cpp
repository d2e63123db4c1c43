// The cache reader on any bytes: it reads or refuses with a message, and what
// it reads is written as UTF-8 text that reads back to the same cache and is
// written again as the same entries. The entries' order is free and may
// differ from one write to the next, so only the length of the text is
// compared, not its bytes.

#include <cstddef>
#include <cstdint>

#include "comprobar.hpp"
#include "manifiesto/json_registros.hpp"
#include "plataforma/sistema/sistema.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  using varnok::fuzz::exigir;
  const auto leido = varnok::leer_cache(varnok::fuzz::como_texto(datos, largo));
  if (!varnok::fuzz::leido(leido)) return 0;

  const std::string escrito = varnok::escribir_cache(*leido);
  exigir(plataforma::es_utf8(escrito), "the written cache is UTF-8, as loading it requires");
  const auto releido = varnok::leer_cache(escrito);
  if (!releido) std::fprintf(stderr, "written cache refused: %s\n", releido.error().c_str());
  exigir(releido.ok(), "a written cache reads again");
  exigir(*releido == *leido, "the cache reads back unchanged");
  exigir(varnok::escribir_cache(*releido).size() == escrito.size(), "writing again gives the same entries");
  return 0;
}
