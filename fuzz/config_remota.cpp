// The remote configuration on any bytes, as the command takes its text once
// the byte-order mark is dropped: the strict check and the generic value read
// it or refuse it with a message. What is read is answered as the command
// does: converted to a value that keeps its key order, then written by the
// shell; that answer is the document's compact form with the keys in byte
// order, and it reads back to the same value.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "comprobar.hpp"
#include "escritura_shell.hpp"
#include "plataforma/json/valor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const std::string texto = varnok::fuzz::con_anidamiento(varnok::fuzz::como_texto(datos, largo));
  const auto leido = plataforma::json::leer_valor(texto);
  if (!varnok::fuzz::leido(leido)) return 0;
  const nlohmann::ordered_json respuesta(*leido);
  varnok::fuzz::exigir(respuesta.dump() == leido->dump(), "the answer keeps the keys in byte order");
  varnok::fuzz::exigir_ida_y_vuelta(respuesta, *leido);
  return 0;
}
