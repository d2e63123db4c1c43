// The command "config_remota": the remote configuration.

#include "main/comandos.hpp"

namespace varnok {

plataforma::Tarea<ResultadoComando> config_remota(plataforma::Aplicacion& /*app*/, Estado& /*estado*/) {
  co_return plataforma::fallo("no disponible");
}

}  // namespace varnok
