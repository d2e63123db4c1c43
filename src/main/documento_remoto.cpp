/*
 * Fetches a server document with caching turned off and strips a leading UTF-8 byte-order mark.
 * pedir_documento passes headers from con_no_cache to the HTTP client and fills the document from
 * callbacks: the status callback stops a refused transfer, and the body callback stops one that
 * grows past the cap.
 */
#include "main/documento_remoto.hpp"

#include <algorithm>

#include "plataforma/comun/ascii.hpp"

namespace varnok {

plataforma::Cabeceras con_no_cache(plataforma::Cabeceras cabeceras) {
  auto es_cache_control = [](const auto& cabecera) {
    return plataforma::iguales_sin_mayusculas(cabecera.first, "cache-control");
  };
  std::erase_if(cabeceras, es_cache_control);
  cabeceras.emplace_back("cache-control", "no-cache");
  return cabeceras;
}

plataforma::Resultado<DocumentoRemoto> pedir_documento(const plataforma::ClienteHttp& cliente,
                                                       const std::string& direccion, std::size_t tam_maximo) {
  DocumentoRemoto documento;
  plataforma::Receptor receptor;
  receptor.al_estado = [&](long codigo_http) {
    documento.codigo_http = codigo_http;
    return !es_codigo_de_error(codigo_http);
  };
  receptor.al_recibir = [&](std::string_view bloque) {
    // The check subtracts instead of adding, so it cannot overflow, and the kept text never passes
    // tam_maximo. With a cap of 10 and 8 bytes held, a 3-byte block stops the transfer.
    if (bloque.size() > tam_maximo - documento.texto.size()) {
      documento.excesivo = true;
      return false;
    }
    documento.texto.append(bloque);
    return true;
  };
  const auto fin = cliente.obtener(direccion, con_no_cache({}), receptor);
  // A refusing status or a body past the limit counts before the failure
  // that stopping the transfer makes.
  if (es_codigo_de_error(documento.codigo_http) || documento.excesivo) {
    return DocumentoRemoto{documento.codigo_http, {}, documento.excesivo};
  }
  if (!fin.ok()) return plataforma::fallo(fin.error());
  documento.codigo_http = fin->estado;
  if (es_codigo_de_error(documento.codigo_http)) documento.texto.clear();
  return documento;
}

std::string_view quitar_bom(std::string_view bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  return bytes;
}

}  // namespace varnok
