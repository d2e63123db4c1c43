#include "plataforma/json/escritura.hpp"

#include <nlohmann/json.hpp>

#include "plataforma/sistema/sistema.hpp"

namespace plataforma::json {

void anadir_cadena_json(std::string& destino, std::string_view texto) {
  bool sin_escapes = true;
  bool ascii = true;
  for (const char c : texto) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      ascii = false;
    } else if (byte < 0x20 || c == '"' || c == '\\') {
      sin_escapes = false;
      break;
    }
  }
  if (sin_escapes && (ascii || es_utf8(texto))) {
    destino += '"';
    destino += texto;
    destino += '"';
    return;
  }
  destino +=
      nlohmann::json(std::string(texto)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace plataforma::json
