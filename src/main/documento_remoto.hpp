#pragma once
// What the requests for the server's JSON documents (the manifest, the
// remote configuration) share: no cached copy, and no byte-order mark.

#include <cstddef>
#include <string>
#include <string_view>

#include "manifiesto/json_registros.hpp"
#include "plataforma/http/cliente_http.hpp"

namespace varnok {

/// The request headers with "cache-control" set to "no-cache" (replacing one
/// already there).
plataforma::Cabeceras con_no_cache(plataforma::Cabeceras cabeceras);

/// The largest manifest that is read (the manifest's records keep the bound).
inline constexpr std::size_t TAM_MAXIMO_DOCUMENTO = TAM_MAXIMO_MANIFIESTO;

/// The sentence for a manifest beyond TAM_MAXIMO_DOCUMENTO.
inline constexpr std::string_view DOCUMENTO_EXCESIVO =
    "el servidor de actualizaciones envia un documento de mas de 64 MiB";

/// The largest remote configuration that is read. A real one is a few
/// kilobytes; the page keeps it whole, as generic values that cost many
/// times their text, so it is held to far less than a manifest.
inline constexpr std::size_t TAM_MAXIMO_CONFIGURACION = std::size_t{1} << 20;

/// The sentence for a configuration beyond TAM_MAXIMO_CONFIGURACION.
inline constexpr std::string_view CONFIGURACION_EXCESIVA =
    "el servidor de actualizaciones envia una configuracion de mas de 1 MiB";

/// A server document as it arrived.
struct DocumentoRemoto {
  long codigo_http = 0;  // the final HTTP status
  std::string texto;
  bool excesivo = false;  // the body passed the document's cap; no text is kept
};

/// A server document, requested with no cached copy. A status from 400 to
/// 599 stops the transfer as soon as it arrives: the answer then carries that
/// status and no text. So does a body as soon as it passes `tam_maximo`
/// bytes, marked `excesivo`. A transport failure gives the HTTP client's own
/// text. It blocks: run it on the blocking pool.
plataforma::Resultado<DocumentoRemoto> pedir_documento(const plataforma::ClienteHttp& cliente,
                                                       const std::string& direccion, std::size_t tam_maximo);

/// True for an HTTP status that refuses a document (400 to 599).
constexpr bool es_codigo_de_error(long codigo_http) { return codigo_http >= 400 && codigo_http <= 599; }

/// The bytes without one leading UTF-8 byte-order mark (EF BB BF).
std::string_view quitar_bom(std::string_view bytes);

}  // namespace varnok
