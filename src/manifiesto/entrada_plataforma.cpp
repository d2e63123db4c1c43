/*
 * Gives the manifest's "windows" platform when listed, otherwise one built from the manifest's
 * top-level fields.
 */
#include "manifiesto/registros.hpp"

namespace varnok {

Plataforma plataforma_windows(const Manifiesto& manifiesto) {
  if (auto it = manifiesto.plataformas.find("windows"); it != manifiesto.plataformas.end()) {
    return it->second;
  }
  return Plataforma{manifiesto.exe, manifiesto.exe_dx, manifiesto.launcher};
}

}  // namespace varnok
