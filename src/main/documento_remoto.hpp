#pragma once
// What the requests for the server's JSON documents (the manifest, the
// remote configuration) share: no cached copy, and no byte-order mark.

#include <string_view>

#include "plataforma/http/cliente_http.hpp"

namespace varnok {

/// The request headers with "cache-control" set to "no-cache" (replacing one
/// already there).
plataforma::Cabeceras con_no_cache(plataforma::Cabeceras cabeceras);

/// The bytes without one leading UTF-8 byte-order mark (EF BB BF).
std::string_view quitar_bom(std::string_view bytes);

}  // namespace varnok
