/*
 * Bundles the runtime, HTTP client, wait function and file operations for downloads.
 */
#include "main/servicios.hpp"

namespace varnok {

MediosDescarga medios_descarga(const Servicios& servicios) {
  return MediosDescarga{servicios.runtime, *servicios.cliente, servicios.reloj.esperar, servicios.ficheros};
}

}  // namespace varnok
