#pragma once
// Generic JSON values from outside the program. nlohmann/json copies and
// writes a value recursively, so a value from outside is first checked by the
// strict reader, which keeps no recursion, and refused when it is nested
// deeper than any real document would be.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "plataforma/comun/resultado.hpp"

namespace plataforma::json {

/// The deepest nesting of arrays and objects that a generic value may have.
inline constexpr std::size_t PROFUNDIDAD_MAXIMA_VALOR = 512;

/// Exactly one JSON value, with white space around it and nothing else: the
/// strict reader checks it first (no byte-order mark, no NUL, no nesting
/// beyond PROFUNDIDAD_MAXIMA_VALOR), then nlohmann/json builds it. Object keys
/// come out in byte order, a repeated key once with its last value. The error
/// is the reader's message.
Resultado<nlohmann::json> leer_valor(std::string_view texto);

}  // namespace plataforma::json
