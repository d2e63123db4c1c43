// The command "ping": the game-server probe.

#include "main/comandos.hpp"

namespace varnok {

plataforma::Tarea<ResultadoComando> ping(plataforma::Aplicacion& /*app*/, Estado& /*estado*/) {
  co_return plataforma::fallo("no disponible");
}

}  // namespace varnok
