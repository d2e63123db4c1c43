#pragma once
// A publication served by the fault-injecting server: every file and both
// documents answered whole, so that a test scripts only what misbehaves.

#include <string>

#include "publicacion.hpp"
#include "soporte/servidor_fallos.hpp"

namespace e2e {

inline void servir(pruebas::ServidorFallos& servidor, const Publicacion& publicacion) {
  using pruebas::Respuesta;
  servidor.poner("/launcher/launcher-manifiesto.json", Respuesta::fichero(publicacion.manifiesto()));
  servidor.poner("/launcher/launcher-config.json", Respuesta::fichero(publicacion.configuracion()));
  for (const auto& f : publicacion.ficheros)
    servidor.poner("/launcher/" + f.ruta, Respuesta::fichero(f.contenido));
  if (publicacion.launcher) {
    servidor.poner("/launcher/" + publicacion.launcher->ruta,
                   Respuesta::fichero(publicacion.launcher->contenido));
  }
}

}  // namespace e2e
