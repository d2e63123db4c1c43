// The command "ping": how long a connection to the game server takes to open.

#include <chrono>

#include "main/comandos.hpp"
#include "main/sondeo.hpp"

namespace varnok {

plataforma::Tarea<ResultadoComando> ping(Estado& estado) {
  // Host and port are copied together, so a concurrent change is seen whole or not at all.
  const ServidorJuego destino = estado.servidor_juego.copiar();
  const auto ms = co_await sondear(estado.servicios.runtime, destino.host, destino.puerto,
                                   estado.servicios.resolutor, std::chrono::seconds(3));
  if (!ms) co_return nlohmann::json(nullptr);
  co_return nlohmann::json(*ms);
}

}  // namespace varnok
