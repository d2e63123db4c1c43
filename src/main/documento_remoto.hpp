#pragma once
// What the requests for the server's JSON documents (the manifest, the
// remote configuration) share: no cached copy, and no byte-order mark.

#include <string>
#include <string_view>

#include "plataforma/http/cliente_http.hpp"

namespace varnok {

/// The request headers with "cache-control" set to "no-cache" (replacing one
/// already there).
plataforma::Cabeceras con_no_cache(plataforma::Cabeceras cabeceras);

/// A server document, requested with no cached copy. A status from 400 to
/// 599 stops the transfer as soon as it arrives: the answer then carries that
/// status and no text. A transport failure gives the HTTP client's own text.
/// It blocks: run it on the blocking pool.
plataforma::Resultado<plataforma::ClienteHttp::Cuerpo> pedir_documento(const plataforma::ClienteHttp& cliente,
                                                                       const std::string& direccion);

/// True for a status that refuses a document (400 to 599).
constexpr bool es_estado_de_error(long estado) { return estado >= 400 && estado <= 599; }

/// The bytes without one leading UTF-8 byte-order mark (EF BB BF).
std::string_view quitar_bom(std::string_view bytes);

}  // namespace varnok
