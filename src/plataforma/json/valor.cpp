/*
 * The text is checked first by the strict reader, with nesting bounded and only white space after
 * it. Then nlohmann/json parses it, and its exceptions become failures.
 */
#include "plataforma/json/valor.hpp"

#include "plataforma/json/lector.hpp"

namespace plataforma::json {

Resultado<nlohmann::json> leer_valor(std::string_view texto) {
  Lector comprobacion(texto);
  if (!comprobacion.saltar_valor(PROFUNDIDAD_MAXIMA_VALOR) || !comprobacion.terminar()) {
    return fallo(comprobacion.error());
  }
  try {
    return nlohmann::json::parse(texto);
  } catch (const nlohmann::json::exception& e) {
    return fallo(e.what());
  }
}

}  // namespace plataforma::json
