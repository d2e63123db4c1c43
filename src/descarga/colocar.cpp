/*
 * Puts a verified partial file in its destination's place, clearing the way by deletion or a
 * rename aside, and words each failure as a sentence for the page.
 */
#include "descarga/colocar.hpp"

#include "descarga/nombres.hpp"
#include "plataforma/sistema/sistema.hpp"

namespace varnok {

std::string frase_en_uso(const std::string& nombre) {
  return nombre + " esta en uso: cierra el juego y vuelve a intentarlo";
}

plataforma::Resultado<void> colocar(const std::filesystem::path& parcial,
                                    const std::filesystem::path& destino,
                                    const OperacionesFicheros& ficheros) {
  // The error codes are true on failure: only a destination that exists and refuses deletion is
  // renamed aside, and only if that also fails is it reported as in use.
  if (ficheros.existe(destino) && ficheros.borrar_fichero(destino)) {
    if (ficheros.renombrar(destino, ruta_apartada(destino, plataforma::id_proceso()))) {
      return plataforma::fallo(frase_en_uso(nombre_fichero(destino)));
    }
  }
  if (const auto error = ficheros.renombrar(parcial, destino)) {
    return plataforma::fallo("no se pudo colocar " + nombre_fichero(destino) + ": " + error.message());
  }
  return {};
}

}  // namespace varnok
