#include "plataforma/ventana/ultimo_progreso.hpp"

#include <utility>

namespace plataforma {

bool UltimoProgreso::poner(std::string_view evento, std::string carga) {
  const std::lock_guard bloqueo(cerrojo_);
  auto it = esperando_.find(evento);
  if (it != esperando_.end()) {
    it->second = std::move(carga);
    return false;
  }
  esperando_.emplace(std::string(evento), std::move(carga));
  return true;
}

std::string UltimoProgreso::tomar(std::string_view evento) {
  const std::lock_guard bloqueo(cerrojo_);
  auto it = esperando_.find(evento);
  if (it == esperando_.end()) return {};
  std::string carga = std::move(it->second);
  esperando_.erase(it);
  return carga;
}

}  // namespace plataforma
