#pragma once
// Generic values from outside as the shell hands them on to the page: written
// compact, with any byte that is not UTF-8 replaced. What the harnesses of
// such values assert of that text.

#include <nlohmann/json.hpp>
#include <string>

#include "comprobar.hpp"
#include "plataforma/comun/utf8.hpp"
#include "plataforma/json/valor.hpp"

namespace varnok::fuzz {

/// The shell's writer of answers and event payloads.
template <class Json>
std::string escrito_por_el_shell(const Json& valor) {
  return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}

/// A value the readers let in is written by the shell with nothing replaced
/// (the strict dump, which throws on a text that is not UTF-8, gives the same
/// bytes), and that text reads back to the same value and writes again the
/// same.
template <class Json>
void exigir_ida_y_vuelta(const Json& valor, const nlohmann::json& leido) {
  const std::string escrito = escrito_por_el_shell(valor);
  exigir(escrito == valor.dump(), "nothing is replaced when the value is written");
  exigir(plataforma::es_utf8(escrito), "the written value is UTF-8");
  const auto releido = plataforma::json::leer_valor(escrito);
  if (!releido) std::fprintf(stderr, "written value refused: %s\n", releido.error().c_str());
  exigir(releido.ok(), "the written value reads again");
  exigir(*releido == leido, "the written value reads back unchanged");
  exigir(escrito_por_el_shell(*releido) == escrito, "writing is stable");
}

}  // namespace varnok::fuzz
