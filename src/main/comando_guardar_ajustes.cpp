// The command "guardar_ajustes": the page's settings written whole to the file.

#include "main/comandos.hpp"

namespace varnok {

ResultadoComando guardar_ajustes(const Servicios& servicios, const Ajustes& nuevos) {
  if (auto escrito = escribir_ajustes(servicios.ruta_ajustes, nuevos); !escrito)
    return plataforma::fallo(escrito.error());
  return nlohmann::json(nullptr);
}

}  // namespace varnok
