#include "main/documento_remoto.hpp"

#include <algorithm>

namespace varnok {

plataforma::Cabeceras con_no_cache(plataforma::Cabeceras cabeceras) {
  auto es_cache_control = [](const auto& cabecera) {
    return std::equal(cabecera.first.begin(), cabecera.first.end(), std::string_view("cache-control").begin(),
                      std::string_view("cache-control").end(), [](char a, char b) {
                        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
                      });
  };
  std::erase_if(cabeceras, es_cache_control);
  cabeceras.emplace_back("cache-control", "no-cache");
  return cabeceras;
}

plataforma::Resultado<plataforma::ClienteHttp::Cuerpo> pedir_documento(const plataforma::ClienteHttp& cliente,
                                                                       const std::string& direccion) {
  plataforma::ClienteHttp::Cuerpo cuerpo;
  plataforma::Receptor receptor;
  receptor.al_estado = [&](long estado) {
    cuerpo.estado = estado;
    return !es_estado_de_error(estado);
  };
  receptor.al_recibir = [&](std::string_view bloque) {
    cuerpo.texto.append(bloque);
    return true;
  };
  const auto fin = cliente.obtener(direccion, con_no_cache({}), receptor);
  // A refusing status counts before the failure that stopping the transfer makes.
  if (es_estado_de_error(cuerpo.estado)) return plataforma::ClienteHttp::Cuerpo{cuerpo.estado, {}};
  if (!fin.ok()) return plataforma::fallo(fin.error());
  cuerpo.estado = fin->estado;
  if (es_estado_de_error(cuerpo.estado)) cuerpo.texto.clear();
  return cuerpo;
}

std::string_view quitar_bom(std::string_view bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  return bytes;
}

}  // namespace varnok
