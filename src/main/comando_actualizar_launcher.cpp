// The command "actualizar_launcher": the launcher self-update.

#include "main/comandos.hpp"

namespace varnok {

plataforma::Tarea<ResultadoComando> actualizar_launcher(plataforma::Aplicacion& /*app*/, Estado& /*estado*/) {
  co_return plataforma::fallo("no disponible");
}

}  // namespace varnok
