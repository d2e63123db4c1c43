// The commands "minimizar" and "cerrar".

#include "main/comandos.hpp"
#include "main/ventana_principal.hpp"

namespace varnok {

ResultadoComando minimizar(plataforma::Aplicacion& app) {
  // No window, or a window that will not minimise: nothing to report.
  (void)app.minimizar(VENTANA_PRINCIPAL);
  return nlohmann::json(nullptr);
}

ResultadoComando cerrar(plataforma::Aplicacion& app) {
  app.salir(0);
  return nlohmann::json(nullptr);
}

}  // namespace varnok
