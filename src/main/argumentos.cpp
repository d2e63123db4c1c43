/*
 * Reads a command's arguments from the page's JSON object: each accessor finds its key and checks
 * the value's JSON type, and every failure is worded "invalid args `key` for command `name`:
 * reason". Settings are not converted from the parsed value; the raw argument text is walked again
 * to find where the key's last value begins, and the record reader reads them from there by the
 * same rules as the settings file.
 */
#include "main/argumentos.hpp"

#include <cstddef>
#include <optional>

#include "plataforma/json/registro.hpp"

namespace varnok {

using plataforma::Error;
using plataforma::Resultado;

Error LectorArgumentos::error(std::string_view clave, std::string_view motivo) const {
  std::string texto = "invalid args `";
  texto += clave;
  texto += "` for command `";
  texto += comando_;
  texto += "`: ";
  texto += motivo;
  return plataforma::fallo(std::move(texto));
}

Resultado<const nlohmann::json*> LectorArgumentos::buscar(std::string_view clave) const {
  // A value that is not an object reports every key as missing.
  if (argumentos_.is_object()) {
    if (auto it = argumentos_.find(clave); it != argumentos_.end()) return &*it;
  }
  return error(clave, "missing required key " + std::string(clave));
}

Resultado<Estado*> LectorArgumentos::estado(Estado* estado) const {
  if (estado == nullptr) return error("estado", "the application state was not handed to the shell");
  return estado;
}

Resultado<std::string> LectorArgumentos::texto(std::string_view clave) const {
  auto valor = buscar(clave);
  if (!valor) return Error{valor.error()};
  if (!(*valor)->is_string()) {
    return error(clave, "invalid type: " + std::string((*valor)->type_name()) + ", expected a string");
  }
  return (*valor)->get<std::string>();
}

Resultado<bool> LectorArgumentos::booleano(std::string_view clave) const {
  auto valor = buscar(clave);
  if (!valor) return Error{valor.error()};
  if (!(*valor)->is_boolean()) {
    return error(clave, "invalid type: " + std::string((*valor)->type_name()) + ", expected a boolean");
  }
  return (*valor)->get<bool>();
}

Resultado<Ajustes> LectorArgumentos::ajustes(std::string_view clave) const {
  auto valor = buscar(clave);
  if (!valor) return Error{valor.error()};
  // The member is read where the page wrote it; as in the generic value, a
  // key given twice in the argument object counts with its last value.
  plataforma::json::Lector paseo(texto_);
  std::optional<std::size_t> desde;
  if (paseo.abrir_objeto()) {
    bool primero = true;
    std::string nombre;
    while (paseo.siguiente_clave(primero, nombre)) {
      // The offset is taken after the key and before its value is skipped, so it marks where that
      // value begins; a later duplicate of the key overwrites it.
      if (nombre == clave) desde = texto_.size() - paseo.restante();
      if (!paseo.saltar_valor()) break;
    }
  }
  // A failed walk reports the walker's own error; a walk that ended without finding the key gives
  // "invalid document".
  if (paseo.fallido() || !desde) return error(clave, paseo.fallido() ? paseo.error() : "invalid document");
  plataforma::json::Lector lector(texto_.substr(*desde));
  Ajustes leidos;
  if (!plataforma::json::leer(lector, leidos)) return error(clave, lector.error());
  return leidos;
}

}  // namespace varnok
