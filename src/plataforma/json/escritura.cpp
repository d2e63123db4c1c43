/*
 * Appends a JSON string, copying the text straight between quotation marks when nothing needs
 * escaping and it is ASCII or valid UTF-8, and otherwise serializing it with nlohmann::json.
 */
#include "plataforma/json/escritura.hpp"

#include <nlohmann/json.hpp>

#include "plataforma/json/tramo_llano.hpp"
#include "plataforma/comun/utf8.hpp"

namespace plataforma::json {

void anadir_cadena_json(std::string& destino, std::string_view texto) {
  bool sin_escapes = true;
  bool ascii = true;
  // Each stop after a plain run is examined: a byte below 0x80 there needs escaping and ends the
  // scan, while a higher byte only marks the text as non-ASCII.
  for (std::size_t i = fin_tramo_llano(texto, 0); i < texto.size(); i = fin_tramo_llano(texto, i + 1)) {
    if (static_cast<unsigned char>(texto[i]) < 0x80) {
      sin_escapes = false;
      break;
    }
    ascii = false;
  }
  if (sin_escapes && (ascii || es_utf8(texto))) {
    destino += '"';
    destino += texto;
    destino += '"';
    return;
  }
  // The replace handler turns invalid UTF-8 into U+FFFD, and ensure_ascii false keeps valid
  // characters unescaped.
  destino +=
      nlohmann::json(std::string(texto)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace plataforma::json
