/*
 * Queues closures from any thread and runs them in order on the GLib main loop; at most one idle
 * source is pending at a time, as flagged by programada_ under the mutex.
 */
#include "plataforma/ventana/cola_principal.hpp"

#include <utility>

namespace plataforma {

void ColaPrincipal::encolar(Encargo encargo) {
  std::lock_guard bloqueo(cerrojo_);
  encargos_.push_back(std::move(encargo));
  if (!programada_) {
    programada_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &ColaPrincipal::vaciar, this, nullptr);
  }
}

gboolean ColaPrincipal::vaciar(gpointer datos) {
  auto* cola = static_cast<ColaPrincipal*>(datos);
  // Swapping under the lock and running outside it lets a closure queue more work without
  // deadlock; that work schedules a new idle source.
  std::deque<Encargo> lote;
  {
    std::lock_guard bloqueo(cola->cerrojo_);
    lote.swap(cola->encargos_);
    cola->programada_ = false;
  }
  for (auto& encargo : lote) encargo();
  return G_SOURCE_REMOVE;
}

}  // namespace plataforma
