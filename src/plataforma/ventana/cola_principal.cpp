#include "plataforma/ventana/cola_principal.hpp"

#include <utility>

namespace plataforma {

void ColaPrincipal::encolar(Tarea tarea) {
  std::lock_guard bloqueo(cerrojo_);
  tareas_.push_back(std::move(tarea));
  if (!programada_) {
    programada_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &ColaPrincipal::vaciar, this, nullptr);
  }
}

gboolean ColaPrincipal::vaciar(gpointer datos) {
  auto* cola = static_cast<ColaPrincipal*>(datos);
  std::deque<Tarea> lote;
  {
    std::lock_guard bloqueo(cola->cerrojo_);
    lote.swap(cola->tareas_);
    cola->programada_ = false;
  }
  for (auto& tarea : lote) tarea();
  return G_SOURCE_REMOVE;
}

}  // namespace plataforma
