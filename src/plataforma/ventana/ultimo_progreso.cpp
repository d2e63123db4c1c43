/*
 * A mutex-guarded map from event name to its state: the latest report not yet sent, whether a
 * delivery to the main thread is queued, and whether a report is in the page. poner fills the slot
 * and asks for a delivery only when neither flag is set. tomar and terminado hand the slot over
 * and mark the page busy, and soltar empties every slot without touching the flags.
 */
#include "plataforma/ventana/ultimo_progreso.hpp"

namespace plataforma {

bool UltimoProgreso::poner(std::string_view evento, std::string carga) {
  const std::lock_guard bloqueo(cerrojo_);
  auto it = eventos_.find(evento);
  if (it == eventos_.end()) it = eventos_.emplace(std::string(evento), Estado{}).first;
  Estado& e = it->second;
  e.carga = std::move(carga);
  // With a report in the page, three more calls only overwrite carga and return false; terminado
  // then sends the third alone.
  if (e.programada || e.en_pagina) return false;
  e.programada = true;
  return true;
}

std::optional<std::string> UltimoProgreso::tomar(std::string_view evento) {
  const std::lock_guard bloqueo(cerrojo_);
  const auto it = eventos_.find(evento);
  if (it == eventos_.end()) return std::nullopt;
  Estado& e = it->second;
  e.programada = false;
  if (e.en_pagina || !e.carga) return std::nullopt;
  e.en_pagina = true;
  return std::exchange(e.carga, std::nullopt);
}

std::optional<std::string> UltimoProgreso::terminado(std::string_view evento) {
  const std::lock_guard bloqueo(cerrojo_);
  const auto it = eventos_.find(evento);
  if (it == eventos_.end()) return std::nullopt;
  Estado& e = it->second;
  // en_pagina stays set only when a kept report goes out now. Otherwise the event goes idle, and
  // the next poner queues a delivery.
  e.en_pagina = e.carga.has_value();
  return std::exchange(e.carga, std::nullopt);
}

std::vector<std::pair<std::string, std::string>> UltimoProgreso::soltar() {
  const std::lock_guard bloqueo(cerrojo_);
  std::vector<std::pair<std::string, std::string>> sueltas;
  for (auto& [evento, e] : eventos_) {
    if (e.carga) sueltas.emplace_back(evento, *std::exchange(e.carga, std::nullopt));
  }
  return sueltas;
}

}  // namespace plataforma
