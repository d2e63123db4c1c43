#pragma once
// Reading the message of one call of the page: its number, the command's name
// and the argument object. The number is found first, by a walk over the
// message that only checks its shape, so that a call whose name or
// arguments cannot be read can still be answered with why.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/comun/resultado.hpp"

namespace plataforma {

/// What a call of the page asks for.
struct PedidoPagina {
  std::string nombre;
  nlohmann::json argumentos;     // the object the page passed
  std::string texto_argumentos;  // the same object as the page wrote it
};

/// One message of the page, read.
struct MensajePagina {
  /// The call's number; none when the message does not tell it, and then
  /// the call cannot be answered.
  std::optional<unsigned long long> id;
  /// The call, or the shell's text of why it cannot be read.
  Resultado<PedidoPagina> pedido = fallo("la llamada no se pudo leer");
};

/// Reads the JSON text of a message {"id": n, "nombre": "...", "argumentos": {...}}.
/// The arguments go through the strict reader first (plataforma::json::leer_valor):
/// a text that is not one value, nesting too deep or a string that is not
/// text refuses the call with the reader's message.
MensajePagina leer_mensaje(std::string_view texto);

}  // namespace plataforma
