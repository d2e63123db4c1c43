#pragma once
// A whole response at once, for tests that ask a server for a small file.

#include <string>
#include <string_view>

#include "plataforma/http/cliente_http.hpp"

namespace pruebas {

/// A response's final status and whole body.
struct CuerpoHttp {
  long estado = 0;
  std::string texto;
};

/// GET `url` through `cliente` and collect the whole body.
inline plataforma::Resultado<CuerpoHttp> obtener_texto(const plataforma::ClienteHttp& cliente,
                                                       const std::string& url,
                                                       const plataforma::Cabeceras& cabeceras) {
  CuerpoHttp cuerpo;
  plataforma::Receptor receptor;
  receptor.al_recibir = [&](std::string_view bloque) {
    cuerpo.texto.append(bloque);
    return true;
  };
  auto fin = cliente.obtener(url, cabeceras, receptor);
  if (!fin) return plataforma::fallo(fin.error());
  cuerpo.estado = fin->estado;
  return cuerpo;
}

}  // namespace pruebas
